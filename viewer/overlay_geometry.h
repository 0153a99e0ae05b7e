#pragma once
// Where the overlay window goes, and how a drag moves it.

#include "platform/runtime/framework_types.h"

// A nWidth x nHeight rectangle centred on a screen of the given size, in screen coordinates.
// The halves truncate toward zero, so a frame wider than the screen starts left of it.
RECT CentredOverlayRect(int nScreenWidth, int nScreenHeight, int nWidth, int nHeight);

// The drag anchor a left-button press sets: the pointer's offset inside the window.
POINT DragAnchorForPress(const RECT& rcWindow, POINT ptScreen);

// A pointer move during a drag. With the left button held (MK_LBUTTON in `nFlags`) the window's
// new top-left corner keeps the anchor's offset under the pointer; `bMove` is false when that
// is where the window already is. Without the button the anchor becomes the pointer's screen
// position, and nothing moves.
struct DragStep {
    bool bMove = false;
    POINT ptTopLeft;
    POINT ptAnchor;
};
DragStep DragStepForMove(UINT nFlags, const RECT& rcWindow, POINT ptScreen, POINT ptAnchor);
