#include "app/display_mode_choice.h"

int DisplayModeFromBoxes(BOOL bImage, BOOL bDepth) {
    if (bImage) {
        return bDepth ? DISPLAY_IMAGE_DEPTH : DISPLAY_IMAGE;
    }
    return bDepth ? DISPLAY_DEPTH : DISPLAY_NONE;
}

int DisplayModeFromEffectSelection(int nSelection, BOOL bImage, BOOL bDepth) {
    static_assert(DISPLAY_LAPLACIAN == DISPLAY_DIFF + 1, "the effect modes follow the list items");
    if (nSelection > 0) {
        return DISPLAY_DIFF - 1 + nSelection;
    }
    return DisplayModeFromBoxes(bImage, bDepth);
}
