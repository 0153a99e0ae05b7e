#pragma once
// Message boxes and the warning beep. Every box goes to the handler a test installed, when
// there is one; otherwise a real box is shown modally and its answer returned.

#include <functional>

#include "platform/runtime/framework_types.h"
#include "platform/windows/win_messages.h"

// Buttons (low four bits) and icon (next four bits) of a box.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;

// Answers besides IDOK and IDCANCEL.
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A box owned by the active window, captioned with the application title ("Saltiro"). Returns
// the id of the button chosen.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// A box owned by `hWnd` (may be null). A null caption gives "Error", as the system does.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// The system's beep for the given kind of box (MB_ICONEXCLAMATION, ...). Always TRUE.
BOOL MessageBeep(UINT uType);

namespace platform {

struct MessageBoxRequest {
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT type = MB_OK;
};

// Installs the handler that receives every box instead of showing it; its result is the box's
// answer. An empty function removes it. User-interface thread only.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Beeps since the program started (for tests).
int MessageBeepCount();

}  // namespace platform
