#pragma once
// Copies between pictures. All of them are exact: a pixel is copied or left alone, never
// blended, so every colour (black above all, the colour key) arrives unchanged. Stretching
// takes, for destination offset k, source offset k x source length / destination length
// (integer division): rows and columns are dropped or repeated.
//
// Every operation clips to the destination and to the source picture: a destination pixel
// whose source lies outside the source picture is left as it was. An operation with nothing
// left after clipping succeeds without touching anything. Sizes that are not positive are
// refused (mirrored copies do not exist here). Drawing into a memory device context that still
// holds its first bitmap succeeds and leaves that bitmap black; the screen and a window without
// a picture cannot be drawn on. User-interface thread only.

#include "platform/drawing/gdi_types.h"
#include "platform/runtime/win_types.h"

// BLACKNESS only: fills the rectangle with black.
BOOL PatBlt(HDC hDC, int x, int y, int width, int height, DWORD rop);

// SRCCOPY only: copies width x height pixels from (xSrc, ySrc) of `hSrc` to (x, y) of `hDest`.
BOOL BitBlt(HDC hDest, int x, int y, int width, int height, HDC hSrc, int xSrc, int ySrc,
            DWORD rop);

// Stretches part of a 24-bit bottom-up picture (rows DibStride(width, 24) bytes apart, blue,
// green, red) onto the device context. As for every bottom-up picture, (xSrc, ySrc) is the
// lower-left corner of the source rectangle, counted from the picture's lower-left corner.
// DIB_RGB_COLORS and SRCCOPY only. Returns the source height on success, 0 on failure.
int StretchDIBits(HDC hDC, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bitmapInfo,
                  UINT usage, DWORD rop);

// Stretches the source rectangle onto the destination rectangle, leaving out every source
// pixel of exactly the colour `transparent`.
BOOL TransparentBlt(HDC hDest, int xDest, int yDest, int destWidth, int destHeight, HDC hSrc,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent);
