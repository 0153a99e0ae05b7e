#include "platform/drawing/window_surface_registry.h"

#include <QImage>
#include <unordered_map>

namespace platform {
namespace {

struct RegisteredSurface {
    QImage* surface = nullptr;
    std::function<void()> changed;
};

// Never destroyed: a window may withdraw its surface while static objects are torn down.
std::unordered_map<HWND, RegisteredSurface>& Surfaces() {
    static auto* surfaces = new std::unordered_map<HWND, RegisteredSurface>;
    return *surfaces;
}

}  // namespace

void RegisterWindowSurface(HWND hwnd, QImage* surface, std::function<void()> changed) {
    if (hwnd == nullptr || surface == nullptr) {
        return;
    }
    Surfaces()[hwnd] = RegisteredSurface{surface, std::move(changed)};
}

void UnregisterWindowSurface(HWND hwnd) {
    Surfaces().erase(hwnd);
}

QImage* WindowSurface(HWND hwnd) {
    auto found = Surfaces().find(hwnd);
    return found == Surfaces().end() ? nullptr : found->second.surface;
}

void WindowSurfaceChanged(HWND hwnd) {
    auto found = Surfaces().find(hwnd);
    if (found == Surfaces().end() || !found->second.changed) {
        return;
    }
    // A copy: the window may withdraw or replace its surface from inside the notification.
    std::function<void()> changed = found->second.changed;
    changed();
}

}  // namespace platform
