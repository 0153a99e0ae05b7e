/*
 * Lets test code run the Qt event loop and read back what the platform layer holds for a window.
 * The queries look the handle up afresh through FindWindowRecord and answer with null, false or an
 * empty value when there is no record. WidgetOf is the step from a handle to its Qt widget, on
 * which RepaintWindow and the simulated input build.
 */
#include "platform/testing/test_hooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "platform/dialogs/modal_stack.h"
#include "platform/windows/overlay_widget.h"
#include "platform/windows/window_records.h"

namespace platform {

bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done()) {
            return true;
        }
        // With a timeout of 0 no event is handled and a `done` that starts out false is asked
        // twice, so it must bear repeated calls.
        if (timer.elapsed() >= timeout_ms) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents leaves deleteLater requests pending; without this line objects released
        // that way would outlive the pumping.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PumpMessagesFor(int milliseconds) {
    PumpMessagesUntil([] { return false; }, milliseconds);
}

void RunOnUiThread(std::function<void()> task) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Queued even when the caller is already on the user-interface thread, so the task does
        // not run inside this call.
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
}

HWND ActiveModalDialog() {
    const auto& dialogs = ModalDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    for (HWND hwnd : AllWindows()) {
        WindowRecord* record = FindWindowRecord(hwnd);
        if (record != nullptr && record->kind != WindowKind::Control && !record->destroying) {
            windows.push_back(hwnd);
        }
    }
    return windows;
}

CString ClassNameOf(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr ? record->className : CString();
}

HWND OwnerOf(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    // A control answers null whatever its record holds as owner.
    return record != nullptr && record->kind != WindowKind::Control ? record->owner : nullptr;
}

std::optional<LayeredAttributes> LayeredAttributesOf(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr ? record->layered : std::nullopt;
}

bool WindowShowsPixel(HWND hWnd, POINT client) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || record->widget == nullptr) {
        return false;
    }
    // The shape is recomputed lazily; a pending one is refreshed first so that the answer does not
    // rest on an outdated shape.
    if (record->shapePending) {
        if (auto* overlay = dynamic_cast<OverlayWidget*>(record->widget.data())) {
            overlay->RefreshShapeNow();
        }
    }
    const QPoint point(client.x, client.y);
    // A widget 100 wide covers x from 0 to 99, so x = 100 is already outside.
    if (!record->widget->rect().contains(point)) {
        return false;
    }
    return !record->shaped || record->shape.contains(point);
}

QWidget* WidgetOf(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr ? record->widget.data() : nullptr;
}

void RepaintWindow(HWND hWnd) {
    if (QWidget* widget = WidgetOf(hWnd)) {
        widget->repaint();
    }
}

std::vector<MenuItem> SystemMenuItems(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    if (record == nullptr || !record->systemMenu) {
        return {};
    }
    return record->systemMenu->items;
}

bool IsSystemMenuOpen(HWND hWnd) {
    WindowRecord* record = FindWindowRecord(hWnd);
    return record != nullptr && record->systemMenu && record->systemMenu->popup &&
           record->systemMenu->popup->isVisible();
}

}  // namespace platform
