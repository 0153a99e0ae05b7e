#pragma once
// The widget behind a dialog: the platform's dialog keys (Enter, Escape, Alt+Space), closing
// through WM_SYSCOMMAND, the system menu as context menu, and WM_PAINT for the dialog's own
// painting.

#include <QDialog>

#include "platform/runtime/win_types.h"

namespace platform {

class DialogWidget : public QDialog {
public:
    DialogWidget(HWND hwnd, QWidget* owner);

    // Alt+Space and the dialog keys reach the dialog from whichever control has the focus.
    void WatchControl(QWidget* control);

    // The painter of the paint being handled, for CPaintDC; null outside paintEvent.
    QPainter* CurrentPainter() const { return m_painter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PressDefaultButton();
    void SendCommand(int id);

    HWND m_hwnd = nullptr;
    QPainter* m_painter = nullptr;
};

}  // namespace platform
