#pragma once
// Bitmaps and pens: making, describing and deleting them.
//
// Bitmaps are true-colour pixel buffers whatever depth they report. Objects live until
// DeleteObject; one still selected into a device context is not deleted. The layer's own
// objects (a memory device context's first bitmap, a device context's first pen) can be given
// to DeleteObject and stay. User-interface thread only.

#include "platform/drawing/gdi_handles.h"
#include "platform/drawing/gdi_types.h"
#include "platform/runtime/win_types.h"

// A black width x height bitmap; null when `hDC` is not a live device context, a size is not
// positive or the memory cannot be had. It reports 32 bits per pixel, the display's depth.
HBITMAP CreateCompatibleBitmap(HDC hDC, int width, int height);

// PS_SOLID only; a width below 1 draws 1 pixel wide. Null for other styles.
HPEN CreatePen(int style, int width, COLORREF color);

// FALSE for a handle that is not a live object or is still selected into a device context.
BOOL DeleteObject(HGDIOBJ hObject);

// For bitmaps: fills a BITMAP record and returns its size; with a null `buffer` returns the
// size needed. 0 for other objects, unknown handles and buffers smaller than the record.
int GetObjectW(HGDIOBJ hObject, int bufferSize, void* buffer);
