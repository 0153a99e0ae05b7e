#pragma once
// Outlines drawn with the selected pen: solid, round-ended when wider than one pixel, never
// antialiased (every pixel is either the pen's colour or untouched; a blended edge next to black
// would break the colour key). User-interface thread only.

#include "platform/runtime/win_types.h"

// Moves the current position; `previous` (may be null) receives the old one.
BOOL MoveToEx(HDC hDC, int x, int y, POINT* previous);
// A line from the current position to (x, y), which becomes the current position. A 1-pixel
// pen leaves out the end point.
BOOL LineTo(HDC hDC, int x, int y);
// The arc of the ellipse inscribed in the box, counter-clockwise from the ray through the start
// point to the ray through the end point; the whole outline when both rays are the same. A box
// without width or height draws nothing.
BOOL Arc(HDC hDC, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
