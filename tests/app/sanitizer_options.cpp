// What the sanitizers are told about OpenNI 1.5.4's own faults, so that they stop only on ours.
// Read only by sanitizer builds.
//
// The framework releases some of its objects in another way than it made them (its context is
// made with new and freed with free; its event objects are deleted with another size), and it
// keeps mutexes, threads and node descriptions of every context after the context's shutdown,
// whichever of its shutdown calls is used. The framework is built without frame pointers, so
// its allocations are traced the slow way: otherwise their stacks end before they reach the
// functions the suppressions below name, and cannot be told from ours.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0:fast_unwind_on_malloc=0";
}

// tests/lsan.supp, which says why each entry is there.
extern "C" const char* __lsan_default_suppressions() {
    return
#include "lsan_suppressions.inc"
        ;
}

// Qt hands work between threads with locks of its own that ThreadSanitizer cannot see in a Qt
// built without it (nor in the GLib beneath it): the pool of threads it paints large pictures
// on, and the event that wakes the user-interface thread for a posted message (made on the
// posting thread, run and deleted on the other; the message itself goes through the layer's
// own locked queue). Each would be reported as a race; the entries name only Qt's and the
// GLib's own frames, so that races in frames of ours still show.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race_top:libQt6Core.so.6\n"
           "race_top:libQt6Gui.so.6\n"
           "race:QMetaCallEvent::~QMetaCallEvent\n";
}
