#pragma once

#include "platform/drawing/bitmap_info.h"

// Halves the frame in both directions in place, each destination pixel the rounded-down mean of
// a 2 x 2 block; biWidth and biHeight become half (an odd last row or column is dropped) and
// biSizeImage follows the new size. Destination rows are as long as rows of the new width
// (padded to whole 32-bit words); bytes that are not its pixels keep their values. Frames of other
// depths than 24 and 32 bits are left as they are.
void HalveFrame(BITMAPINFOHEADER* pFrame);
