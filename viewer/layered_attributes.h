#pragma once
// The system's layered-window attribute operation, looked up when the overlay window is made.

#include "platform/framework.h"

using PFN_SET_LAYERED_WINDOW_ATTRIBUTES = BOOL (*)(HWND hWnd, COLORREF crKey, BYTE bAlpha,
                                                   DWORD dwFlags);

// Set by CKinectObj::CreateOverlayWindow; null before.
extern PFN_SET_LAYERED_WINDOW_ATTRIBUTES g_pfnSetLayeredWindowAttributes;

// Applies the colour key and alpha to `hWnd` (LWA_COLORKEY | LWA_ALPHA) through
// g_pfnSetLayeredWindowAttributes. FALSE, and nothing applied, while the operation was never
// found.
BOOL ApplyLayeredAttributes(HWND hWnd, COLORREF crColorKey, int nAlpha);
