#pragma once
// What stands behind the drawing handles; for the layer's own sources only.
//
// Every object handed out is owned by one registry, so that a handle that was never issued, or
// was already deleted, is refused by every call instead of being followed. User-interface
// thread only.

#include <QImage>
#include <QRect>
#include <memory>
#include <utility>
#include <vector>

#include "platform/drawing/framework_dc.h"
#include "platform/drawing/gdi_handles.h"
#include "platform/drawing/gdi_types.h"
#include "platform/runtime/win_types.h"

namespace platform::gdi {

// The layer's only bitmap and only pen: FindBitmap and FindPen take an object of Kind::Bitmap or
// Kind::Pen for one of these.
struct BitmapObject final : PlatformBitmap {
    BitmapObject(QImage pixels, int reportedBitsPerPixel, bool isStock = false)
        : stock(isStock), image(std::move(pixels)), bitsPerPixel(reportedBitsPerPixel) {}

    // Owned by the layer for the whole run: DeleteObject leaves it alone and any number of device
    // contexts may hold it. Nothing is ever drawn into the stock bitmap.
    const bool stock;
    QImage image;      // QImage::Format_RGB32, alpha byte 0xFF
    int bitsPerPixel;  // what GetObjectW reports: a loaded file's depth, else the display's
    PlatformDeviceContext* selectedInto = nullptr;  // one device context at a time
    // Where the picture's pixels are not a transparent colour, for the copies that leave that
    // colour out (gdi_blit.cpp; found by the run finder of presentation/surface_shape.h); kept
    // with the picture's cacheKey, which changes whenever its pixels may have been written.
    struct OpaqueRuns {
        qint64 pictureKey = 0;
        uint32_t colour = 0;              // without the alpha byte
        bool bComplete = false;           // false: only seen once, the runs not found yet
        std::vector<uint32_t> rowStarts;  // per row, then one past the last run
        std::vector<std::pair<int32_t, int32_t>> runs;  // [first, end) columns
    };
    OpaqueRuns opaqueRuns;
    // The pixels a window showed before a BitBlt of this whole bitmap made it share the bitmap's
    // (the swap of presentation/window_pictures.h); null when there are none.
    QImage spare;
};

struct PenObject final : PlatformPen {
    PenObject(int penWidth, COLORREF penColor, bool isStock = false)
        : stock(isStock), width(penWidth), color(penColor) {}
    ~PenObject() override;

    const bool stock;  // as for bitmaps
    int width;
    COLORREF color;
    int selections = 0;  // device contexts that hold it
    // The framework's object for this handle, made on first request; it never owns the pen.
    std::unique_ptr<CPen> wrapper;
};

}  // namespace platform::gdi

struct PlatformDeviceContext {
    enum class Kind { Screen, Window, Memory };
    PlatformDeviceContext(Kind dcKind, HWND window, platform::gdi::BitmapObject* firstBitmap,
                          platform::gdi::PenObject* firstPen);
    ~PlatformDeviceContext();
    PlatformDeviceContext(const PlatformDeviceContext&) = delete;
    PlatformDeviceContext& operator=(const PlatformDeviceContext&) = delete;

    const Kind kind;
    const HWND hwnd;                      // Window only
    platform::gdi::BitmapObject* bitmap;  // Memory only, never null there
    platform::gdi::PenObject* pen;        // never null
    POINT position;                       // current position of MoveToEx / LineTo
    int stretchMode = BLACKONWHITE;
    // What text drawn through this device context looks like (gdi_text_colors.h).
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = 2;  // OPAQUE
    // The framework's object for this handle, made on first request.
    std::unique_ptr<CDC> wrapper;
};

namespace platform::gdi {

// The registry takes ownership and returns the handle.
BitmapObject* Adopt(std::unique_ptr<BitmapObject> bitmap);
PenObject* Adopt(std::unique_ptr<PenObject> pen);
PlatformDeviceContext* Adopt(std::unique_ptr<PlatformDeviceContext> dc);

// The live object behind a handle, or null. Handles are only compared, never followed, until
// they are found.
PlatformGdiObject* FindObject(HGDIOBJ handle);
BitmapObject* FindBitmap(HGDIOBJ handle);
PenObject* FindPen(HGDIOBJ handle);
PlatformDeviceContext* FindDeviceContext(HDC handle);

// Frees a live, non-stock object or device context.
void Destroy(PlatformGdiObject* object);
void Destroy(PlatformDeviceContext* dc);

// The first bitmap of every memory device context (1x1, black, 1 bit per pixel, never written)
// and the first pen of every device context (black, 1 pixel).
BitmapObject* StockBitmap();
PenObject* StockPen();

// Live objects and device contexts, the stock ones not counted: what the tests' accounting
// reads (platform/testing/gdi_accounting.h).
int CountObjects();
int CountDeviceContexts();

// The pixels drawing goes into: the window's registered picture or the selected bitmap. Null
// for the screen, for a window whose picture is gone or is not Format_RGB32, and for the
// stock bitmap. Waits, as BeforeWriting (presentation/window_pictures.h) does, for the server's
// reads of pixels no other picture shares: the caller writes them in place.
QImage* DrawingTarget(PlatformDeviceContext& dc);
// DrawingTarget without the wait, for a call that may replace the target's pixels instead of
// writing them (a BitBlt of a whole bitmap onto a window); it calls BeforeWriting once it is to
// write them after all.
QImage* TargetPixels(PlatformDeviceContext& dc);
// The pixels a blit reads: as DrawingTarget, plus the stock bitmap.
const QImage* ReadingSource(PlatformDeviceContext& dc);
// The result of a drawing call on a device context without a DrawingTarget: a memory device
// context holding the stock bitmap takes the drawing and stays black; the screen and a window
// without a picture cannot be drawn on.
inline BOOL ResultWithoutTarget(const PlatformDeviceContext& dc) {
    return dc.kind == PlatformDeviceContext::Kind::Memory ? TRUE : FALSE;
}
// Called by an operation on `target`, dc's DrawingTarget, that is about to write the pixels of
// `written` (in the target's coordinates): ReplaceSharedPixels of presentation/window_pictures.h,
// with the bitmap's spare when `target` is a bitmap's picture.
void ReplaceSharedPixels(PlatformDeviceContext& dc, QImage& target, const QRect& written);
// Tells the window that its picture changed (nothing for other device contexts).
void NoteDrawn(const PlatformDeviceContext& dc);

// Pixel value of an opaque colour in a Format_RGB32 picture.
constexpr uint32_t OpaquePixel(BYTE red, BYTE green, BYTE blue) {
    return 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
           blue;
}
constexpr uint32_t OpaquePixel(COLORREF color) {
    return OpaquePixel(GetRValue(color), GetGValue(color), GetBValue(color));
}

}  // namespace platform::gdi
