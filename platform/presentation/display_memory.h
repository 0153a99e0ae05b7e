#pragma once
// Pictures whose pixels the X server reads straight from memory this process shares with it
// (the MIT-SHM extension), so that a window shows a picture with one request and without a copy
// of its pixels; used for the pictures that take turns in a window (the window's own picture,
// the bitmaps that are copied whole onto it). Only on Qt's xcb platform, with a server that has
// MIT-SHM, 24-bit true colour in 32-bit pixels of the host's byte order, and Qt's own MIT-SHM
// not turned off (QT_XCB_NO_MITSHM); anywhere else every picture is a plain QImage.
//
// Who owns a picture's pixels when, and when the server's reads are awaited, is told in
// window_pictures.h.
//
// User-interface thread only (the pictures' last copies included: their memory is given back
// to the server as they go).

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWindow>

namespace platform {

// A Format_RGB32 picture of `size`, its pixels not set, shared with the X server where it takes
// pictures from shared memory, else (and when the memory cannot be had) QImage(size,
// Format_RGB32). Null when there is no memory for it.
QImage NewDisplayPicture(const QSize& size);

// Whether `picture`'s pixels are shared with the X server.
bool IsDisplayPicture(const QImage& picture);

// Before pixels of `picture` are written in place: when they are shared with the X server and
// were shown by a request it may not have handled yet, waits until it has (at once when the
// connection is broken). Nothing for any other picture.
void AwaitDisplayReads(const QImage& picture);

// Whether the native window `window` can show display pictures: the display takes them, and
// the window has 24 bits of depth in a true-colour visual with the pictures' layout (a window
// with an alpha channel, 32 bits deep, does not). Asks the server.
bool WindowShowsDisplayPictures(WId window);

// Shows `box` of `picture` (in its coordinates; clipped to it) at the same place in `window`
// (one for which WindowShowsDisplayPictures holds), with one request from the shared memory.
// Returns false, having sent nothing, when `picture` is not a display picture.
bool PutDisplayPicture(WId window, const QImage& picture, const QRect& box);

// Fills `box` of `window` with black. Nothing where display pictures are not taken.
void FillDisplayWindow(WId window, const QRect& box);

// The display pictures whose memory is still held (a picture's copies share it).
int LiveDisplayPictures();
// Whether `picture` is a display picture shown by a put that AwaitDisplayReads has not waited
// for yet.
bool DisplayReadsPending(const QImage& picture);

}  // namespace platform
