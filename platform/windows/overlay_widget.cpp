#include "platform/windows/overlay_widget.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QWindow>
#include <cstdint>
#include <vector>

#include "platform/presentation/display_memory.h"
#include "platform/presentation/surface_shape.h"
#include "platform/presentation/window_painting.h"
#include "platform/presentation/window_pictures.h"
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
    std::vector<uint64_t> keyBits((static_cast<size_t>(picture.width()) + 63) / 64);
    for (int y = 0; y < picture.height(); ++y) {
        KeyBits(reinterpret_cast<const uint32_t*>(picture.constScanLine(y)), picture.width(),
                key & 0x00FFFFFFu, keyBits.data());
        AppendShownRuns(keyBits.data(), picture.width(), y, runs);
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
    if (isVisible() && updatesEnabled()) {
        // The next paint finds the shape as it copies the picture, from the rows it has just
        // read, before the painted pixels go to the display server.
        update();
        return;
    }
    // Coalesced: a frame draws many times into the picture, the shape follows once.
    QMetaObject::invokeMethod(
        this, [this] { RefreshShapeNow(); }, Qt::QueuedConnection);
}

void OverlayWidget::RefreshShapeNow() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr) {
        return;
    }
    UpdateShape(*record);
    update();
}

void OverlayWidget::UpdateShape(WindowRecord& record) {
    record.shapePending = false;
    const bool layered = record.layered && (record.exStyle & WS_EX_LAYERED);
    // A pixel of alpha 0 is not there for the mouse either: at alpha 0 the shape holds nothing.
    const bool invisible =
        layered && (record.layered->dwFlags & LWA_ALPHA) && record.layered->bAlpha == 0;
    const bool keyed = layered && (record.layered->dwFlags & LWA_COLORKEY) && record.surface;
    if (!keyed && !invisible) {
        if (record.shaped) {
            record.shaped = false;
            record.shape = QRegion();
            record.shapeRuns.clear();
        }
        ApplyShape(record);
        return;
    }
    const COLORREF key = record.layered->crKey;
    std::vector<QRect> runs;
    SurfaceShape* tracked = key == RGB(0, 0, 0) ? WindowSurfaceShape(m_hwnd) : nullptr;
    if (invisible) {
        // Nothing of the window is there; the black rows are looked at again once it shows.
        if (record.shaped && record.shapeHidden) {
            ApplyShape(record);
            return;
        }
    } else if (tracked != nullptr) {
        // Black, the key of the overlay: only the rows that changed are looked at.
        if (!tracked->Update(*record.surface, runs)) {
            if (record.shaped && record.shapeKey == key && !record.shapeHidden) {
                ApplyShape(record);
                return;
            }
            runs = tracked->Runs();
        }
    } else {
        runs = ShownRuns(*record.surface, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
        if (record.shaped && record.shapeKey == key && !record.shapeHidden &&
            runs == record.shapeRuns) {
            ApplyShape(record);
            return;
        }
    }
    record.shapeKey = key;
    record.shapeHidden = invisible;
    record.shape = QRegion();
    if (!runs.empty()) {
        // One band per row, runs left to right: the order setRects expects.
        record.shape.setRects(runs.data(), static_cast<int>(runs.size()));
    }
    record.shapeRuns = std::move(runs);
    record.shaped = true;
    ApplyShape(record);
}

void OverlayWidget::ApplyShape(const WindowRecord& record) {
    QWindow* window = windowHandle();
    if (window == nullptr) {
        return;  // not made yet: showEvent applies it
    }
    // An empty mask would mean "no mask": a shape that holds no pixel of the window is kept as
    // one pixel outside it.
    const QRegion wanted = !record.shaped           ? QRegion()
                           : record.shape.isEmpty() ? QRegion(-1, -1, 1, 1)
                                                    : record.shape;
    // Compared by their shared rectangles first: the same shape frame after frame costs nothing.
    if (window->mask() != wanted) {
        window->setMask(wanted);
    }
}

void OverlayWidget::ChoosePresentation() {
    const WId window = internalWinId();
    if (window == m_chosenFor) {
        return;
    }
    m_chosenFor = window;
    const bool bOnScreen = window != 0 && WindowShowsDisplayPictures(window);
    if (bOnScreen != testAttribute(Qt::WA_PaintOnScreen)) {
        setAttribute(Qt::WA_PaintOnScreen, bOnScreen);
    }
    if (!bOnScreen) {
        m_staging = QImage();
    }
}

QPaintEngine* OverlayWidget::paintEngine() const {
    // On screen the picture goes to the display server as it is, with no painter.
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void OverlayWidget::showEvent(QShowEvent* event) {
    // Sent after the window is made and before it is mapped: it appears with its shape.
    ChoosePresentation();
    if (WindowRecord* record = FindWindowRecord(m_hwnd)) {
        if (record->shapePending) {
            UpdateShape(*record);
        } else {
            ApplyShape(*record);
        }
    }
    QWidget::showEvent(event);
}

bool OverlayWidget::event(QEvent* event) {
    const bool bHandled = QWidget::event(event);
    if (event->type() == QEvent::WinIdChange) {
        ChoosePresentation();
        // A window made again has no shape of its own yet.
        if (const WindowRecord* record = FindWindowRecord(m_hwnd)) {
            ApplyShape(*record);
        }
    }
    return bHandled;
}

bool OverlayWidget::PresentOnScreen(WindowRecord* record, const QRegion& region) {
    const QImage* picture =
        record != nullptr && record->surface && record->surface->format() == QImage::Format_RGB32
            ? record->surface.get()
            : nullptr;
    const bool bShapePending = record != nullptr && record->shapePending;
    return platform::PresentOnScreen(internalWinId(), region.boundingRect() & rect(), picture,
                                     m_staging,
                                     bShapePending ? WindowSurfaceShape(m_hwnd) : nullptr, [&] {
                                         if (bShapePending) {
                                             // The rows not known yet are read here.
                                             UpdateShape(*record);
                                         }
                                     });
}

void OverlayWidget::paintEvent(QPaintEvent* event) {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    // render() and grab() hand the paint to a painter of their own.
    if (testAttribute(Qt::WA_PaintOnScreen) && redirected(nullptr) == nullptr &&
        sharedPainter() == nullptr) {
        if (!PresentOnScreen(record, event->region())) {
            // No shared memory to be had: Qt's backing store from now on.
            setAttribute(Qt::WA_PaintOnScreen, false);
            update();
            return;
        }
        DeliverMessage(m_hwnd, WM_PAINT, 0, 0);
        return;
    }
    QPainter painter(this);
    if (record != nullptr && record->surface) {
        SurfaceShape* shape = record->shapePending ? WindowSurfaceShape(m_hwnd) : nullptr;
        if (!CopyIntoPaintedPixels(painter, *record->surface, event->region(), shape)) {
            painter.drawImage(0, 0, *record->surface);
        }
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    painter.end();
    if (record != nullptr && record->shapePending) {
        // The rows the copy left unknown are read here; the shape goes to the display server
        // ahead of the painted pixels, which the backing store sends once this returns.
        UpdateShape(*record);
    }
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
