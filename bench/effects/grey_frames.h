#pragma once
// Grey nearness pictures as the composition hands them to the effects: frame buffers whose
// pixels are v, v, v with v the depth's histogram value (near is bright, the farthest depth 1)
// and 0 where there is no depth, bottom row first.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/frame_buffer.h"

#include "depth_frames.h"

using FrameHandle = FrameBuffer;

FrameHandle GreyFrame(const DepthMap& map);

// The grey values alone, one byte a pixel in the frame's row order.
std::vector<uint8_t> GreyPlane(const BITMAPINFOHEADER* pFrame);
