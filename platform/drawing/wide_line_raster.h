#pragma once
// Wide pens without a QPainter: a straight line wider than one pixel, with round ends, and any
// outline of Qt's stroker, filled into a Format_RGB32 picture with exactly the pixels of Qt's
// aliased stroke (QPainter with a solid pen of that width, Qt::RoundCap, no antialiasing).
//
// Qt strokes a line into an outline (the two sides and, for each end, two cubic Béziers),
// flattens the curves, rounds the vertices to 1/64 pixel and fills the polygon sampling pixel
// centres. This file repeats each of those steps with the same floating-point operations in the
// same order, because a last-bit difference in a vertex can move it to the next 1/64 and change
// a pixel; tests/gdi/pen_drawing_test.cpp holds it to Qt's own strokes. Curved outlines (arcs,
// ellipses) are stroked by Qt's QPainterPathStroker and only filled here.

#include <QImage>
#include <QPainterPath>
#include <cstdint>

namespace platform::gdi {

// Whether DrawWideLine draws this line; false for what is left to Qt (widths outside
// [kMinWideLineWidth, kMaxWideLineWidth], coordinates beyond kWideLineCoordinateLimit).
bool WideLineDrawable(int x0, int y0, int x1, int y1, int width);

constexpr int kMinWideLineWidth = 2;
constexpr int kMaxWideLineWidth = 64;
constexpr int kWideLineCoordinateLimit = 8192;

// Fills the line from (x0, y0) to (x1, y1) of the given width with `pixel`, clipped to the
// picture. A line whose ends are the same point draws nothing, as in Qt. Returns false, having
// drawn nothing, when !WideLineDrawable or the picture is not Format_RGB32.
bool DrawWideLine(QImage& image, int x0, int y0, int x1, int y1, int width, uint32_t pixel);

// Fills an outline that Qt's stroker made (QPainterPathStroker::createStroke: moves, lines and
// cubic curves, the non-zero rule) as Qt's aliased fill of it would, clipped to the picture.
// Returns false, having drawn nothing, for a picture that is not Format_RGB32, an outline
// reaching beyond kOutlineCoordinateLimit and one with an edge too nearly level for Qt's
// fixed-point numbers.
bool FillStrokeOutline(QImage& image, const QPainterPath& outline, uint32_t pixel);

constexpr double kOutlineCoordinateLimit = 8192;

}  // namespace platform::gdi
