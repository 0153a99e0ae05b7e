#pragma once
// Small hand-made sensor frames and a frame buffer to compose them into, read back in map
// coordinates (row 0 at the top).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "common/frame_buffer.h"
#include "viewer/frame_composition.h"

struct Bgr {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    bool operator==(const Bgr&) const = default;
};

inline void PrintTo(const Bgr& c, std::ostream* os) {
    *os << "(b " << int{c.b} << ", g " << int{c.g} << ", r " << int{c.r} << ")";
}

// Camera colour of pixel n of a test frame: distinct per pixel, never black.
inline Bgr CameraColour(int n) {
    return {static_cast<uint8_t>(30 + n), static_cast<uint8_t>(20 + n),
            static_cast<uint8_t>(10 + n)};
}

struct TestFrame {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> depth_mm;
    std::vector<uint16_t> labels;
    std::vector<uint8_t> rgb;

    // Labels all 0 when not given; the camera image from CameraColour.
    TestFrame(int w, int h, std::vector<uint16_t> depths, std::vector<uint16_t> userLabels = {})
        : width(w), height(h), depth_mm(std::move(depths)), labels(std::move(userLabels)) {
        const size_t n = static_cast<size_t>(w) * h;
        depth_mm.resize(n, 0);
        labels.resize(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const Bgr c = CameraColour(static_cast<int>(i));
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    }

    FrameMaps Maps(bool bWithLabels = true) const {
        FrameMaps maps;
        maps.width = width;
        maps.height = height;
        maps.depth_mm = depth_mm.data();
        maps.labels = bWithLabels ? labels.data() : nullptr;
        maps.imageWidth = width;
        maps.imageHeight = height;
        maps.rgb = rgb.data();
        return maps;
    }
};

using FramePtr = FrameBuffer;

// The pixel at column x of map row y (row 0 at the top) of a bottom-up frame.
inline Bgr PixelAt(const BITMAPINFOHEADER* pFrame, int x, int y) {
    const uint8_t* p = FramePixels(pFrame) +
                       static_cast<size_t>(pFrame->biHeight - 1 - y) * FrameStride(pFrame) +
                       3 * static_cast<size_t>(x);
    return {p[0], p[1], p[2]};
}

// Every pixel of the frame, map rows top first.
inline std::vector<Bgr> AllPixels(const BITMAPINFOHEADER* pFrame) {
    std::vector<Bgr> pixels;
    for (int y = 0; y < pFrame->biHeight; ++y) {
        for (int x = 0; x < pFrame->biWidth; ++x) {
            pixels.push_back(PixelAt(pFrame, x, y));
        }
    }
    return pixels;
}

// Composes `frame` into a fresh buffer whose pixels start out as garbage.
inline FramePtr Compose(const TestFrame& frame, const CompositionSettings& settings,
                        int nSkeletonState = 0, bool bWithLabels = true) {
    FramePtr pFrame(AllocateFrame(frame.width, frame.height));
    std::memset(FramePixels(pFrame.get()), 0xA5, pFrame->biSizeImage);
    EXPECT_TRUE(ComposeFramePixels(frame.Maps(bWithLabels), settings, nSkeletonState,
                                   g_afDepthHistogram, pFrame.get()));
    return pFrame;
}
