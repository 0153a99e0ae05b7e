/*
 * Implements the handle-based window calls by finding the record for a handle and working on its
 * Qt widget; queries on an unknown handle answer with zero, null or FALSE. Sent messages go
 * straight to DeliverMessage. Posted ones wait in a locked queue until the event dispatcher's
 * awake signal runs DeliverPostedMessages, which needs ConnectPostedMessages to have run first.
 * Messages that no handler takes can end in DefWindowProcW, where closing leads to a dialog's
 * cancel command or to destruction.
 */
#include "platform/windows/window_handle_functions.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/dialogs/static_control.h"
#include "platform/runtime/qt_text.h"
#include "platform/windows/overlay_widget.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_records.h"
#include "platform/windows/window_visibility.h"

using platform::FindWindowRecord;
using platform::WindowRecord;

namespace {

// The test for a top-level window comes first, so such a widget gives its title whatever its type.
// A widget of a type not listed gives an empty string.
QString TextOf(const WindowRecord& record) {
    QWidget* widget = record.widget;
    if (widget == nullptr) {
        return QString();
    }
    if (widget->isWindow()) {
        return widget->windowTitle();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return combo->currentText();
    }
    return QString();
}

}  // namespace

LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Controls come first: when ControlDefaultMessage takes the message, its result is final and
    // the switch is not reached.
    if (LRESULT result = 0; platform::ControlDefaultMessage(hWnd, msg, wParam, lParam, &result)) {
        return result;
    }
    switch (msg) {
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command itself, so they are masked off:
            // 0xF063 still compares equal to SC_CLOSE, 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                return SendMessageW(hWnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CLOSE:
            // The dialog is not destroyed here; that is left to whatever handles IDCANCEL. The
            // lParam is null when the dialog has no such control.
            if (WindowRecord* record = FindWindowRecord(hWnd);
                record != nullptr && record->kind == platform::WindowKind::Dialog) {
                // A dialog's window procedure turns closing into its cancel command.
                return SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(GetDlgItem(hWnd, IDCANCEL)));
            }
            platform::DestroyWindowHandle(hWnd);
            return 0;
        default:
            return 0;
    }
}

namespace {

// Messages posted from any thread wait here until the user-interface thread takes them, in the
// order they were posted. The queue is ours, behind a std::mutex, and the posting thread only
// wakes the user-interface thread's event loop (which allocates nothing and hands no object
// over), so that the whole hand-over is one that ThreadSanitizer can see.
struct PostedMessage {
    HWND hWnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::mutex g_postedLock;
std::deque<PostedMessage> g_posted;

// Runs until the queue is empty, because one awake signal can stand for several posts. The lock is
// held only while a message is taken out: a handler may call PostMessageW, which would deadlock on
// a std::mutex this thread still held. A message posted that way is delivered by this same loop.
void DeliverPostedMessages() {
    for (;;) {
        PostedMessage posted;
        {
            std::lock_guard lock(g_postedLock);
            if (g_posted.empty()) {
                return;
            }
            posted = g_posted.front();
            // Removed before delivery, so a handler that runs its own event loop, and so re-enters
            // this function, cannot deliver the same message twice.
            g_posted.pop_front();
        }
        // The window may have gone since the message was posted.
        if (platform::IsLiveWindow(posted.hWnd)) {
            platform::DeliverMessage(posted.hWnd, posted.msg, posted.wParam, posted.lParam);
        }
    }
}

}  // namespace

namespace platform {

void ConnectPostedMessages() {
    // AddWindow calls this for each window; remembering the dispatcher keeps it to one connection.
    // The dispatcher looked up is the calling thread's, so the call belongs on the user-interface
    // thread.
    static QAbstractEventDispatcher* connected = nullptr;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || dispatcher == connected) {
        return;
    }
    connected = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher,
                     &DeliverPostedMessages);
}

}  // namespace platform

BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QCoreApplication* app = QCoreApplication::instance();
    // IsLiveWindow is already false once destruction has begun, so a WM_DESTROY handler cannot
    // post to its own window.
    if (app == nullptr || !platform::IsLiveWindow(hWnd)) {
        return FALSE;
    }
    {
        std::lock_guard lock(g_postedLock);
        g_posted.push_back({hWnd, msg, wParam, lParam});
    }
    // Asks for the dispatcher of the application's thread, not the caller's. The lock is released
    // by now, so the woken thread need not wait for it.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
        dispatcher->wakeUp();
    }
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return platform::DeliverMessage(hWnd, msg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) {
    return platform::IsLiveWindow(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    // A requested show counts at once, even if the event loop has not applied it yet.
    return record != nullptr && platform::IsShownAsAsked(*record) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    // Qt also reports a widget as disabled when its parent is disabled.
    return record != nullptr && record->widget && record->widget->isEnabled() ? TRUE : FALSE;
}

// Searches the direct children in list order, so the first of two controls with the same id wins.
// A child whose record is gone is skipped.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    WindowRecord* record = FindWindowRecord(hDlg);
    if (record == nullptr) {
        return nullptr;
    }
    for (HWND child : record->children) {
        WindowRecord* control = FindWindowRecord(child);
        if (control != nullptr && control->controlId == nIDDlgItem) {
            return child;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr && record->kind == platform::WindowKind::Control ? record->controlId
                                                                              : 0;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr) {
        return 0;
    }
    if (nIndex == GWL_EXSTYLE) {
        return static_cast<LONG>(record->exStyle);
    }
    if (nIndex == GWL_STYLE) {
        return static_cast<LONG>(record->style);
    }
    return 0;
}

// A result of 0 is ambiguous: it means an unknown window or index, or a previous value of 0.
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr) {
        return 0;
    }
    DWORD* slot = nIndex == GWL_EXSTYLE ? &record->exStyle
                  : nIndex == GWL_STYLE ? &record->style
                                        : nullptr;
    if (slot == nullptr) {
        return 0;
    }
    const DWORD previous = *slot;
    *slot = static_cast<DWORD>(dwNewLong);
    // The exclusive or leaves the bits that changed. Going from 0x80000 to 0x80008 leaves 0x8, so
    // WS_EX_LAYERED is unchanged and nothing is refreshed.
    if (nIndex == GWL_EXSTYLE && ((previous ^ *slot) & WS_EX_LAYERED)) {
        if ((*slot & WS_EX_LAYERED) == 0) {
            // No longer layered: the attributes go with it.
            record->layered.reset();
            if (record->widget) {
                record->widget->setWindowOpacity(1.0);
            }
        }
        // Reached when the bit is gained as well as lost, and after the reset above, so the
        // refresh starts from the new attributes.
        platform::SurfaceChanged(hWnd);
    }
    return static_cast<LONG>(previous);
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    *lpRect = platform::OuterRectOf(*record);
    return TRUE;
}

// Counts UTF-16 units without the terminator, so a buffer for GetWindowTextW needs one more.
int GetWindowTextLengthW(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr ? static_cast<int>(TextOf(*record).size()) : 0;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // Terminated before the lookup, so an unknown window leaves the caller with an empty string.
    lpString[0] = u'\0';
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr) {
        return 0;
    }
    const QString text = TextOf(*record);
    // Leaves room for the terminator: "Hello" with nMaxCount 4 copies min(5, 3) = 3 units, giving
    // "Hel" and a result of 3.
    const int copied = std::min(static_cast<int>(text.size()), nMaxCount - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), copied, lpString);
    lpString[copied] = u'\0';
    return copied;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return FALSE;
    }
    const QString text = platform::ToQString(lpString);
    QWidget* widget = record->widget;
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The text is set first because the notification is delivered before this call returns,
        // and the parent's handler may read the text back.
        edit->setText(text);
        // An edit reports every change of its text, also one made by code.
        platform::NotifyParent(hWnd, EN_CHANGE);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    }
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}
