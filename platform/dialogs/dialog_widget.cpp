/*
 * Turns a dialog's Qt key, close, context menu and paint events into the Windows messages its
 * handlers expect. Enter and Escape become WM_COMMAND through SendCommand, closing becomes
 * WM_SYSCOMMAND, and painting becomes WM_PAINT with a painter lent for that one delivery. The
 * window handle ties the widget to its record, which is looked up anew on each use because it may
 * be gone.
 */
#include "platform/dialogs/dialog_widget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/dialogs/system_menu.h"
#include "platform/windows/window_records.h"

namespace platform {
namespace {

bool IsAltSpace(const QKeyEvent* key) {
    return key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier);
}

}  // namespace

DialogWidget::DialogWidget(HWND hwnd, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_hwnd(hwnd) {
    // The dialog filters its own events too, so Alt+Space also works while no watched control has
    // the focus.
    installEventFilter(this);
}

void DialogWidget::WatchControl(QWidget* control) {
    control->installEventFilter(this);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsAltSpace(static_cast<QKeyEvent*>(event))) {
        WindowRecord* record = FindWindowRecord(m_hwnd);
        if (record != nullptr && record->systemMenu) {
            OpenSystemMenu(m_hwnd, mapToGlobal(QPoint(0, 0)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWidget::SendCommand(int id) {
    HWND control = GetDlgItem(m_hwnd, id);
    DeliverMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
}

void DialogWidget::PressDefaultButton() {
    WindowRecord* record = FindWindowRecord(m_hwnd);
    if (record == nullptr) {
        return;
    }
    // The push button that has the focus answers Enter; otherwise the default button does.
    QWidget* focused = focusWidget();
    // IDOK goes out when no button carries BS_DEFPUSHBUTTON, even if the dialog has no control
    // with that id.
    int defaultId = IDOK;
    for (HWND child : record->children) {
        WindowRecord* control = FindWindowRecord(child);
        if (control == nullptr || control->controlClass != platform::ControlClass::Button) {
            continue;
        }
        const DWORD type = control->style & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) {
            continue;
        }
        if (control->widget == focused) {
            SendCommand(control->controlId);
            return;
        }
        // The default is noted and the search goes on, because the focused push button may come
        // later among the children and takes precedence.
        if (type == BS_DEFPUSHBUTTON) {
            defaultId = control->controlId;
        }
    }
    SendCommand(defaultId);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad arrives with KeypadModifier; dropping it lets that key count
    // as unmodified.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        PressDefaultButton();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        SendCommand(IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog ends only through its own message handling.
    event->ignore();
    DeliverMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    OpenSystemMenu(m_hwnd, event->globalPos());
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The painter lives on this function's stack, so the pointer is lent for the delivery and
    // cleared before the painter is destroyed. The base class has painted by now, which puts the
    // handler's drawing on top.
    m_painter = &painter;
    DeliverMessage(m_hwnd, WM_PAINT, 0, 0);
    m_painter = nullptr;
}

}  // namespace platform
