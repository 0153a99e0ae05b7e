#pragma once

#include "platform/bitmap_info.h"

// Halves the frame in both directions in place, each destination pixel the rounded-down mean of
// a 2 x 2 block; biWidth and biHeight become half (an odd last row or column is dropped) and
// biSizeImage follows the new size.
void HalveFrame(BITMAPINFOHEADER* pFrame);
