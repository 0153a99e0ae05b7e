#pragma once
// A bottom-up 24-bit frame as the viewer hands it to StretchDIBits: a BITMAPINFOHEADER followed
// by rows padded to four bytes, every pixel 0 until the caller sets it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace display_test {

inline int FrameStride(int width) {
    return (width * 3 + 3) / 4 * 4;
}

inline std::vector<uint8_t> BottomUpFrame(int width, int height) {
    std::vector<uint8_t> frame(sizeof(BITMAPINFOHEADER) +
                               static_cast<size_t>(FrameStride(width)) * height);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(frame.data(), &header, sizeof header);
    return frame;
}

}  // namespace display_test
