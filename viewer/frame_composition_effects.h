#pragma once
// The image effects of the display modes DISPLAY_DIFF and DISPLAY_LAPLACIAN, applied to a
// composed frame.

#include "platform/drawing/bitmap_info.h"

// In DISPLAY_DIFF and DISPLAY_LAPLACIAN, halves `pFrame` until it has at most 240 rows and
// applies the mode's effect: the difference effect against the pixels of `pPrevFrame`, or the
// edge effect with `nEdgeThreshold` + 40, where `nEdgeThreshold` is first renewed by the
// automatic threshold on every frame whose `nFrameCount` is a multiple of 100. Other modes,
// and every frame while a calibration is under way (`nSkeletonState` 1), are left as they are.
void ApplyFrameEffects(int nDisplayMode, int nSkeletonState, int nFrameCount, int& nEdgeThreshold,
                       BITMAPINFOHEADER* pFrame, BITMAPINFOHEADER* pPrevFrame);
