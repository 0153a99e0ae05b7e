#pragma once
// The viewer's two frame buffers, the composed picture and the previous-frame store of the
// difference effect, kept sized for the current depth map.

#include "common/frame_buffer.h"

// Makes both buffers ready for a width x height map and sets both headers to that size. Null
// buffers are allocated; buffers too small for the map are replaced, both at once, so a larger
// map never writes past them. A newly allocated previous-frame store is zero-filled.
//
// The previous frame's header records the size the blocks were last prepared for (the effects
// halve only the composed picture's header), so nothing but this call may change it.
//
// Returns false when the frame is to be skipped: an empty map, a map too large for a bitmap
// header, or memory that cannot be had (both buffers are then released and null, and the next
// frame tries again).
bool PrepareFrameBuffers(FrameBuffer& pFrame, FrameBuffer& pPrevFrame, int width, int height);
