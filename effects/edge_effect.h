#pragma once

#include "platform/bitmap_info.h"

// The 4-neighbour Laplacian of the frame split into two classes by `nThreshold` (grey value at
// most the threshold, or above it): pixels inside one class become 254, pixels at a class
// boundary 1. Returns 0.
int EdgeEffect(int nThreshold, BITMAPINFOHEADER* pFrame);
