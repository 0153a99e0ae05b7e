#pragma once
// How a window's front picture (window_pictures.h) reaches the screen when the window paints:
// through Qt's backing store, or, where the X server takes pictures from shared memory
// (display_memory.h) and the native window has their layout, on screen without the backing
// store: a picture whose pixels are shared with the server goes to it as it is, with one
// request and no copy; any other picture is copied into a display picture of the window's own
// first. Either way the whole rows copied are recorded in the window's shape while they are in
// the cache. User-interface thread only.

#include <QImage>
#include <QRect>
#include <QWindow>
#include <functional>

class QPainter;
class QRegion;

namespace platform {

class SurfaceShape;

// Copies the rows of `picture` under `region` (widget coordinates) straight into the pixels
// `painter` paints into, when those are a 32-bit picture (plain or premultiplied) reached by a
// plain offset: Qt's drawImage hands a copy of this size to its thread pool, and waking the pool
// costs the painting thread more than the copy. The whole rows copied are recorded in `shape`
// (when given) if it does not know them yet. Returns false, having copied nothing, when the
// painter's pixels are not such a picture.
bool CopyIntoPaintedPixels(QPainter& painter, const QImage& picture, const QRegion& region,
                           SurfaceShape* shape);

// Shows `box` (window coordinates) of `picture` (Format_RGB32; null for none) on screen in
// `window`, one for which WindowShowsDisplayPictures holds, black where there is no picture.
// A picture that is not a display picture is first copied into `staging`, the window's own
// display picture (made or remade here, once the server has read its last pixels), recording
// the whole rows copied in `shape` when given. `beforePut` runs before anything is sent: the
// window's shape goes to the server ahead of its pixels. Returns false, having shown nothing,
// when there is no shared memory for `staging`.
bool PresentOnScreen(WId window, const QRect& box, const QImage* picture, QImage& staging,
                     SurfaceShape* shape, const std::function<void()>& beforePut);

}  // namespace platform
