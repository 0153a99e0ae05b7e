#include "platform/drawing/gdi_lines.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/drawing/ellipse_outline_cache.h"
#include "platform/drawing/gdi_internal.h"
#include "platform/drawing/wide_line_raster.h"

namespace {

// Draws with the device context's pen when the shape's bounds, widened by the pen, meet the
// picture: by `drawDirectly` (the picture, the pen's width and pixel) when that takes the shape,
// otherwise by `draw` with a QPainter.
template <typename DrawDirectly, typename Draw>
BOOL PaintOutline(PlatformDeviceContext& dc, const QRectF& bounds, DrawDirectly drawDirectly,
                  Draw draw) {
    QImage* target = platform::gdi::DrawingTarget(dc);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(dc);
    }
    const int width = dc.pen->width;
    const QRectF reach = bounds.adjusted(-width, -width, width, width);
    if (!reach.intersects(QRectF(target->rect()))) {
        return TRUE;
    }
    const COLORREF color = dc.pen->color;
    if (drawDirectly(*target, width, platform::gdi::OpaquePixel(color))) {
        platform::gdi::NoteDrawn(dc);
        return TRUE;
    }
    QPainter painter(target);
    platform::gdi::SetUpOutlinePainter(
        painter, width, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    draw(painter);
    painter.end();
    platform::gdi::NoteDrawn(dc);
    return TRUE;
}

// The angle (degrees, counter-clockwise on screen from the right) at which Qt's parametric
// ellipse arcs meet the ray from the box centre through (x, y).
qreal EllipseAngle(const QRectF& box, int x, int y) {
    const qreal dx = (x - box.center().x()) / box.width();
    const qreal dy = (box.center().y() - y) / box.height();
    return std::atan2(dy, dx) * 180.0 / M_PI;
}

}  // namespace

BOOL MoveToEx(HDC hDC, int x, int y, POINT* previous) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    if (previous != nullptr) {
        *previous = dc->position;
    }
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hDC, int x, int y) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const QPoint from(dc->position.x, dc->position.y);
    const QPoint to(x, y);
    dc->position = POINT{x, y};
    const QRectF bounds = QRectF(QPointF(from), QPointF(to)).normalized();
    return PaintOutline(
        *dc, bounds,
        [&](QImage& target, int width, uint32_t pixel) {
            return width > 1 && platform::gdi::DrawWideLine(target, from.x(), from.y(), to.x(),
                                                            to.y(), width, pixel);
        },
        [&](QPainter& painter) { painter.drawLine(from, to); });
}

BOOL Arc(HDC hDC, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return FALSE;
    }
    const int64_t l = std::min(left, right);
    const int64_t r = std::max(left, right);
    const int64_t t = std::min(top, bottom);
    const int64_t b = std::max(top, bottom);
    if (r - l < 1 || b - t < 1) {
        return TRUE;
    }
    // The outline runs through the box's pixels up to, not including, right and bottom.
    const QRectF box(l, t, r - l - 1, b - t - 1);

    // Same ray through the centre: twice the coordinates relative to it are whole numbers.
    const int64_t sx = 2 * int64_t{xStart} - (l + r);
    const int64_t sy = 2 * int64_t{yStart} - (t + b);
    const int64_t ex = 2 * int64_t{xEnd} - (l + r);
    const int64_t ey = 2 * int64_t{yEnd} - (t + b);
    using Wide = __int128;  // products of two 34-bit values
    // A box one pixel wide or high is a line, drawn whole whatever the ends.
    const bool wholeOutline =
        (Wide{sx} * ey == Wide{sy} * ex && Wide{sx} * ex + Wide{sy} * ey >= 0) ||
        box.width() <= 0 || box.height() <= 0;

    return PaintOutline(
        *dc, box,
        [&](QImage& target, int width, uint32_t pixel) {
            return wholeOutline &&
                   platform::gdi::EllipseOutlineCacheable(l, t, r - l, b - t, width) &&
                   platform::gdi::DrawEllipseOutline(target, static_cast<int>(l),
                                                     static_cast<int>(t), static_cast<int>(r - l),
                                                     static_cast<int>(b - t), width, pixel);
        },
        [&](QPainter& painter) {
            if (wholeOutline) {
                painter.drawEllipse(box);
                return;
            }
            const qreal start = EllipseAngle(box, xStart, yStart);
            qreal span = std::fmod(EllipseAngle(box, xEnd, yEnd) - start, 360.0);
            if (span <= 0) {
                span += 360.0;
            }
            QPainterPath path;
            path.arcMoveTo(box, start);
            path.arcTo(box, start, span);
            painter.drawPath(path);
        });
}
