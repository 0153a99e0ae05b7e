/*
 * Turns the two tick boxes, or an effect item that takes precedence over them, into one display
 * mode.
 */
#include "app/display_mode.h"

int DisplayModeFromBoxes(BOOL bImage, BOOL bDepth) {
    if (bImage) {
        return bDepth ? DISPLAY_IMAGE_DEPTH : DISPLAY_IMAGE;
    }
    return bDepth ? DISPLAY_DEPTH : DISPLAY_NONE;
}

int DisplayModeFromEffectSelection(int nSelection, BOOL bImage, BOOL bDepth) {
    static_assert(DISPLAY_DIFF == 1 + 3 && DISPLAY_LAPLACIAN == 2 + 3,
                  "the effect modes follow the list items");
    if (nSelection > 0) {
        // Item 2 gives 2 + 3 = 5, which is DISPLAY_LAPLACIAN.
        return nSelection + 3;
    }
    return DisplayModeFromBoxes(bImage, bDepth);
}
