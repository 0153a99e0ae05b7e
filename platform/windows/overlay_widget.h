#pragma once
// The widget behind a window made by CWnd::CreateEx: a top-level window that shows its
// registered picture, is cut to the picture's shape where the colour key of its layered
// attributes says so (and to nothing at alpha 0, where no pixel is seen), and turns mouse input
// into window messages in client coordinates.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/runtime/win_types.h"

namespace platform {

class OverlayWidget : public QWidget {
public:
    OverlayWidget(HWND hwnd, QWidget* owner, bool frameless);

    // Recomputes the shape from the picture and repaints; called (coalesced) after the picture
    // or the layered attributes change.
    void ScheduleShapeRefresh();
    void RefreshShapeNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DeliverMouse(UINT message, QMouseEvent* event);
    // The part of the window that shows and takes the pointer; an empty region means all of it.
    void SetWindowShape(const QRegion& shape);

    HWND m_hwnd = nullptr;
};

// The pixels of a 32-bit picture that are not the colour key.
QRegion ShownRegion(const QImage& picture, QRgb key);

// The MK_* flags of a mouse event's buttons and modifiers.
UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace platform
