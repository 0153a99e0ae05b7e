#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in a terminal, the terminal
// closed) end the program the way its Close button does: open menus and message boxes close, then
// every dialog in its modal loop, innermost first, gets IDCANCEL. The handler only writes a byte
// into a pipe; the work happens in the user-interface thread's event loop. SIGPIPE is ignored from
// then on: a write to a closed pipe fails and its text is lost, the program runs on.

namespace platform {

// Installs the handlers for as long as the user interface runs. One at a time.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
};

}  // namespace platform
