#pragma once
// The frame buffer: one heap block, a BITMAPINFOHEADER directly followed by the pixels of a
// 24-bit picture, bottom row first, each pixel blue, green, red. It is at once the composition's
// working picture and the bitmap handed to StretchDIBits.
//
// Rows are DibStride(biWidth, 24) bytes apart. For widths that are multiples of 4 (640, 320, ...)
// that is exactly 3 x width with no padding; for other widths each row ends in 1 to 3 padding
// bytes, so that the stretch reads every row where it was written. The composition, the
// reduction and both effects all use this one layout.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/drawing/bitmap_info.h"

inline uint8_t* FramePixels(BITMAPINFOHEADER* pFrame) {
    return reinterpret_cast<uint8_t*>(pFrame) + sizeof(BITMAPINFOHEADER);
}
inline const uint8_t* FramePixels(const BITMAPINFOHEADER* pFrame) {
    return reinterpret_cast<const uint8_t*>(pFrame) + sizeof(BITMAPINFOHEADER);
}

inline int FrameStride(const BITMAPINFOHEADER* pFrame) {
    return DibStride(pFrame->biWidth, pFrame->biBitCount);
}

// Bytes of pixels of a width x height 24-bit frame.
inline size_t FramePixelBytes(int width, int height) {
    return static_cast<size_t>(DibStride(width, 24)) * static_cast<size_t>(height);
}

// Sets the header to describe a width x height 24-bit bottom-up picture.
inline void SetFrameHeader(BITMAPINFOHEADER* pFrame, int width, int height) {
    pFrame->biSize = sizeof(BITMAPINFOHEADER);
    pFrame->biWidth = width;
    pFrame->biHeight = height;
    pFrame->biPlanes = 1;
    pFrame->biBitCount = 24;
    pFrame->biCompression = BI_RGB;
    pFrame->biSizeImage = static_cast<DWORD>(FramePixelBytes(width, height));
}

// Frame buffers live on the C heap; the owner releases them with std::free.
struct FrameBufferFree {
    void operator()(BITMAPINFOHEADER* pFrame) const { std::free(pFrame); }
};
using FrameBuffer = std::unique_ptr<BITMAPINFOHEADER, FrameBufferFree>;

// A zeroed header and uncleared pixels; null when the memory cannot be had.
inline FrameBuffer AllocateFrame(int width, int height) {
    void* block = std::malloc(sizeof(BITMAPINFOHEADER) + FramePixelBytes(width, height));
    if (block == nullptr) {
        return nullptr;
    }
    FrameBuffer pFrame(new (block) BITMAPINFOHEADER{});
    SetFrameHeader(pFrame.get(), width, height);
    return pFrame;
}
