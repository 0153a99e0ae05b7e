#include "platform/windows/window_records.h"

#include <QCoreApplication>
#include <QImage>
#include <mutex>

#include "platform/presentation/window_pictures.h"
#include "platform/windows/wnd.h"
#include "platform/windows/wnd_protected_access.h"

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;  // guards `windows` against IsLiveWindow from other threads
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    uintptr_t nextToken = 0x10000;
};

// Never destroyed: windows may be destroyed while static objects are torn down.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

int g_deliveryDepth = 0;

uintptr_t TokenOf(HWND hwnd) {
    return reinterpret_cast<uintptr_t>(hwnd);
}

}  // namespace

HWND AddWindow(std::unique_ptr<WindowRecord> record) {
    ConnectPostedMessages();
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Tokens only grow: the first window gets 0x10000, the next 0x10010, and none is null.
    const uintptr_t token = registry.nextToken;
    registry.nextToken += 0x10;
    HWND hwnd = reinterpret_cast<HWND>(token);
    record->hwnd = hwnd;
    registry.windows.emplace(token, std::move(record));
    return hwnd;
}

// The pointer is borrowed and ends with the window. A window being destroyed is still found here,
// so its WM_DESTROY handler can use it, although IsLiveWindow already denies it.
WindowRecord* FindWindowRecord(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.windows.find(TokenOf(hwnd));
    return found == registry.windows.end() ? nullptr : found->second.get();
}

bool IsLiveWindow(HWND hwnd) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.windows.find(TokenOf(hwnd));
    return found != registry.windows.end() && !found->second->destroying;
}

// Returns a copy, so callers can destroy windows while looping. They must look each handle up
// again, since destroying one window can remove others.
std::vector<HWND> AllWindows() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<HWND> handles;
    for (auto& [token, record] : registry.windows) {
        handles.push_back(record->hwnd);
    }
    return handles;
}

bool IsDeliveringMessage() {
    return g_deliveryDepth > 0;
}

// The record is not touched after the handler returns, because the handler may have destroyed the
// window.
LRESULT DeliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    ++g_deliveryDepth;
    LRESULT result = 0;
    if (record->object != nullptr) {
        result = WindowAccess::WindowProc(*record->object, message, wParam, lParam);
    } else if (record->wndProc != nullptr) {
        result = record->wndProc(hwnd, message, wParam, lParam);
    } else {
        result = DefWindowProcW(hwnd, message, wParam, lParam);
    }
    --g_deliveryDepth;
    return result;
}

void NotifyParent(HWND control, UINT code) {
    WindowRecord* record = FindWindowRecord(control);
    if (record == nullptr || record->kind != WindowKind::Control) {
        return;
    }
    DeliverMessage(record->owner, WM_COMMAND,
                   MAKEWPARAM(static_cast<WORD>(record->controlId), static_cast<WORD>(code)),
                   reinterpret_cast<LPARAM>(control));
}

// The flag is set before WM_DESTROY is sent, so a handler that destroys the same window again gets
// FALSE instead of recursing. The objects stay bound until that message has been handled.
BOOL DestroyWindowHandle(HWND hwnd) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr || record->destroying) {
        return FALSE;
    }
    {
        std::lock_guard lock(TheRegistry().mutex);
        record->destroying = true;  // from now on, posted messages are dropped
    }
    DeliverMessage(hwnd, WM_DESTROY, 0, 0);

    // Windows it owns go first, as the platform destroys them with their owner.
    for (HWND other : AllWindows()) {
        WindowRecord* otherRecord = FindWindowRecord(other);
        // Controls also name this window as owner, but they are removed through `children` below.
        if (otherRecord != nullptr && otherRecord->kind != WindowKind::Control &&
            otherRecord->owner == hwnd) {
            DestroyWindowHandle(other);
        }
    }
    // Holds the removed records until return. `record` stays usable, the picture outlives a widget
    // deleted below, and the view objects of controls are destroyed without the lock held.
    std::vector<std::unique_ptr<WindowRecord>> gone;
    auto take = [&gone](HWND handle) {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        auto found = registry.windows.find(TokenOf(handle));
        if (found != registry.windows.end()) {
            gone.push_back(std::move(found->second));
            registry.windows.erase(found);
        }
    };
    for (HWND child : record->children) {
        if (WindowRecord* childRecord = FindWindowRecord(child)) {
            if (childRecord->object != nullptr) {
                WindowAccess::Unbind(*childRecord->object);
            }
        }
        take(child);
    }
    if (record->surface) {
        UnregisterWindowSurface(hwnd);
    }
    if (record->object != nullptr) {
        WindowAccess::Unbind(*record->object);
    }
    QPointer<QWidget> widget = record->widget;
    take(hwnd);

    if (widget) {
        // Hidden now, because deleteLater may leave the widget in existence for some time.
        widget->hide();
        // A widget whose own event is being handled further up the stack must outlive it.
        if (IsDeliveringMessage()) {
            widget->deleteLater();
        } else {
            delete widget.data();
        }
    }
    return TRUE;
}

void DestroyAllWindows() {
    for (HWND hwnd : AllWindows()) {
        if (WindowRecord* record = FindWindowRecord(hwnd);
            record != nullptr && record->kind != WindowKind::Control) {
            DestroyWindowHandle(hwnd);
        }
    }
    // No event loop may run after this, so widgets left to deleteLater are deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace platform
