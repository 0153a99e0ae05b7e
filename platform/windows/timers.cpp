/*
 * Keeps a Qt timer for each pair of window and id, and turns its timeouts into WM_TIMER messages.
 * A timeout goes through DispatchQueuedMessage, which offers the message to the window's object
 * before the window itself. While that runs, the screen position it was given sits in a shared
 * global, which GetMessagePos reads in place of the live cursor.
 */
#include "platform/windows/timers.h"

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <map>
#include <optional>
#include <utility>

#include "platform/windows/control_messages.h"
#include "platform/windows/window_records.h"
#include "platform/windows/wnd.h"

namespace {

using TimerKey = std::pair<HWND, UINT_PTR>;

// The timers are children of their window's widget, so they end with it.
std::map<TimerKey, QPointer<QTimer>>& Timers() {
    static std::map<TimerKey, QPointer<QTimer>> timers;
    return timers;
}

std::optional<POINT> g_queuedMessagePos;

DWORD PackPoint(POINT point) {
    // The WORD casts keep a negative coordinate out of the other half: (-1, 2) packs to
    // 0x0002FFFF.
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

}  // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    platform::WindowRecord* record = platform::FindWindowRecord(hWnd);
    if (record == nullptr || record->widget == nullptr || lpTimerFunc != nullptr ||
        !platform::IsLiveWindow(hWnd)) {
        return 0;
    }
    QPointer<QTimer>& slot = Timers()[TimerKey{hWnd, nIDEvent}];
    // Null for a new id, and also once the widget has destroyed its timer. A live timer is only
    // restarted below, so its timeout stays connected once.
    if (slot == nullptr) {
        slot = new QTimer(record->widget);
        QObject::connect(slot, &QTimer::timeout, slot, [hWnd, nIDEvent] {
            if (!platform::IsLiveWindow(hWnd)) {
                KillTimer(hWnd, nIDEvent);
                return;
            }
            const QPoint pos = QCursor::pos();
            platform::DispatchQueuedMessage(hWnd, WM_TIMER, nIDEvent, 0, POINT{pos.x(), pos.y()});
        });
    }
    slot->start(static_cast<int>(uElapse));
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto found = Timers().find(TimerKey{hWnd, uIDEvent});
    if (found == Timers().end()) {
        return FALSE;
    }
    QPointer<QTimer> timer = found->second;
    Timers().erase(found);
    if (timer == nullptr) {
        return FALSE;
    }
    timer->stop();
    // Deferred because this can run inside the timer's own timeout, as it does from the lambda in
    // SetTimer.
    timer->deleteLater();
    return TRUE;
}

DWORD GetMessagePos() {
    if (g_queuedMessagePos) {
        return PackPoint(*g_queuedMessagePos);
    }
    const QPoint pos = QCursor::pos();
    return PackPoint(POINT{pos.x(), pos.y()});
}

namespace platform {

LRESULT DispatchQueuedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              POINT screenPos) {
    // Saved for nesting: a handler that dispatches another message gets its own position back
    // afterwards.
    const std::optional<POINT> saved = std::exchange(g_queuedMessagePos, screenPos);
    LRESULT result = 0;
    MSG msg{hwnd, message, wParam, lParam, 0, screenPos};
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record != nullptr &&
        (record->object == nullptr || !record->object->PreTranslateMessage(&msg))) {
        result = DeliverMessage(hwnd, message, wParam, lParam);
    }
    g_queuedMessagePos = saved;
    return result;
}

}  // namespace platform
