#include "platform/drawing/gdi_objects.h"

#include <algorithm>

#include "platform/drawing/gdi_internal.h"
#include "platform/presentation/display_memory.h"
#include "platform/presentation/window_pictures.h"

namespace {

// The depth a compatible bitmap reports: the display's true colour.
constexpr int kDisplayBitsPerPixel = 32;

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC hDC, int width, int height) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // A bitmap of a window's size, for that window, is its back picture, copied whole onto it
    // frame after frame: its pixels are shown from where they are (window_pictures.h).
    const QImage* surface = dc->kind == PlatformDeviceContext::Kind::Window
                                ? platform::WindowSurface(dc->hwnd)
                                : nullptr;
    QImage image = surface != nullptr && surface->size() == QSize(width, height)
                       ? platform::NewDisplayPicture(QSize(width, height))
                       : QImage(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return nullptr;
    }
    // A QImage made from a size starts with uninitialised pixels, so this fill is what makes the
    // bitmap begin black and opaque.
    image.fill(platform::gdi::OpaquePixel(0, 0, 0));
    return platform::gdi::Adopt(
        std::make_unique<platform::gdi::BitmapObject>(std::move(image), kDisplayBitsPerPixel));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID) {
        return nullptr;
    }
    // The byte above blue selects palette entries on paletted displays; this layer has none.
    return platform::gdi::Adopt(
        std::make_unique<platform::gdi::PenObject>(std::max(width, 1), color & 0x00FFFFFFu));
}

BOOL DeleteObject(HGDIOBJ hObject) {
    if (platform::gdi::BitmapObject* bitmap = platform::gdi::FindBitmap(hObject)) {
        if (bitmap->stock) {
            return TRUE;
        }
        // The device context still points at this bitmap and its destructor writes to it, so
        // freeing it now would leave a dangling pointer.
        if (bitmap->selectedInto != nullptr) {
            return FALSE;
        }
        platform::gdi::Destroy(bitmap);
        return TRUE;
    }
    if (platform::gdi::PenObject* pen = platform::gdi::FindPen(hObject)) {
        if (pen->stock) {
            return TRUE;
        }
        // One pen can be in several device contexts at once, hence a count where a bitmap has a
        // single back pointer.
        if (pen->selections > 0) {
            return FALSE;
        }
        platform::gdi::Destroy(pen);
        return TRUE;
    }
    return FALSE;
}

int GetObjectW(HGDIOBJ hObject, int bufferSize, void* buffer) {
    const platform::gdi::BitmapObject* bitmap = platform::gdi::FindBitmap(hObject);
    if (bitmap == nullptr) {
        return 0;
    }
    constexpr int kRecordSize = static_cast<int>(sizeof(BITMAP));
    if (buffer == nullptr) {
        return kRecordSize;
    }
    if (bufferSize < kRecordSize) {
        return 0;
    }
    BITMAP record;
    record.bmType = 0;
    record.bmWidth = bitmap->image.width();
    record.bmHeight = bitmap->image.height();
    // Rows round up to whole 16-bit words: 5 pixels at 32 bits give (160 + 15) / 16 = 10 words, 20
    // bytes; 3 pixels at 1 bit give 1 word, 2 bytes.
    record.bmWidthBytes = ((record.bmWidth * bitmap->bitsPerPixel + 15) / 16) * 2;
    record.bmPlanes = 1;
    record.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
    record.bmBits = nullptr;
    *static_cast<BITMAP*>(buffer) = record;
    return kRecordSize;
}
