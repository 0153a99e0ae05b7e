#pragma once
// Grey nearness pictures as the composition hands them to the effects: frame buffers whose
// pixels are v, v, v with v the depth's histogram value (near is bright, the farthest depth 1)
// and 0 where there is no depth, bottom row first.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/drawing/bitmap_info.h"

#include "depth_frames.h"

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using FrameHandle = std::unique_ptr<BITMAPINFOHEADER, FreeDeleter>;

FrameHandle GreyFrame(const DepthMap& map);

// The grey values alone, one byte a pixel in the frame's row order.
std::vector<uint8_t> GreyPlane(const BITMAPINFOHEADER* pFrame);
