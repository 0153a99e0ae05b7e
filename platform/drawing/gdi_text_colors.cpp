/*
 * Keeps the text and background settings of device contexts, turns the application's palette into
 * system colours and brushes, and fills rectangles. The setters swap a value in the device context
 * and return the old one. A brush handle is the address of a static brush, so FindBrush recognises
 * it by comparing addresses, and both FillRect and BrushColor go through it. FillRect then draws
 * into the device context's target and reports the change.
 */
#include "platform/drawing/gdi_text_colors.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/drawing/gdi_font_internal.h"
#include "platform/drawing/gdi_internal.h"

namespace {

// For a hollow brush the colour is just a filler, so `hollow` has to be tested before `color` is
// used.
struct BrushObject final : PlatformBrush {
    explicit BrushObject(bool paints, COLORREF brushColor = 0)
        : hollow(!paints), color(brushColor) {}
    const bool hollow;
    const COLORREF color;
};

BrushObject& HollowBrush() {
    static BrushObject brush(false);
    return brush;
}

COLORREF FromQColor(const QColor& color) {
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
               static_cast<BYTE>(color.blue()));
}

bool KnownSysColor(int nIndex) {
    return nIndex == COLOR_WINDOW || nIndex == COLOR_WINDOWTEXT || nIndex == COLOR_BTNFACE;
}

// One brush per system colour, made on first request; the colour is the palette's at that time.
BrushObject* SysColorBrush(int nIndex) {
    // Indexed directly by the system colour number, so slots between the known ones stay empty.
    // The check below must come first, as it also keeps negative and too large indexes out of the
    // array.
    static std::unique_ptr<BrushObject> brushes[COLOR_BTNFACE + 1];
    if (!KnownSysColor(nIndex)) {
        return nullptr;
    }
    if (!brushes[nIndex]) {
        brushes[nIndex] = std::make_unique<BrushObject>(true, GetSysColor(nIndex));
    }
    return brushes[nIndex].get();
}

const BrushObject* FindBrush(HBRUSH handle) {
    if (handle == &HollowBrush()) {
        return &HollowBrush();
    }
    // Comparing makes any system brush that does not exist yet, which also fixes its colour from
    // the current palette. A null handle matches none of them, since known indexes give a real
    // brush.
    for (int index : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE}) {
        if (handle == SysColorBrush(index)) {
            return SysColorBrush(index);
        }
    }
    return nullptr;
}

}  // namespace

COLORREF SetTextColor(HDC hDC, COLORREF color) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(dc->textColor, color);
}

COLORREF GetTextColor(HDC hDC) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    return dc != nullptr ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hDC, COLORREF color) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(dc->bkColor, color);
}

COLORREF GetBkColor(HDC hDC) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    return dc != nullptr ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hDC, int mode) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    // An unknown mode is refused before the exchange, so the stored mode stays as it was.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(dc->bkMode, mode);
}

int GetBkMode(HDC hDC) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    return dc != nullptr ? dc->bkMode : 0;
}

COLORREF GetSysColor(int nIndex) {
    // QApplication::palette needs a running application; without one a default QPalette supplies
    // the colours.
    const QPalette palette =
        QApplication::instance() != nullptr ? QApplication::palette() : QPalette();
    switch (nIndex) {
        case COLOR_WINDOW:
            return FromQColor(palette.color(QPalette::Base));
        case COLOR_WINDOWTEXT:
            return FromQColor(palette.color(QPalette::WindowText));
        case COLOR_BTNFACE:
            return FromQColor(palette.color(QPalette::Window));
        default:
            // This is also the value of black, so a caller cannot tell an unknown index from a
            // black element by the result.
            return 0;
    }
}

HBRUSH GetSysColorBrush(int nIndex) {
    return SysColorBrush(nIndex);
}

HGDIOBJ GetStockObject(int i) {
    switch (i) {
        case NULL_BRUSH:
            return &HollowBrush();
        case DEFAULT_GUI_FONT:
        case ANSI_VAR_FONT:
            // The font is the application's at the time of the call, so a later call may describe
            // a different one.
            return QApplication::instance() != nullptr
                       ? platform::LayerFontFor(QApplication::font())
                       : nullptr;
        default:
            return nullptr;
    }
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    PlatformDeviceContext* dc = platform::gdi::FindDeviceContext(hDC);
    const BrushObject* brush = FindBrush(hbr);
    if (dc == nullptr || brush == nullptr || lprc == nullptr) {
        return FALSE;
    }
    QImage* target = platform::gdi::DrawingTarget(*dc);
    if (target == nullptr) {
        return platform::gdi::ResultWithoutTarget(*dc);
    }
    // Tested after the target, so a hollow brush gets the same answer as any other on a device
    // context without pixels. Nothing was drawn, so NoteDrawn is skipped.
    if (brush->hollow) {
        return TRUE;
    }
    // Clips to the image, right and bottom exclusive: on a target 20 wide, a rectangle from -10 to
    // 30 fills columns 0 to 19. If bottom is not below top, the loop does not run.
    const int left = std::max<LONG>(lprc->left, 0);
    const int top = std::max<LONG>(lprc->top, 0);
    const int right = std::min<LONG>(lprc->right, target->width());
    const int bottom = std::min<LONG>(lprc->bottom, target->height());
    const uint32_t pixel = platform::gdi::OpaquePixel(brush->color);
    for (int y = top; y < bottom; ++y) {
        // scanLine detaches the image, so pixels shared with another QImage are copied before the
        // first row is changed.
        auto* row = reinterpret_cast<uint32_t*>(target->scanLine(y));
        // The max turns a reversed range into an empty one: with left 15 and right 5 the fill runs
        // from 15 to 15 and writes nothing, where std::fill would otherwise run past its end.
        std::fill(row + left, row + std::max(left, right), pixel);
    }
    platform::gdi::NoteDrawn(*dc);
    return TRUE;
}

namespace platform {

bool BrushColor(HBRUSH brush, COLORREF* color) {
    const BrushObject* found = FindBrush(brush);
    // On false `color` is left untouched, so the caller must check the result before using it.
    if (found == nullptr || found->hollow) {
        return false;
    }
    *color = found->color;
    return true;
}

}  // namespace platform
