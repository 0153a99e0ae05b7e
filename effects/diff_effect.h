#pragma once

#include <cstdint>

#include "platform/bitmap_info.h"

// Paints every pixel that kept its grey value (within 20) since the last call white (255) and
// every other pixel near-black (1), and remembers the grey values in `pPrevStore`, which has the
// frame's pixel layout and at least its size. Returns 0.
int DiffEffect(BITMAPINFOHEADER* pFrame, uint8_t* pPrevStore);
