#pragma once
// The drawing objects behind HGDIOBJ, HBITMAP and HPEN as far as the program sees them: bitmaps
// and pens are both GDI objects, so either converts to HGDIOBJ. Only the layer makes them; what
// they hold is its own business.

#include "platform/runtime/win_types.h"

struct PlatformGdiObject {
    virtual ~PlatformGdiObject() = default;
    PlatformGdiObject(const PlatformGdiObject&) = delete;
    PlatformGdiObject& operator=(const PlatformGdiObject&) = delete;

protected:
    PlatformGdiObject() = default;
};

struct PlatformBitmap : PlatformGdiObject {
protected:
    PlatformBitmap() = default;
};

struct PlatformPen : PlatformGdiObject {
protected:
    PlatformPen() = default;
};
