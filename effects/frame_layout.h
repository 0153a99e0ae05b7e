#pragma once
// How the effects see a frame buffer's pixels: `height` rows of `width` pixels, `stride` bytes
// apart, each pixel `pixelBytes` bytes. The effects handle 24- and 32-bit frames; they write
// bytes 0 to 2 of a pixel and leave a fourth byte as it is.

#include <cstdint>

#include "common/frame_buffer.h"
#include "platform/drawing/bitmap_info.h"

struct FrameLayout {
    int width = 0;
    int height = 0;
    int pixelBytes = 0;
    int stride = 0;
};

// The layout of `pFrame`, or false for a bit depth the effects do not handle or a negative size.
inline bool ReadFrameLayout(const BITMAPINFOHEADER* pFrame, FrameLayout& layout) {
    if ((pFrame->biBitCount != 24 && pFrame->biBitCount != 32) || pFrame->biWidth < 0 ||
        pFrame->biHeight < 0) {
        return false;
    }
    layout.width = pFrame->biWidth;
    layout.height = pFrame->biHeight;
    layout.pixelBytes = pFrame->biBitCount / 8;
    layout.stride = FrameStride(pFrame);
    return true;
}
