#include "platform/windows/window_geometry.h"

#include <QImage>

#include "platform/presentation/window_pictures.h"
#include "platform/windows/overlay_widget.h"

namespace platform {

RECT OuterRectOf(const WindowRecord& record) {
    QWidget* widget = record.widget;
    if (widget == nullptr) {
        return RECT{};
    }
    if (widget->isWindow()) {
        const QRect frame = widget->frameGeometry();
        // The right and bottom edges are exclusive: left 10 and width 100 give 110, while
        // QRect::right() would give 109.
        return RECT{frame.left(), frame.top(), frame.left() + frame.width(),
                    frame.top() + frame.height()};
    }
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return RECT{origin.x(), origin.y(), origin.x() + widget->width(),
                origin.y() + widget->height()};
}

POINT ClientOriginOf(const WindowRecord& record) {
    QWidget* widget = record.widget;
    if (widget == nullptr) {
        return POINT{};
    }
    const QPoint origin =
        widget->isWindow() ? widget->geometry().topLeft() : widget->mapToGlobal(QPoint(0, 0));
    return POINT{origin.x(), origin.y()};
}

void PlaceWindow(WindowRecord& record, int x, int y, int cx, int cy, bool move, bool size) {
    QWidget* widget = record.widget;
    if (widget == nullptr) {
        return;
    }
    if (move) {
        widget->move(x, y);  // for top-level windows: the frame's corner
    }
    if (size) {
        int clientWidth = cx;
        int clientHeight = cy;
        if (widget->isWindow()) {
            const QRect frame = widget->frameGeometry();
            clientWidth -= frame.width() - widget->width();
            clientHeight -= frame.height() - widget->height();
        }
        clientWidth = std::max(clientWidth, 0);
        clientHeight = std::max(clientHeight, 0);
        widget->resize(clientWidth, clientHeight);
        if (record.surface && record.surface->size() != QSize(clientWidth, clientHeight)) {
            const HWND hwnd = record.hwnd;
            MakeWindowSurface(hwnd, *record.surface, QSize(clientWidth, clientHeight),
                              [hwnd] { SurfaceChanged(hwnd); });
            SurfaceChanged(hwnd);
        }
    }
}

void SurfaceChanged(HWND hwnd) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        return;
    }
    if (auto* overlay = dynamic_cast<OverlayWidget*>(record->widget.data())) {
        overlay->ScheduleShapeRefresh();
    }
}

}  // namespace platform
