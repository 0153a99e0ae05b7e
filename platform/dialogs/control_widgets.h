#pragma once
// The widgets behind the controls that Qt has no exact match for: the up-down control and the
// trackbar that announces every paint.

#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include "platform/runtime/win_types.h"

namespace platform {

// Two arrow buttons over each other. Each step moves the position by one towards the upper
// (top arrow) or lower end of the range, never past it; with UDS_SETBUDDYINT the position is
// first read from the buddy's text and then written back as its decimal text.
class SpinWidget : public QWidget {
public:
    SpinWidget(HWND hwnd, DWORD style, QWidget* parent);

    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Pos() const { return m_pos; }
    void Step(bool up);

    // The buddy takes the arrow keys when the control has UDS_ARROWKEYS.
    void AttachBuddy(QWidget* buddy);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HWND m_hwnd = nullptr;
    DWORD m_style = 0;
    int m_lower = 100;  // a fresh control's range, as the platform's
    int m_upper = 0;
    int m_pos = 0;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// A slider that sends NM_CUSTOMDRAW (CDDS_PREPAINT) to its dialog before every paint and
// skips its own painting when the answer holds CDRF_SKIPDEFAULT.
class TrackbarWidget : public QSlider {
public:
    TrackbarWidget(HWND hwnd, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HWND m_hwnd = nullptr;
};

}  // namespace platform
