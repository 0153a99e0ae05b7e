#pragma once
// The plain value types and handles through which the program talks to the platform layer.
// They carry the names and widths the program was written against; what stands behind a
// handle is the layer's own business.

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
using COLORREF = uint32_t;  // 0x00BBGGRR

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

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

// Opaque handles. Bitmaps and pens are GDI objects, so they convert to HGDIOBJ as callers
// expect; SelectObject hands back the previous object as HGDIOBJ.
struct PlatformWindow;
struct PlatformDeviceContext;
struct PlatformGdiObject;
struct PlatformBitmap;
struct PlatformPen;
struct PlatformIcon;
struct PlatformCursor;
struct PlatformMenu;
struct PlatformModule;

using HWND = PlatformWindow*;
using HDC = PlatformDeviceContext*;
using HGDIOBJ = PlatformGdiObject*;
using HBITMAP = PlatformBitmap*;
using HPEN = PlatformPen*;
using HICON = PlatformIcon*;
using HCURSOR = PlatformCursor*;
using HMENU = PlatformMenu*;
using HMODULE = PlatformModule*;
using HINSTANCE = PlatformModule*;
