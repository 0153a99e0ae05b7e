#pragma once
// Records and constants of the drawing calls: raster operations, stretch modes, pen styles,
// device capabilities and image loading flags, with the values the program was written against.

#include "platform/drawing/bitmap_info.h"
#include "platform/runtime/win_types.h"

// Raster operations. Only the plain copy and the black fill exist here.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD BLACKNESS = 0x00000042;

// Stretch modes. Every mode stretches the same way here, by dropping or repeating whole rows and
// columns; the mode is kept per device context and reported back, nothing more. Blending modes
// would change colours, and black must stay black for the colour key.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr int PS_SOLID = 0;

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;

// LoadImageW.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x00000010;

// The description GetObjectW gives of a bitmap.
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;  // bytes per row at bmBitsPixel, rounded up to an even count
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;  // always null: the pixels are not reachable through this record
};

// What StretchDIBits is told about the bits it copies. Only the header is read: the pictures
// handed over are 24-bit and carry no colour table.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};
