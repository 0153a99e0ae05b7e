// Linked only into AddressSanitizer builds of tests that run OpenNI, for faults inside libOpenNI
// itself that would otherwise end every such test at its first shutdown:
// - it releases its context with free() after allocating it with new, and its events with a
//   delete of the wrong size;
// - it keeps node descriptions, mutexes and its script node after xnShutdown.
// Every other check stays as ASAN_OPTIONS and LSAN_OPTIONS set it. The leak suppression is
// coarse: it covers every allocation with libOpenNI on its stack, the module's nodes (which
// OpenNI creates and destroys) among them. The module's parts outside OpenNI are checked for
// leaks by the core tests.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOpenNI.so\n";
}
