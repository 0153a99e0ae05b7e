#include "platform/drawing/gdi_device_context.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/drawing/gdi_internal.h"
#include "platform/presentation/window_pictures.h"

using platform::gdi::FindDeviceContext;

namespace {

HDC NewDeviceContext(PlatformDeviceContext::Kind kind, HWND hwnd,
                     platform::gdi::BitmapObject* bitmap) {
    return platform::gdi::Adopt(
        std::make_unique<PlatformDeviceContext>(kind, hwnd, bitmap, platform::gdi::StockPen()));
}

}  // namespace

HDC GetDC(HWND hWnd) {
    if (hWnd == nullptr) {
        return NewDeviceContext(PlatformDeviceContext::Kind::Screen, nullptr, nullptr);
    }
    if (platform::WindowSurface(hWnd) == nullptr) {
        return nullptr;
    }
    return NewDeviceContext(PlatformDeviceContext::Kind::Window, hWnd, nullptr);
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    // Memory contexts carry a null window just as screen ones do, so without the kind test
    // ReleaseDC(nullptr, ...) would end them too.
    if (dc == nullptr || dc->kind == PlatformDeviceContext::Kind::Memory || dc->hwnd != hWnd) {
        return 0;
    }
    platform::gdi::Destroy(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC hDC) {
    if (hDC != nullptr && FindDeviceContext(hDC) == nullptr) {
        return nullptr;
    }
    return NewDeviceContext(PlatformDeviceContext::Kind::Memory, nullptr,
                            platform::gdi::StockBitmap());
}

BOOL DeleteDC(HDC hDC) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    if (dc == nullptr || dc->kind != PlatformDeviceContext::Kind::Memory) {
        return FALSE;
    }
    platform::gdi::Destroy(dc);
    return TRUE;
}

int GetDeviceCaps(HDC hDC, int index) {
    if (FindDeviceContext(hDC) == nullptr || (index != HORZRES && index != VERTRES)) {
        return 0;
    }
    // Without an application, or with a QCoreApplication that has no GUI, the cast gives null and
    // the screen is not asked for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    // Device-independent pixels: the unit in which the window code places windows.
    const QSize size = screen->geometry().size();
    return index == HORZRES ? size.width() : size.height();
}

HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    if (dc == nullptr) {
        return nullptr;
    }
    if (platform::gdi::PenObject* pen = platform::gdi::FindPen(hObject)) {
        platform::gdi::PenObject* previous = dc->pen;
        // Lowering before raising leaves the count right when the pen is already selected: 1 goes
        // to 0 and back to 1.
        --previous->selections;
        ++pen->selections;
        dc->pen = pen;
        return previous;
    }
    platform::gdi::BitmapObject* bitmap = platform::gdi::FindBitmap(hObject);
    if (bitmap == nullptr || dc->kind != PlatformDeviceContext::Kind::Memory) {
        return nullptr;
    }
    if (!bitmap->stock && bitmap->selectedInto != nullptr && bitmap->selectedInto != dc) {
        return nullptr;
    }
    platform::gdi::BitmapObject* previous = dc->bitmap;
    // The old link is cleared before the new one is set; reversed, selecting the same bitmap again
    // would leave selectedInto null while the context still holds it.
    if (!previous->stock) {
        previous->selectedInto = nullptr;
    }
    if (!bitmap->stock) {
        bitmap->selectedInto = dc;
    }
    dc->bitmap = bitmap;
    return previous;
}

int SetStretchBltMode(HDC hDC, int mode) {
    PlatformDeviceContext* dc = FindDeviceContext(hDC);
    if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) {
        return 0;
    }
    const int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}
