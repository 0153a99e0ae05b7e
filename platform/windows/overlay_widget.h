#pragma once
// The widget behind a window made by CWnd::CreateEx: a top-level window that shows its
// registered picture, is cut to the picture's shape where the colour key of its layered
// attributes says so (and to nothing at alpha 0, where no pixel is seen), and turns mouse input
// into window messages in client coordinates.
//
// The shape is the native window's (QWindow::setMask), not the widget's: a widget mask clips
// every repaint to the shape's rectangles, and the backing store then hands each rectangle to
// the display server as an upload of its own (hundreds a frame for a picture with black
// pixels in most rows), where the shaped native window shows the same pixels from one upload.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/runtime/win_types.h"

namespace platform {

struct WindowRecord;

class OverlayWidget : public QWidget {
public:
    OverlayWidget(HWND hwnd, QWidget* owner, bool frameless);

    // Recomputes the shape from the picture and repaints; called (coalesced) after the picture
    // or the layered attributes change. A shown window finds its shape in its next paint.
    void ScheduleShapeRefresh();
    void RefreshShapeNow();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Finds the shape the picture and the layered attributes give, and applies it.
    void UpdateShape(WindowRecord& record);
    // Gives the native window, when it exists, the shape the record holds.
    void ApplyShape(const WindowRecord& record);
    void DeliverMouse(UINT message, QMouseEvent* event);

    HWND m_hwnd = nullptr;
};

// The pixels of a 32-bit picture that are not the colour key.
QRegion ShownRegion(const QImage& picture, QRgb key);

// The MK_* flags of a mouse event's buttons and modifiers.
UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace platform
