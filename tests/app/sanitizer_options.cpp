// What the sanitizers are told about OpenNI 1.5.4's own faults, so that they stop only on ours.
// Read only by sanitizer builds.
//
// The framework releases some of its objects in another way than it made them (its context is
// made with new and freed with free; its event objects are deleted with another size), and it
// keeps mutexes, threads and node descriptions of every context after the context's shutdown,
// whichever of its shutdown calls is used.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOpenNI.so\n";
}
