#pragma once
// Where the layer's window code and its drawing code meet: a window's device context draws into
// the picture the window shows. The window code registers each window's picture when the window
// is created and withdraws it when the window goes; the drawing code looks it up for GetDC and
// tells the window after every change, so the window repaints and refreshes its shape (black is
// the colour key of a layered window).
//
// User-interface thread only.

#include <functional>

#include "platform/runtime/win_types.h"

class QImage;

namespace platform {

class SurfaceShape;

// `surface` (QImage::Format_RGB32, the window's client size) stays owned by the window;
// `changed` is called after each drawing operation that wrote into it.
void RegisterWindowSurface(HWND hwnd, QImage* surface, std::function<void()> changed);
void UnregisterWindowSurface(HWND hwnd);

// The registered picture of a window, or null when `hwnd` has none.
QImage* WindowSurface(HWND hwnd);
// Its black pixels row by row (surface_shape.h), made with the registration; null when `hwnd`
// has no picture.
SurfaceShape* WindowSurfaceShape(HWND hwnd);
// Any pixel may have changed: the shape reads the whole picture again.
void WindowSurfaceChanged(HWND hwnd);
// The operation that changed the picture has told its shape which rows it wrote.
void WindowSurfaceChangedWithShape(HWND hwnd);

}  // namespace platform
