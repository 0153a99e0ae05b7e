/*
 * Makes grey pictures from depth by histogram equalisation: GreyFrame counts the pixels at each
 * depth, sums the counts and turns each pixel's rank into its grey, and GreyPlane reads one
 * channel of such a frame back.
 */
#include "grey_frames.h"

#include <cstring>

#include "common/frame_buffer.h"

namespace {

constexpr int kDepthLimit_mm = 8000;

}  // namespace

FrameHandle GreyFrame(const DepthMap& map) {
    FrameHandle frame(AllocateFrame(map.width, map.height));
    std::vector<double> cumulative(kDepthLimit_mm, 0.0);
    double n = 0;
    for (uint16_t d : map.depth_mm) {
        if (d >= 1 && d < kDepthLimit_mm) {
            cumulative[d] += 1;
            n += 1;
        }
    }
    // Afterwards cumulative[d] is the number of valid pixels at depth d or nearer.
    for (int d = 1; d < kDepthLimit_mm; ++d) {
        cumulative[d] += cumulative[d - 1];
    }
    uint8_t* pixels = FramePixels(frame.get());
    const int stride = FrameStride(frame.get());
    std::memset(pixels, 0, FramePixelBytes(map.width, map.height));
    for (int y = 0; y < map.height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(map.height - 1 - y) * stride;
        for (int x = 0; x < map.width; ++x) {
            const uint16_t d = map.depth_mm[static_cast<size_t>(y) * map.width + x];
            if (d == 0 || d >= kDepthLimit_mm) {
                continue;
            }
            // n is not 0 here, as this pixel was counted. Depths 1000, 1000, 2000 and 4000 give
            // 128, 128, 64 and 0, the last raised to 1 to differ from no depth.
            int v = static_cast<int>(256 * (1 - cumulative[d] / n));
            v = v < 1 ? 1 : (v > 255 ? 255 : v);
            std::memset(row + 3 * x, v, 3);
        }
    }
    return frame;
}

std::vector<uint8_t> GreyPlane(const BITMAPINFOHEADER* pFrame) {
    const int width = pFrame->biWidth;
    const int height = pFrame->biHeight;
    std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
    const uint8_t* pixels = FramePixels(pFrame);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[static_cast<size_t>(y) * width + x] = pixels[y * FrameStride(pFrame) + 3 * x];
        }
    }
    return plane;
}
