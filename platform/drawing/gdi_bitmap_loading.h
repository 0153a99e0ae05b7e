#pragma once
// Bitmaps loaded from the program's embedded pictures and from BMP files on disk. The loaded
// bitmap reports the file's own bits per pixel through GetObjectW and is drawn as true colour.
// User-interface thread only.

#include "platform/runtime/win_types.h"

// The embedded picture of the bitmap resource named by MAKEINTRESOURCEW(id); null when there is
// none. Resources named by a string do not exist here. Every module handle (and null) means the
// program itself.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

// Loads the BMP file at `path` at its natural size: `hInstance` null, `type` IMAGE_BITMAP,
// `cx` and `cy` 0 and LR_LOADFROMFILE set in `flags`; other arguments give null. Null too when
// the file cannot be read or is not a bitmap.
HBITMAP LoadImageW(HINSTANCE hInstance, LPCWSTR path, UINT type, int cx, int cy, UINT flags);
