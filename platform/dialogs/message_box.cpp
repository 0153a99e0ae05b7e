/*
 * Shows message boxes and sounds beeps. Both box functions fill a MessageBoxRequest for ShowBox,
 * which hands it to the installed handler or runs a QMessageBox and maps the pressed button back
 * to an ID value. AfxMessageBox finds the owner itself, while MessageBoxW takes the caller's. The
 * same handler also silences beeps, though they are still counted.
 */
#include "platform/dialogs/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>

#include "platform/dialogs/modal_stack.h"
#include "platform/runtime/application_title.h"
#include "platform/runtime/qt_text.h"
#include "platform/runtime/win_app.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd.h"

namespace {

// A function-local static is built on first use, so a handler can be installed even during static
// initialisation.
platform::MessageBoxHandler& Handler() {
    static platform::MessageBoxHandler handler;
    return handler;
}

std::atomic<int> g_beeps{0};

QMessageBox::Icon IconOf(UINT type) {
    // The mask leaves the icon bits alone: 0x34 (MB_YESNO with MB_ICONWARNING) gives 0x30, the
    // warning icon.
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The window a box without an owner belongs to: the innermost modal dialog, else the main one.
HWND ActiveOwner() {
    // The stack may be empty and the main window may not exist yet; the box then has no owner.
    if (!platform::ModalDialogs().empty()) {
        return platform::ModalDialogs().back();
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

int ShowBox(const platform::MessageBoxRequest& request) {
    // The handler is asked before the check for an application, so boxes can be answered without
    // any QApplication.
    if (Handler()) {
        return Handler()(request);
    }
    if (QApplication::instance() == nullptr) {
        // 0 is none of the button ids, so callers can tell that no box was shown.
        return 0;
    }
    platform::WindowRecord* owner = platform::FindWindowRecord(request.owner);
    QMessageBox box(IconOf(request.type), platform::ToQString(request.caption),
                    platform::ToQString(request.text), QMessageBox::NoButton,
                    owner != nullptr ? owner->widget.data() : nullptr);
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (request.type & 0x0F) {
        case MB_OKCANCEL:
            choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        // Button sets other than these two are shown with a single OK button.
        default:
            choices = {{QMessageBox::Ok, IDOK}};
            break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices) {
        buttons |= choice.button;
    }
    box.setStandardButtons(buttons);
    // The first choice answers Enter: OK or Yes, so the order within the lists above matters.
    box.setDefaultButton(choices.front().button);
    const int chosen = box.exec();
    for (const Choice& choice : choices) {
        if (chosen == choice.button) {
            return choice.answer;
        }
    }
    // Closed without a button: the platform answers IDCANCEL where there is one, else IDOK.
    return (request.type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

}  // namespace

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT) {
    return ShowBox(platform::MessageBoxRequest{ActiveOwner(),
                                               lpszText != nullptr ? CString(lpszText) : CString(),
                                               CString(platform::kApplicationTitle), nType});
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return ShowBox(platform::MessageBoxRequest{
        hWnd, lpText != nullptr ? CString(lpText) : CString(),
        lpCaption != nullptr ? CString(lpCaption) : CString(u"Error"), uType});
}

BOOL MessageBeep(UINT) {
    // The count rises before the check below, so a beep silenced by a handler is still seen by
    // MessageBeepCount. The counter is atomic, which keeps it exact if several threads beep.
    g_beeps.fetch_add(1);
    if (QApplication::instance() != nullptr && !Handler()) {
        QApplication::beep();
    }
    return TRUE;
}

namespace platform {

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

int MessageBeepCount() {
    return g_beeps.load();
}

}  // namespace platform
