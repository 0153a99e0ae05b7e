#include "platform/presentation/window_pictures.h"

#include <QImage>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/presentation/display_memory.h"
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

void MakeWindowSurface(HWND hwnd, QImage& surface, const QSize& clientSize,
                       std::function<void()> changed) {
    surface =
        NewDisplayPicture(QSize(std::max(clientSize.width(), 1), std::max(clientSize.height(), 1)));
    surface.fill(Qt::black);
    RegisterWindowSurface(hwnd, &surface, std::move(changed));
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

namespace platform {

void BeforeWriting(const QImage& picture) {
    if (picture.isDetached()) {
        AwaitDisplayReads(picture);
    }
}

bool SwapIn(QImage& front, const QImage& back, QImage& spare) {
    if (back.format() != QImage::Format_RGB32 || back.size() != front.size() ||
        back.bytesPerLine() != front.bytesPerLine() ||
        back.devicePixelRatio() != front.devicePixelRatio()) {
        return false;
    }
    QImage former = std::exchange(front, back);
    if (former.isDetached() && former.size() == back.size() && former.format() == back.format()) {
        spare = std::move(former);
    }
    return true;
}

void ReplaceSharedPixels(QImage& picture, QImage* spare, const QRect& written) {
    if (picture.isDetached() || !written.contains(picture.rect())) {
        return;
    }
    QImage fresh;
    if (spare != nullptr && spare->isDetached() && spare->size() == picture.size() &&
        spare->format() == picture.format() && spare->bytesPerLine() == picture.bytesPerLine()) {
        fresh = std::exchange(*spare, QImage());
        // A window showed them last: the server may still be reading them.
        AwaitDisplayReads(fresh);
    } else {
        if (spare != nullptr) {
            *spare = QImage();  // of no use to this picture any more
        }
        fresh = IsDisplayPicture(picture) ? NewDisplayPicture(picture.size())
                                          : QImage(picture.size(), picture.format());
        if (fresh.isNull() || fresh.bytesPerLine() != picture.bytesPerLine()) {
            return;  // the write's own detach copies them
        }
    }
    fresh.setDevicePixelRatio(picture.devicePixelRatio());
    fresh.setDotsPerMeterX(picture.dotsPerMeterX());
    fresh.setDotsPerMeterY(picture.dotsPerMeterY());
    picture = std::move(fresh);
}

}  // namespace platform
