#pragma once
// The framework's small value types: the text type, and points and rectangles with helpers.

#include <string>

#include "platform/runtime/win_types.h"

// Texts are UTF-16 strings; a resource or window text that does not exist is an empty one.
using CString = std::u16string;

struct CPoint : POINT {
    constexpr CPoint() = default;
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
};

struct CRect : RECT {
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
};
