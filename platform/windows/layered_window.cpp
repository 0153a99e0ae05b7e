/*
 * Records the attributes in the window's record and passes the opacity on to its widget, if there
 * is one.
 */
#include "platform/windows/layered_window.h"

#include "platform/windows/window_geometry.h"
#include "platform/windows/window_records.h"

namespace platform {

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr || (record->exStyle & WS_EX_LAYERED) == 0) {
        return FALSE;
    }
    // The whole struct is replaced below, so the count is carried over: a first call stores 1, the
    // next 2.
    const int applied = record->layered ? record->layered->nApplied : 0;
    record->layered = LayeredAttributes{crKey, bAlpha, dwFlags, applied + 1};
    if (record->widget) {
        // Blending needs a compositing window manager; without one the window stays opaque.
        record->widget->setWindowOpacity((dwFlags & LWA_ALPHA) ? bAlpha / 255.0 : 1.0);
    }
    SurfaceChanged(hwnd);
    return TRUE;
}

}  // namespace platform
