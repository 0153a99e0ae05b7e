#pragma once

#include <cstdint>

#include "platform/drawing/bitmap_info.h"

// Paints every pixel that kept its grey value (within 20) since the last call white (255) and
// every other pixel near-black (1), and remembers the grey values in `pPrevStore`, which has the
// frame's pixel layout and at least its size. The grey value is a pixel's first byte; the
// store's other bytes are left as they are. Frames of other depths than 24 and 32 bits are
// left as they are. Returns 0.
int DiffEffect(BITMAPINFOHEADER* pFrame, uint8_t* pPrevStore);
