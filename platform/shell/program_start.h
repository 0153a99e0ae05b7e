#pragma once
// Starting other programs without a shell: the desktop's opener for an address (standing in
// for the shell's "open"), and a command line with one more argument of its own (standing in
// for WinExec). Both answer in the platform's result codes: above 32 (ShellExecuteW) or 31
// (the program start) for success, else one of the error codes below. Any thread: the
// opener's wait blocks its caller (see background_call.h).

#include <string>
#include <vector>

#include "platform/runtime/win_types.h"

// Error codes of the shell and of starting a program.
inline constexpr INT_PTR SE_ERR_OUT_OF_RESOURCES = 0;
inline constexpr INT_PTR SE_ERR_FNF = 2;           // no such program or file
inline constexpr INT_PTR SE_ERR_PNF = 3;           // a folder of the path is missing
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;  // not allowed to run it
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR ERROR_BAD_FORMAT = 11;  // not a program
inline constexpr INT_PTR SE_ERR_ASSOCINCOMPLETE = 27;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;  // nothing handles the address

// Opens `lpFile` with the desktop's opener, `xdg-open`, found on PATH and given the address
// as its one argument. Only the verb "open" (or null) with no parameters exists; anything else
// gives SE_ERR_NOASSOC. Waits for the opener's answer up to kOpenerWaitMs; an opener still
// busy then (one that runs the handler in the foreground) counts as having opened it.
// Returns 42 when opened, else the code its failure maps to (program_start.cpp).
INT_PTR ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                      LPCWSTR lpDirectory, int nShowCmd);
inline constexpr int kOpenerWaitMs = 3000;

// Splits `lpCmdLine` into arguments as a desktop entry's Exec line is split (double quotes,
// backslash escapes inside them, no shell), appends `lpArgument` as one argument of its own,
// and starts the program (looked up on PATH when it names no folder). Does not wait for it.
// Returns 33 when started; SE_ERR_FNF for an empty command line; SE_ERR_ASSOCINCOMPLETE when
// the quoting is broken; else the code of the start's failure.
UINT WinExecWithArgument(LPCWSTR lpCmdLine, LPCWSTR lpArgument, UINT uCmdShow);

namespace platform {

// The arguments of an Exec-style command line, or false when its quoting is broken.
// Field codes that stand alone (%f %F %u %U %i %c %k and the deprecated ones) are dropped;
// "%%" becomes "%".
bool SplitCommandLine(const std::u16string& commandLine, std::vector<std::string>* arguments);

}  // namespace platform
