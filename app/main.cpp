// Placeholder entry point, replaced by the application object.
int main() { return 0; }
