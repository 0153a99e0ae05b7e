#pragma once
// Dialog units: a template's positions and sizes, in quarters of the dialog font's average
// character width horizontally and eighths of its character height vertically.

#include "platform/runtime/win_types.h"

namespace platform {

// The base units of a dialog font in pixels: the average width of the 52 Latin letters,
// rounded to the nearest pixel, and the font's height (ascent + descent).
struct DialogBaseUnits {
    int cx = 0;
    int cy = 0;
};

// Rounds a * b / c to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// A template rectangle (x, y, width, height in dialog units) as pixels: left, top, right,
// bottom, each coordinate and size converted on its own, as the dialog manager converts them.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits units);

}  // namespace platform
