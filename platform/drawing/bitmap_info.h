#pragma once
// The description of a device-independent bitmap: 40 bytes, laid out as the program's frame
// buffers store it directly in front of their pixels.

#include "platform/runtime/win_types.h"

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;  // positive: rows stored bottom-up
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// Bytes from the start of one stored row to the next: rows are padded to whole 32-bit words,
// as every consumer of a device-independent bitmap reads them.
// In the width's own type: int for sizes known to fit, a 64-bit type where a product of
// outside sizes could overflow an int.
template <typename Int>
constexpr Int DibStride(Int width, int bitCount) {
    return (width * static_cast<Int>(bitCount) + 31) / 32 * 4;
}
