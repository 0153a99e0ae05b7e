#pragma once
// A straight line wider than one pixel, with round ends, filled into a Format_RGB32 picture
// with exactly the pixels of Qt's aliased stroke (QPainter::drawLine with a solid pen of that
// width, Qt::RoundCap, no antialiasing), without a QPainter.
//
// Qt strokes the line into an outline (the two sides and, for each end, two cubic Béziers),
// flattens the curves, rounds the vertices to 1/64 pixel and fills the polygon sampling pixel
// centres. This file repeats each of those steps with the same floating-point operations in the
// same order, because a last-bit difference in a vertex can move it to the next 1/64 and change
// a pixel; tests/gdi/pen_drawing_test.cpp holds it to Qt's own strokes.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::gdi {

// Whether DrawWideLine draws this line; false for what is left to Qt (widths outside
// [kMinWideLineWidth, kMaxWideLineWidth], coordinates beyond kWideLineCoordinateLimit).
bool WideLineDrawable(int x0, int y0, int x1, int y1, int width);

constexpr int kMinWideLineWidth = 2;
constexpr int kMaxWideLineWidth = 64;
constexpr int kWideLineCoordinateLimit = 8192;

// Fills the line from (x0, y0) to (x1, y1) of the given width with `pixel`, clipped to the
// picture. A line whose ends are the same point draws nothing, as in Qt. Returns false, having
// drawn nothing, when !WideLineDrawable, when the picture is not Format_RGB32, and for an outline
// that rounding to 1/64 pixel left with a dent (not convex from top to bottom), which is left to
// Qt's general fill (no line in the tests' sets comes out so).
bool DrawWideLine(QImage& image, int x0, int y0, int x1, int y1, int width, uint32_t pixel);

// Pixels [from, to) of a row, four to a store where there are four, the last four overlapping
// those before them. A limb's or a circle's rows are mostly 4 to 10 pixels: one to three stores.
// Does not clip.
inline void FillSpan(uint32_t* row, int from, int to, uint32_t pixel) {
    const int count = to - from;
    if (count < 4) {
        std::fill(row + from, row + to, pixel);
        return;
    }
    const uint32_t four[4] = {pixel, pixel, pixel, pixel};
    for (int x = from; x < to - 4; x += 4) {
        std::memcpy(row + x, four, sizeof four);
    }
    std::memcpy(row + to - 4, four, sizeof four);
}

}  // namespace platform::gdi
