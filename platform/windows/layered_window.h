#pragma once
// The windowing library's layered-window attribute operation, as GetProcAddress hands it out.

#include "platform/runtime/win_types.h"

namespace platform {

// What SetLayeredWindowAttributes last applied to a window, and how often it was applied.
struct LayeredAttributes {
    COLORREF crKey = 0;
    BYTE bAlpha = 0;
    DWORD dwFlags = 0;
    int nApplied = 0;
};

// Colour key (black: those pixels are not shown and let input through) and constant alpha
// (the window's opacity) of a WS_EX_LAYERED window. FALSE for any other window.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);

}  // namespace platform
