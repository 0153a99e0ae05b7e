// Input as a user gives it, for tests: real Qt events sent to the widgets.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "platform/dialogs/control_widgets.h"
#include "platform/dialogs/system_menu.h"
#include "platform/testing/test_hooks.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_records.h"

namespace platform {
namespace {

// Delivers the event synchronously: the widget's handlers have run when this returns. `button` is
// the one that changed, `buttons` those held after the change.
void SendMouseEvent(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
                    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

void ClickWidget(QWidget* widget) {
    const QPoint middle = widget->rect().center();
    // The press lists the left button as held and the release lists none, the state Qt reports
    // after each event.
    SendMouseEvent(widget, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    SendMouseEvent(widget, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
}

struct KeyInfo {
    Qt::Key key;
    QString text;
};

// The text matters as much as the key, since text widgets insert what the event carries; keys that
// only move or command have none. A code outside the list becomes Key_unknown without text, and
// PressKey still sends it.
KeyInfo QtKeyOf(UINT virtualKey) {
    switch (virtualKey) {
        case VK_TAB:
            return {Qt::Key_Tab, QStringLiteral("\t")};
        case VK_RETURN:
            return {Qt::Key_Return, QStringLiteral("\r")};
        case VK_ESCAPE:
            return {Qt::Key_Escape, QString(QChar(0x1B))};
        case VK_SPACE:
            return {Qt::Key_Space, QStringLiteral(" ")};
        case VK_END:
            return {Qt::Key_End, QString()};
        case VK_HOME:
            return {Qt::Key_Home, QString()};
        case VK_LEFT:
            return {Qt::Key_Left, QString()};
        case VK_UP:
            return {Qt::Key_Up, QString()};
        case VK_RIGHT:
            return {Qt::Key_Right, QString()};
        case VK_DOWN:
            return {Qt::Key_Down, QString()};
        case VK_F4:
            return {Qt::Key_F4, QString()};
        default:
            return {Qt::Key_unknown, QString()};
    }
}

void SendKey(QWidget* target, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

}  // namespace

// The held buttons come from `keyFlags` alone and are not derived from `message`, so the caller
// passes the state after the event. For example, WM_LBUTTONDOWN with MK_LBUTTON | MK_SHIFT becomes
// a left press with the left button held and Shift down; the matching WM_LBUTTONUP leaves
// MK_LBUTTON out.
bool SendMouse(HWND hWnd, UINT message, UINT keyFlags, POINT client) {
    QWidget* widget = WidgetOf(hWnd);
    if (widget == nullptr || !WindowShowsPixel(hWnd, client)) {
        return false;
    }
    Qt::MouseButtons buttons;
    if (keyFlags & MK_LBUTTON) {
        buttons |= Qt::LeftButton;
    }
    if (keyFlags & MK_RBUTTON) {
        buttons |= Qt::RightButton;
    }
    if (keyFlags & MK_MBUTTON) {
        buttons |= Qt::MiddleButton;
    }
    Qt::KeyboardModifiers modifiers;
    if (keyFlags & MK_SHIFT) {
        modifiers |= Qt::ShiftModifier;
    }
    if (keyFlags & MK_CONTROL) {
        modifiers |= Qt::ControlModifier;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (message) {
        case WM_LBUTTONDOWN:
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
            break;
        case WM_LBUTTONUP:
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
            break;
        case WM_RBUTTONDOWN:
            type = QEvent::MouseButtonPress;
            button = Qt::RightButton;
            break;
        case WM_RBUTTONUP:
            type = QEvent::MouseButtonRelease;
            button = Qt::RightButton;
            break;
        // A move keeps the defaults set above: no button changed, though `buttons` may still name
        // held ones, which makes it a drag.
        case WM_MOUSEMOVE:
            break;
        default:
            return false;
    }
    SendMouseEvent(widget, type, QPoint(client.x, client.y), button, buttons, modifiers);
    return true;
}

// Goes straight to the control's widget, without the shape test that SendMouse makes.
void ClickControl(HWND hControl) {
    if (QWidget* widget = WidgetOf(hControl)) {
        ClickWidget(widget);
    }
}

void PressKey(HWND hWnd, UINT virtualKey, UINT modifiers) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return;
    }
    QWidget* target = record->widget;
    // A control gets the key itself, even when its focus policy keeps it from taking the focus.
    if (record->kind == WindowKind::Control) {
        if (target->focusPolicy() != Qt::NoFocus) {
            // For a top-level window, focusWidget names the child that last received setFocus,
            // even while the window is not active, so keys arrive without help from the window
            // manager. With no such child the window itself gets the key.
            target->setFocus(Qt::OtherFocusReason);
        }
    } else if (QWidget* focused = target->focusWidget()) {
        target = focused;
    }
    // The flags combine as bits: kKeyShift | kKeyAlt is 5 and sets both Qt modifiers.
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & kKeyShift) {
        qtModifiers |= Qt::ShiftModifier;
    }
    if (modifiers & kKeyControl) {
        qtModifiers |= Qt::ControlModifier;
    }
    if (modifiers & kKeyAlt) {
        qtModifiers |= Qt::AltModifier;
    }
    const KeyInfo key = QtKeyOf(virtualKey);
    SendKey(target, key.key, key.text, qtModifiers);
}

void TypeText(HWND hEdit, const CString& text) {
    auto* edit = qobject_cast<QLineEdit*>(WidgetOf(hEdit));
    if (edit == nullptr) {
        return;
    }
    edit->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first character replaces the old text. Typing "ab" over "old"
    // passes through "a" before "ab", so a change handler sees the intermediate text as well.
    edit->selectAll();
    // No character would be sent for an empty text, so the Delete key removes the selection
    // instead.
    if (text.empty()) {
        SendKey(edit, Qt::Key_Delete, QString(), Qt::NoModifier);
        return;
    }
    // The edit inserts by the event's text, so the key code can stay unknown. Each UTF-16 unit is
    // its own key press; a character outside the basic plane arrives as two.
    for (char16_t unit : text) {
        SendKey(edit, Qt::Key_unknown, QString(QChar(unit)), Qt::NoModifier);
    }
}

void ClickSpinArrow(HWND hSpin, bool up) {
    if (auto* spin = dynamic_cast<SpinWidget*>(WidgetOf(hSpin))) {
        ClickWidget(up ? spin->UpButton() : spin->DownButton());
    }
}

void ChooseComboItem(HWND hCombo, int index) {
    auto* combo = qobject_cast<QComboBox*>(WidgetOf(hCombo));
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return;
    }
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so it
    // is emitted by hand. It also goes out when `index` was already current.
    emit combo->activated(index);
}

void DragTrackbarTo(HWND hTrackbar, int pos) {
    auto* slider = qobject_cast<QSlider*>(WidgetOf(hTrackbar));
    if (slider == nullptr) {
        return;
    }
    // Pressing, moving and releasing in this order gives the signals of a real drag. The slider
    // limits `pos` to its range, and without tracking its value changes only at the release.
    slider->setSliderDown(true);
    slider->setSliderPosition(pos);
    slider->setSliderDown(false);
}

bool ChooseSystemMenuItem(HWND hWnd, UINT_PTR id) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || !record->systemMenu || record->widget == nullptr) {
        return false;
    }
    // A menu that is already open is used as it stands; otherwise it opens at the window's top
    // left corner.
    if (!IsSystemMenuOpen(hWnd)) {
        OpenSystemMenu(hWnd, record->widget->mapToGlobal(QPoint(0, 0)));
    }
    // Read only after the opening step, which may have set it.
    QMenu* popup = record->systemMenu->popup;
    if (popup == nullptr) {
        return false;
    }
    for (QAction* action : popup->actions()) {
        // An action without data reads as id 0, so separators are skipped to keep them from
        // matching that id.
        if (!action->isSeparator() && action->data().toULongLong() == id) {
            // The menu closes before the action runs, so a handler that starts a modal loop does
            // not run under an open popup. trigger is synchronous: its handlers connected directly
            // have run when true is returned.
            popup->close();
            action->trigger();
            return true;
        }
    }
    // An unknown id also leaves the menu closed, even if it was open before the call.
    popup->close();
    return false;
}

}  // namespace platform
