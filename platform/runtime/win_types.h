#pragma once
// The plain value types and handles through which the program talks to the platform layer.
// They carry the names and widths the program was written against; what stands behind a
// handle is the layer's own business.
//
// Wide characters are char16_t throughout the layer (LPCWSTR is const char16_t*, literals are
// u"..."): UTF-16, as the program's texts were written, and what Qt's QString converts from.

#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ATOM = WORD;
using COLORREF = uint32_t;  // 0x00BBGGRR

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPCSTR = const char*;
using LPVOID = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// Packing of two 16-bit halves into message parameters.
constexpr WORD LOWORD(uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// The signed coordinates a mouse message carries in its LPARAM.
constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp)));
}

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

using LPPOINT = POINT*;
using LPRECT = RECT*;

// Opaque handles. Bitmaps and pens are GDI objects, so they convert to HGDIOBJ as callers
// expect; SelectObject hands back the previous object as HGDIOBJ.
struct PlatformWindow;
struct PlatformDeviceContext;
struct PlatformGdiObject;
struct PlatformBitmap;
struct PlatformPen;
struct PlatformBrush;
struct PlatformIcon;
struct PlatformCursor;
struct PlatformMenu;
struct PlatformModule;

using HWND = PlatformWindow*;
using HDC = PlatformDeviceContext*;
using HGDIOBJ = PlatformGdiObject*;
using HBITMAP = PlatformBitmap*;
using HPEN = PlatformPen*;
using HBRUSH = PlatformBrush*;
using HICON = PlatformIcon*;
using HCURSOR = PlatformCursor*;
using HMENU = PlatformMenu*;
using HMODULE = PlatformModule*;
using HINSTANCE = PlatformModule*;

// A function found by GetProcAddress; cast it (reinterpret_cast) to its real signature before
// calling. It has no arguments and no result so that the cast compiles without warnings.
using FARPROC = void (*)();

// A resource named by number, where a resource name is expected.
inline LPCWSTR MAKEINTRESOURCEW(int id) {
    return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}
