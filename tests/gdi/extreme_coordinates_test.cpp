// Coordinates at the ends of the int range, as a wild joint position could produce: clipping
// must neither overflow nor let anything land where it does not belong.
#include <gtest/gtest.h>

#include <climits>

#include "gdi_test_support.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::kUntouched;
using gdi_test::LabelledDib;
using gdi_test::Pixel;
using gdi_test::WindowDC;

// Each call puts its destination or its source wholly outside the 8 x 8 picture. INT_MIN + INT_MAX
// is -1, so such a rectangle ends just short of the window, while INT_MAX + INT_MAX does not fit
// in an int.
TEST(ExtremeCoordinates, BlitsFarOffTheWindowTouchNothing) {
    FakeWindow window(8, 8);
    WindowDC dc(window);
    const gdi_test::Dib dib = LabelledDib(4, 4);

    StretchDIBits(dc.Get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 4, 4, dib.Pixels(),
                  dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc.Get(), 0, 0, 8, 8, INT_MAX, INT_MAX, INT_MAX, INT_MAX, dib.Pixels(),
                  dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc.Get(), 0, 0, 8, 8, INT_MIN, INT_MIN, 4, 4, dib.Pixels(), dib.Info(),
                  DIB_RGB_COLORS, SRCCOPY);
    PatBlt(dc.Get(), INT_MAX, INT_MAX, INT_MAX, INT_MAX, BLACKNESS);
    // The rows do overlap the window here, so the horizontal clip alone has to reject it: INT_MIN
    // + 1000 is still far below 0.
    PatBlt(dc.Get(), INT_MIN, 0, 1000, 8, BLACKNESS);
    BitBlt(dc.Get(), 0, 0, 8, 8, dc.Get(), INT_MAX, INT_MIN, SRCCOPY);
    TransparentBlt(dc.Get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, dc.Get(), 0, 0, 8, 8,
                   RGB(0, 0, 0));

    // A call that draws nothing must not announce a change either. The pixels are compared as
    // well, since the counter alone would miss a silent write.
    EXPECT_EQ(window.Changes(), 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(window.At(x, y), kUntouched) << x << ", " << y;
        }
    }
}

TEST(ExtremeCoordinates, AHugeStretchStillMapsItsVisiblePart) {
    FakeWindow window(4, 1);
    WindowDC dc(window);
    const gdi_test::Dib dib = LabelledDib(2, 1);

    // Two source columns spread over INT_MAX destination columns: the window sees column 0.
    StretchDIBits(dc.Get(), 0, 0, INT_MAX, 1, 0, 0, 2, 1, dib.Pixels(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);

    // For x from 0 to 3, x * 2 / INT_MAX is 0, so all four pixels carry the first label. A '.'
    // would mean that clipping had lost the visible part.
    EXPECT_EQ(gdi_test::Labels(window.Surface(), 2), std::vector<std::string>{"aaaa"});
}

TEST(ExtremeCoordinates, OutlinesFromFarAwayStayUnblended) {
    FakeWindow window(50, 50);
    WindowDC dc(window);
    HPEN pen = CreatePen(PS_SOLID, 10, RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(dc.Get(), pen);

    // This line crosses the whole window at row 25, so both edge columns must be red below.
    MoveToEx(dc.Get(), -100000000, 25, nullptr);
    LineTo(dc.Get(), 100000000, 25);
    MoveToEx(dc.Get(), INT_MIN, INT_MIN, nullptr);
    // The two ends are further apart than an int can hold, so a plain int difference would
    // overflow.
    LineTo(dc.Get(), INT_MAX, INT_MAX);
    Arc(dc.Get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0);
    Arc(dc.Get(), -1000000, -1000000, 1000000, 1000000, 5, 7, INT_MIN, INT_MAX);

    EXPECT_EQ(window.At(0, 25), Pixel(255, 0, 0));
    EXPECT_EQ(window.At(49, 25), Pixel(255, 0, 0));
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            const uint32_t pixel = window.At(x, y);
            // A blended edge would give a third colour. Which pixels the diagonal covers is left
            // open.
            ASSERT_TRUE(pixel == kUntouched || pixel == Pixel(255, 0, 0)) << x << ", " << y;
        }
    }
    SelectObject(dc.Get(), previous);
    DeleteObject(pen);
}

}  // namespace
