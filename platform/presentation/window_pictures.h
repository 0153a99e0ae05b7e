#pragma once
// A window's pictures and their hand-off to the X server, as one unit: the picture a window
// shows, the bitmaps drawn for it, who owns which pixels when, and how they reach the screen.
//
// Ownership of the pixels
// -----------------------
// The front picture is the window's own (registered here when the window is made): what its
// device context draws into and what the window paints. A back picture is a bitmap of the
// window's size that the program draws the next frame into (CreateCompatibleBitmap gives such a
// bitmap display memory, display_memory.h) and then copies whole onto the window with BitBlt.
//
// That copy is a swap (SwapIn), not a copy of the pixels: the front picture takes the back
// picture's pixels themselves (QImage's shared pixels), and the pixels the front picture held
// become the bitmap's spare. While the two share pixels, every write into either goes through
// QImage's detaching accessors, so it copies the pixels first and never shows in the other.
// The bitmap's next write of all its pixels (the next frame) does not copy them: it takes its
// spare back instead (ReplaceSharedPixels), so the two sets of pixels take turns, one shown
// while the other is drawn.
//
// When the server's reads are awaited
// -----------------------------------
// The X server reads a display picture's pixels while it handles the request that shows them,
// after the call that sent it has returned. Pixels that were shown are not written again until
// the server is done with them (AwaitDisplayReads, one round trip): before a write in place of
// pixels no other picture holds (BeforeWriting), when a bitmap takes its spare back, and before
// the window copies a picture of other memory into its own display picture to show it. Pixels
// still shared are never written in place, so they need no wait: the write copies them, or
// ReplaceSharedPixels gives the writer others.
//
// The window's shape (black is the colour key of the overlay) follows the front picture row by
// row (surface_shape.h): every write tells the window, which repaints and refreshes its shape.
//
// User-interface thread only.

#include <QImage>
#include <QRect>
#include <functional>

#include "platform/runtime/win_types.h"

namespace platform {

class SurfaceShape;

// `surface` (QImage::Format_RGB32, the window's client size) stays owned by the window;
// `changed` is called after each drawing operation that wrote into it.
void RegisterWindowSurface(HWND hwnd, QImage* surface, std::function<void()> changed);
// Gives `surface`, owned by the window, new black pixels of `clientSize` (at least 1x1), shared
// with the server where it takes display pictures, and registers it as above. The same object
// stays registered: whoever holds it keeps a valid pointer.
void MakeWindowSurface(HWND hwnd, QImage& surface, const QSize& clientSize,
                       std::function<void()> changed);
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

// Before pixels of `picture` are written in place: waits for the server's reads when no other
// picture holds them (shared ones are replaced or copied by the write instead).
void BeforeWriting(const QImage& picture);

// The swap: `front` takes the pixels of `back` when the two are Format_RGB32 pictures of the
// same size, row length and pixel ratio, and the pixels `front` held become `spare` when no one
// else holds them (the window already showed them otherwise). Returns false, having done
// nothing, for pictures that cannot take turns.
bool SwapIn(QImage& front, const QImage& back, QImage& spare);

// Called before a write of `written` (in `picture`'s coordinates) into `picture`: when that is
// every pixel and the pixels are shared with another picture, `picture` takes others of the
// same size instead of having the write's detach copy them: `spare` (may be null) when it
// suits, once the server has read it, else new ones, shared with the server when the former
// were. A `spare` that does not suit is dropped. Nothing when the write leaves pixels out or
// the pixels are not shared.
void ReplaceSharedPixels(QImage& picture, QImage* spare, const QRect& written);

}  // namespace platform
