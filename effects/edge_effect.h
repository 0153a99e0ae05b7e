#pragma once

#include <cstdint>

#include "platform/drawing/bitmap_info.h"

// The 3 x 3 Laplacian, row by row: the first row applies to the row before the centre in
// memory, within a row from the left neighbour to the right one.
inline constexpr int16_t g_aLaplacianKernel[9] = {
    0,  -1, 0,   //
    -1, 4,  -1,  //
    0,  -1, 0,   //
};

// The 4-neighbour Laplacian of the frame split into two classes by `nThreshold` (grey value at
// most the threshold, or above it): pixels inside one class become 254, pixels at a class
// boundary 1. The outermost rows and columns, which have no full neighbourhood, become 254 as
// well. Should the scratch memory not be had, the frame stays as it was. Returns 0.
int EdgeEffect(int nThreshold, BITMAPINFOHEADER* pFrame);
