#pragma once
// The whole outline of an ellipse drawn with a wide pen, as Qt's aliased stroke draws it
// (QPainter::drawEllipse with a solid pen, Qt::RoundCap and Qt::RoundJoin, no antialiasing),
// replayed from the spans Qt drew for a box of the same size.
//
// Qt strokes in floating point at the box's own coordinates, so its outline is not always the
// same, translated, wherever the box lies: the last bits of a coordinate round to a step that
// doubles with each power of two, and for a few small boxes of some pen widths (a width-5 pen in
// an 8 x 8 box, for one) a pixel comes and goes with the place. Replayed spans are used only
// where they were found to be Qt's: the pen widths below, boxes up to kMaxCachedOutlineBox each
// way, every pixel within kCachedOutlineCoordinateLimit of the origin (past 2048 more boxes
// change). tests/gdi/pen_drawing_test.cpp holds them to Qt's own strokes for every box size, at
// places in every power-of-two band of coordinates, across the bands' boundaries and partly off
// the picture; anything else is left to Qt.
//
// The spans of the most recently used sizes are kept (the hand circles' boxes change size slowly
// from frame to frame); a size not kept is drawn by Qt once, off the picture, to find them.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>

namespace platform::gdi {

// The pen widths taken: those whose outlines came out the same at every place tried, for every
// box size. Others (3, 5, 7, 9, 13 and 15 among them) have small boxes whose outline changes by a
// pixel at some places.
constexpr int kCachedOutlinePens[] = {2, 4, 8, 10};
constexpr int kMaxCachedOutlineBox = 256;
// Every pixel the stroke may reach lies strictly within this distance of the origin.
constexpr int kCachedOutlineCoordinateLimit = 2048;
// Sizes whose spans are kept at one time: every box a hand's circle takes in a frame of up to
// twice the sensor's size, a few kilobytes each.
constexpr int kCachedOutlineSizes = 512;

// Sets up `painter` as the layer strokes outlines: a solid pen of `width` (round ends and joins
// when wider than one pixel, flat ends otherwise), no brush, no antialiasing.
void SetUpOutlinePainter(QPainter& painter, int width, const QColor& color);

// Whether DrawEllipseOutline takes the outline of the ellipse in the box of `width` x `height`
// pixels at (left, top) drawn with a pen of `penWidth`.
bool EllipseOutlineCacheable(int64_t left, int64_t top, int64_t width, int64_t height,
                             int penWidth);

// Fills the pixels of the whole outline of the ellipse inscribed in the box of `width` x
// `height` pixels whose top left pixel is (left, top) (QPainter::drawEllipse of
// QRectF(left, top, width - 1, height - 1)) with `pixel`, clipped to the picture. False, having
// drawn nothing, when !EllipseOutlineCacheable or the picture is not Format_RGB32.
bool DrawEllipseOutline(QImage& image, int left, int top, int width, int height, int penWidth,
                        uint32_t pixel);

}  // namespace platform::gdi
