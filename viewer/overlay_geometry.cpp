/*
 * Integer arithmetic for placing and dragging the overlay: a press yields the cursor's offset
 * inside the window, and each move subtracts it from the cursor to get the new corner.
 */
#include "viewer/overlay_geometry.h"

#include "platform/windows/win_messages.h"

RECT CentredOverlayRect(int nScreenWidth, int nScreenHeight, int nWidth, int nHeight) {
    RECT rc;
    rc.left = (nScreenWidth - nWidth) / 2;
    rc.top = (nScreenHeight - nHeight) / 2;
    rc.right = rc.left + nWidth;
    rc.bottom = rc.top + nHeight;
    return rc;
}

POINT DragAnchorForPress(const RECT& rcWindow, POINT ptScreen) {
    return POINT{ptScreen.x - rcWindow.left, ptScreen.y - rcWindow.top};
}

DragStep DragStepForMove(UINT nFlags, const RECT& rcWindow, POINT ptScreen, POINT ptAnchor) {
    DragStep step;
    step.ptAnchor = ptAnchor;
    if ((nFlags & MK_LBUTTON) == 0) {
        step.ptAnchor = ptScreen;
        return step;
    }
    // With the left edge at 640, a press at 700 gives anchor 60; moving to 710 puts the edge at
    // 650.
    step.ptTopLeft = POINT{ptScreen.x - ptAnchor.x, ptScreen.y - ptAnchor.y};
    step.bMove = step.ptTopLeft.x != rcWindow.left || step.ptTopLeft.y != rcWindow.top;
    return step;
}
