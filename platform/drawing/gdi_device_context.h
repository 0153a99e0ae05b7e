#pragma once
// Device contexts: where drawing goes.
//
// - GetDC(hwnd) draws into the picture the window registered (presentation/window_pictures.h)
//   and tells the window after every operation that wrote into it; GetDC(nullptr) is the screen's,
//   good for GetDeviceCaps only. Both are given back with ReleaseDC.
// - CreateCompatibleDC makes a memory device context; it starts with the layer's 1x1 black
//   bitmap selected, which stays black whatever is drawn into it. DeleteDC ends it; the
//   bitmap and pen selected at that moment are not deleted with it.
//
// A handle that is null, was never issued or was already given back is refused: the call fails
// with its failure result and touches nothing. User-interface thread only.

#include "platform/drawing/gdi_handles.h"
#include "platform/drawing/gdi_types.h"
#include "platform/runtime/win_types.h"

// Null when the window has no registered picture.
HDC GetDC(HWND hWnd);
// 1 when `hDC` came from GetDC(hWnd) and is now released, 0 otherwise.
int ReleaseDC(HWND hWnd, HDC hDC);

// `hDC` may be null (compatible with the screen) or any live device context. Null on failure.
HDC CreateCompatibleDC(HDC hDC);
// Memory device contexts only.
BOOL DeleteDC(HDC hDC);

// HORZRES and VERTRES: the primary screen's size in pixels, whatever the device context; 0 for
// other indices and when there is no screen.
int GetDeviceCaps(HDC hDC, int index);

// Selects a bitmap (memory device contexts only) or a pen and returns the previously selected
// object of the same kind, or null on failure. A bitmap can be selected into one device
// context at a time.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject);

// Returns the previous mode, or 0 for an unknown mode (which is not taken).
int SetStretchBltMode(HDC hDC, int mode);
