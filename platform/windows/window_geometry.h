#pragma once
// Geometry of windows in the platform's terms: outer rectangles in screen coordinates for
// top-level windows, the parent's client coordinates for controls.

#include "platform/windows/window_records.h"

namespace platform {

RECT OuterRectOf(const WindowRecord& record);      // screen coordinates
POINT ClientOriginOf(const WindowRecord& record);  // screen coordinates

// Moves and/or sizes a window, given its outer rectangle; a window that shows a picture gets a
// black picture of the new client size.
void PlaceWindow(WindowRecord& record, int x, int y, int cx, int cy, bool move, bool size);

// The picture changed: repaint, and refresh the shape when the colour key cuts it.
void SurfaceChanged(HWND hwnd);

}  // namespace platform
