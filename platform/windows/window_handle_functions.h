#pragma once
// Window handles, classes and messages at the level of the platform's own functions. Unless
// said otherwise, these run on the user-interface thread; PostMessageW runs on any thread.

#include "platform/windows/win_messages.h"
#include "platform/windows/win_styles.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;  // null: the pointer keeps its shape over the window
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

// The platform's default window procedure. WM_SYSCOMMAND with SC_CLOSE sends WM_CLOSE;
// WM_CLOSE destroys the window; everything else is ignored and answered with 0.
LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Copies the class registered under `lpClassName` for `hInstance`; FALSE when there is none.
BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass);
// Registers a class; 0 when the name is missing or already registered for that instance.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
// The framework's registration: TRUE when the class is registered afterwards.
BOOL AfxRegisterClass(WNDCLASSW* lpWndClass);

// Queues a message for the window's thread. FALSE, and nothing queued, when `hWnd` is not an
// existing window; a message whose window is destroyed before its turn is dropped. Any thread.
BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers a message at once and returns the handler's result; 0 for no window.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);  // the window and every window it sits in are shown
BOOL IsWindowEnabled(HWND hWnd);

HWND GetDlgItem(HWND hDlg, int nIDDlgItem);  // null when the dialog has no such control
int GetDlgCtrlID(HWND hWnd);

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
// Style words; Set returns the previous value. WS_EX_LAYERED is the only extended style that
// changes a window after its creation.
LONG GetWindowLongW(HWND hWnd, int nIndex);
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

// The window's outer rectangle in screen coordinates.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
int GetWindowTextLengthW(HWND hWnd);
// Copies at most nMaxCount - 1 characters and a terminator; returns the characters copied.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;

// Layered-window attribute flags. The attribute operation itself, BOOL(HWND, COLORREF crKey,
// BYTE bAlpha, DWORD dwFlags), is reached the way the program reaches it: through
// GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes") (module.h).
// It fails (FALSE) for a window without WS_EX_LAYERED.
inline constexpr DWORD LWA_COLORKEY = 0x00000001;
inline constexpr DWORD LWA_ALPHA = 0x00000002;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
// The standard icon size is 32 x 32; other indexes give 0.
int GetSystemMetrics(int nIndex);
