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
//
// How the picture reaches the screen (on screen, or through Qt's backing store) is
// presentation/window_painting.h's; the widget chooses, and hands it each paint.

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

    QPaintEngine* paintEngine() const override;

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
    // Paints on screen when the native window can show display pictures, through the backing
    // store otherwise; looked at again when the native window is made anew.
    void ChoosePresentation();
    // Shows `region` of the picture (black where there is none) on screen; false, having shown
    // nothing, when there is no shared memory for a picture that is not a display picture.
    bool PresentOnScreen(WindowRecord* record, const QRegion& region);

    HWND m_hwnd = nullptr;
    WId m_chosenFor = 0;  // the native window ChoosePresentation looked at
    QImage m_staging;     // display picture that pictures of other memory are copied into
};

// The MK_* flags of a mouse event's buttons and modifiers.
UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace platform
