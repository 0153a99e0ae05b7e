#include "platform/windows/overlay_widget.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

#include "platform/windows/window_records.h"

namespace platform {

UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) {
        flags |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        flags |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        flags |= MK_MBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// The pixels of the picture that are not the colour key, as runs of whole rows, top to bottom
// and left to right in each row.
std::vector<QRect> ShownRuns(const QImage& picture, QRgb key) {
    std::vector<QRect> runs;
    const QRgb opaqueKey = key | 0xFF000000u;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && (row[x] | 0xFF000000u) == opaqueKey) {
                ++x;
            }
            const int start = x;
            while (x < picture.width() && (row[x] | 0xFF000000u) != opaqueKey) {
                ++x;
            }
            if (x > start) {
                runs.emplace_back(start, y, x - start, 1);
            }
        }
    }
    return runs;
}

OverlayWidget::OverlayWidget(HWND hwnd, QWidget* owner, bool frameless)
    : QWidget(owner, (owner != nullptr ? Qt::Tool : Qt::Window) |
                         (frameless ? Qt::FramelessWindowHint : Qt::WindowFlags())),
      m_hwnd(hwnd) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void OverlayWidget::ScheduleShapeRefresh() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr || record->shapePending) {
        return;
    }
    record->shapePending = true;
    // Coalesced: a frame draws many times into the picture, the shape follows once.
    QMetaObject::invokeMethod(
        this, [this] { RefreshShapeNow(); }, Qt::QueuedConnection);
}

void OverlayWidget::RefreshShapeNow() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr) {
        return;
    }
    record->shapePending = false;
    const bool keyed = record->layered && (record->exStyle & WS_EX_LAYERED) &&
                       (record->layered->dwFlags & LWA_COLORKEY) && record->surface;
    if (!keyed) {
        if (record->shaped) {
            record->shaped = false;
            record->shape = QRegion();
            record->shapeRuns.clear();
            clearMask();
        }
        update();
        return;
    }
    const COLORREF key = record->layered->crKey;
    std::vector<QRect> runs =
        ShownRuns(*record->surface, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
    if (record->shaped && runs == record->shapeRuns) {
        update();  // same shape as the last frame's: only the picture changed
        return;
    }
    record->shape = QRegion();
    if (!runs.empty()) {
        // One band per row, runs left to right: the order setRects expects.
        record->shape.setRects(runs.data(), static_cast<int>(runs.size()));
    }
    record->shapeRuns = std::move(runs);
    record->shaped = true;
    if (record->shape.isEmpty()) {
        // An empty mask would mean "no mask": keep a shape that holds no pixel of the window.
        setMask(QRegion(-1, -1, 1, 1));
    } else {
        setMask(record->shape);
    }
    update();
}

void OverlayWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record != nullptr && record->surface) {
        painter.drawImage(0, 0, *record->surface);
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    painter.end();
    DeliverMessage(m_hwnd, WM_PAINT, 0, 0);
}

void OverlayWidget::DeliverMouse(UINT message, QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const UINT flags = KeyFlagsOf(event->buttons(), event->modifiers());
    DeliverMessage(m_hwnd, message, flags,
                   MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
}

void OverlayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        DeliverMouse(WM_LBUTTONDOWN, event);
    } else if (event->button() == Qt::RightButton) {
        DeliverMouse(WM_RBUTTONDOWN, event);
    }
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        DeliverMouse(WM_LBUTTONUP, event);
    } else if (event->button() == Qt::RightButton) {
        DeliverMouse(WM_RBUTTONUP, event);
    }
}

void OverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    DeliverMouse(WM_MOUSEMOVE, event);
}

void OverlayWidget::closeEvent(QCloseEvent* event) {
    // The window goes only through its own message handling.
    event->ignore();
    DeliverMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace platform
