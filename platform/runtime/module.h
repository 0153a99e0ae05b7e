#pragma once
// Modules and the program's own file: the system library lookup the program does for layered
// windows, and the executable's path (folders separated by '/').

#include "platform/runtime/framework_types.h"

// Null: the program's own module. "USER32.DLL" (any case): the layer's windowing library, which
// is always loaded. Anything else: null.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// The windowing library exports "SetLayeredWindowAttributes", a function of type
// BOOL (*)(HWND, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) (LWA_COLORKEY | LWA_ALPHA); the
// attributes it applies can be read with platform::LayeredAttributesOf (platform/testing). Null
// for anything else.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// The full path of the program's executable (hModule null or the program's module), at most
// nSize - 1 characters and a terminator. Returns the characters copied; nSize when the path was
// cut short; 0 on failure. Bytes of the path that are not UTF-8 come out as lone surrogates,
// which no multibyte conversion accepts (crt::wcstombs fails on them).
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// Cuts the last '/'-separated component (and that '/') off the path in place. TRUE when
// something was removed.
BOOL PathRemoveFileSpecW(LPWSTR pszPath);

// Appends `pszSrc` to the text in `pszDest`, a buffer of cchDestBuffSize characters, cutting
// it short so the buffer never overflows; always terminated. Returns pszDest.
LPWSTR StrCatBuffW(LPWSTR pszDest, LPCWSTR pszSrc, int cchDestBuffSize);

namespace platform {

// The folder of the executable, without a trailing '/'; empty when it cannot be found.
CString ExecutableFolder();

// For tests: makes GetModuleHandleW(u"USER32.DLL") answer null (false) or the library (true).
void SetUser32Available(bool available);

}  // namespace platform
