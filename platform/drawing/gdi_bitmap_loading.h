#pragma once
// Bitmaps loaded from the program's embedded pictures and from BMP files on disk. The loaded
// bitmap reports the file's own bits per pixel through GetObjectW and is drawn as true colour.
// User-interface thread only.

#include "platform/runtime/win_types.h"

// The embedded picture of the bitmap resource named by MAKEINTRESOURCEW(id); null when there is
// none. Resources named by a string do not exist here. Every module handle (and null) means the
// program itself.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

// The longest side a bitmap file may announce; a larger one is refused unread.
inline constexpr int kMaxBitmapSide = 8192;

// Loads the BMP file at `path` at its natural size: `hInstance` null, `type` IMAGE_BITMAP,
// `cx` and `cy` 0 and LR_LOADFROMFILE set in `flags`; other arguments give null. Null too when
// the file cannot be read or is not a bitmap. Only a regular file is read (a FIFO or a device
// gives null at once, without waiting), and its header first: a picture wider or higher than
// kMaxBitmapSide, or whose pixels would lie past the file's end, gives null before any pixel
// is read. No more of the file is read than its picture needs.
HBITMAP LoadImageW(HINSTANCE hInstance, LPCWSTR path, UINT type, int cx, int cy, UINT flags);
