#pragma once
// How the control panel's boxes and effect list choose what the picture shows (the modes
// themselves are common/display_mode.h).

#include "common/display_mode.h"
#include "platform/runtime/win_types.h"

// The mode chosen by the Image and Depth boxes alone (any non-zero BOOL counts as ticked).
int DisplayModeFromBoxes(BOOL bImage, BOOL bDepth);

// The mode chosen by the effect list: an item above 0 selects an effect (1 Diff, 2 Laplacian);
// item 0 or no selection (-1) falls back to the boxes.
int DisplayModeFromEffectSelection(int nSelection, BOOL bImage, BOOL bDepth);
