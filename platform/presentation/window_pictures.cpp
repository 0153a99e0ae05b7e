#include "platform/presentation/window_pictures.h"

#include <QImage>
#include <memory>
#include <unordered_map>

#include "platform/presentation/surface_shape.h"

namespace platform {
namespace {

struct RegisteredSurface {
    QImage* surface = nullptr;
    std::function<void()> changed;
    std::shared_ptr<SurfaceShape> shape;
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
    Surfaces()[hwnd] =
        RegisteredSurface{surface, std::move(changed), std::make_shared<SurfaceShape>()};
}

void UnregisterWindowSurface(HWND hwnd) {
    Surfaces().erase(hwnd);
}

QImage* WindowSurface(HWND hwnd) {
    auto found = Surfaces().find(hwnd);
    return found == Surfaces().end() ? nullptr : found->second.surface;
}

SurfaceShape* WindowSurfaceShape(HWND hwnd) {
    auto found = Surfaces().find(hwnd);
    return found == Surfaces().end() ? nullptr : found->second.shape.get();
}

void WindowSurfaceChangedWithShape(HWND hwnd) {
    auto found = Surfaces().find(hwnd);
    if (found == Surfaces().end() || !found->second.changed) {
        return;
    }
    // A copy: the window may withdraw or replace its surface from inside the notification.
    std::function<void()> changed = found->second.changed;
    changed();
}

void WindowSurfaceChanged(HWND hwnd) {
    if (SurfaceShape* shape = WindowSurfaceShape(hwnd)) {
        shape->ForgetAll();
    }
    WindowSurfaceChangedWithShape(hwnd);
}

}  // namespace platform
