#pragma once

#include "platform/drawing/bitmap_info.h"

// Otsu's threshold of the frame's grey levels: levels 0 to the result form the lower class.
// -1 for a single grey level, an empty frame, or a frame of another depth than 24 or 32 bits.
int AutoThreshold(const BITMAPINFOHEADER* pFrame);

// Fills the last three of the nine integers of `pResult` with 0, the threshold and 255, from a
// 256-counter grey-level histogram of `nSamples` samples.
void OtsuThreshold(int* pResult, const int* pHistogram, int nSamples);
