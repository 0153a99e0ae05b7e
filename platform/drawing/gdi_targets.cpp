// The pictures behind device contexts; who owns their pixels when is told in
// presentation/window_pictures.h.

#include "platform/drawing/gdi_internal.h"
#include "platform/presentation/window_pictures.h"

namespace platform::gdi {

QImage* TargetPixels(PlatformDeviceContext& dc) {
    switch (dc.kind) {
        case PlatformDeviceContext::Kind::Screen:
            return nullptr;
        case PlatformDeviceContext::Kind::Window: {
            QImage* surface = WindowSurface(dc.hwnd);
            return surface != nullptr && surface->format() == QImage::Format_RGB32 ? surface
                                                                                   : nullptr;
        }
        case PlatformDeviceContext::Kind::Memory:
            return dc.bitmap->stock ? nullptr : &dc.bitmap->image;
    }
    return nullptr;
}

QImage* DrawingTarget(PlatformDeviceContext& dc) {
    QImage* target = TargetPixels(dc);
    if (target != nullptr) {
        BeforeWriting(*target);
    }
    return target;
}

const QImage* ReadingSource(PlatformDeviceContext& dc) {
    if (dc.kind == PlatformDeviceContext::Kind::Memory) {
        return &dc.bitmap->image;
    }
    return TargetPixels(dc);
}

void ReplaceSharedPixels(PlatformDeviceContext& dc, QImage& target, const QRect& written) {
    // Only a bitmap's own picture has a spare.
    QImage* spare = dc.kind == PlatformDeviceContext::Kind::Memory && &target == &dc.bitmap->image
                        ? &dc.bitmap->spare
                        : nullptr;
    platform::ReplaceSharedPixels(target, spare, written);
}

void NoteDrawn(const PlatformDeviceContext& dc) {
    if (dc.kind == PlatformDeviceContext::Kind::Window) {
        WindowSurfaceChanged(dc.hwnd);
    }
}

}  // namespace platform::gdi
