#pragma once
// The drawing objects behind HGDIOBJ, HBITMAP and HPEN as far as the program sees them: bitmaps
// and pens are both GDI objects, so either converts to HGDIOBJ. Only the layer makes them; what
// they hold is its own business.

#include "platform/runtime/win_types.h"

struct PlatformGdiObject {
    // What the object was made as, fixed at construction: a handle of the wrong kind is told
    // apart by one comparison.
    enum class Kind : unsigned char { Other, Bitmap, Pen };

    virtual ~PlatformGdiObject() = default;
    PlatformGdiObject(const PlatformGdiObject&) = delete;
    PlatformGdiObject& operator=(const PlatformGdiObject&) = delete;

    Kind ObjectKind() const { return m_kind; }

protected:
    PlatformGdiObject() = default;
    explicit PlatformGdiObject(Kind kind) : m_kind(kind) {}

private:
    const Kind m_kind = Kind::Other;
};

struct PlatformBitmap : PlatformGdiObject {
protected:
    PlatformBitmap() : PlatformGdiObject(Kind::Bitmap) {}
};

struct PlatformPen : PlatformGdiObject {
protected:
    PlatformPen() : PlatformGdiObject(Kind::Pen) {}
};
