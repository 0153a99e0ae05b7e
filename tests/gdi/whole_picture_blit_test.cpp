// A window that takes the whole of a bitmap by BitBlt shares its pixels until either picture is
// written: every write into one of them must leave the other exactly as it was, and the window's
// shape must follow the pixels it shows. Each case is checked against twins that never shared
// anything: a bitmap and a window that got the same pixels and the same writes.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "gdi_test_support.h"
#include "platform/presentation/surface_shape.h"
#include "tests/support/cpu_tiers.h"

namespace {

using gdi_test::Dib;
using gdi_test::FakeWindow;
using gdi_test::FillLabelled;
using gdi_test::LabelledDib;
using gdi_test::MemorySurface;
using gdi_test::Pixel;
using gdi_test::WindowDC;

constexpr int kWidth = 70;  // more than a word of the shape's black bits
constexpr int kHeight = 5;

// A picture of black runs and colours, different for each seed.
Dib ScribbledDib(unsigned seed) {
    std::mt19937 random(seed);
    Dib dib(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            dib.Set(x, y, random() % 3 == 0 ? Pixel(0, 0, 0) : Pixel(int(random() % 256), 9, 1));
        }
    }
    return dib;
}

void StretchWhole(HDC dc, const Dib& dib) {
    StretchDIBits(dc, 0, 0, dib.Width(), dib.Height(), 0, 0, dib.Width(), dib.Height(),
                  dib.Pixels(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
}

// The pixels of a memory device context's bitmap, read through a copy onto a wider window.
QImage BitmapPixels(HDC memory) {
    FakeWindow reader(kWidth + 1, kHeight);
    WindowDC dc(reader);
    BitBlt(dc.Get(), 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    return reader.Surface().copy(0, 0, kWidth, kHeight);
}

// The window's shown pixels as its shape has them.
std::vector<QRect> ShapeRuns(FakeWindow& window) {
    platform::SurfaceShape* shape = platform::WindowSurfaceShape(window.Handle());
    std::vector<QRect> runs;
    if (!shape->Update(window.Surface(), runs)) {
        runs = shape->Runs();
    }
    return runs;
}

struct Write {
    const char* name;
    std::function<void(HDC)> draw;
};

const std::vector<Write>& Writes() {
    static const Dib other = ScribbledDib(11);
    static const Dib labelled = LabelledDib(3, 3);
    static const std::vector<Write> writes = {
        {"StretchDIBitsWhole", [](HDC dc) { StretchWhole(dc, other); }},
        {"StretchDIBitsPart",
         [](HDC dc) {
             StretchDIBits(dc, 5, 1, 3, 3, 0, 0, 3, 3, labelled.Pixels(), labelled.Info(),
                           DIB_RGB_COLORS, SRCCOPY);
         }},
        {"StretchDIBitsWholeFromHalfSize",
         [](HDC dc) {
             StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, 3, 3, labelled.Pixels(),
                           labelled.Info(), DIB_RGB_COLORS, SRCCOPY);
         }},
        {"PatBltWhole", [](HDC dc) { PatBlt(dc, 0, 0, kWidth, kHeight, BLACKNESS); }},
        {"PatBltPart", [](HDC dc) { PatBlt(dc, 2, 1, 40, 2, BLACKNESS); }},
        {"LineTo",
         [](HDC dc) {
             HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 200, 3));
             HGDIOBJ previous = SelectObject(dc, pen);
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 60, 3);
             SelectObject(dc, previous);
             DeleteObject(pen);
         }},
        {"TransparentBlt",
         [](HDC dc) {
             MemorySurface sign(3, 3);
             FillLabelled(sign.Get(), 3, 3);
             PatBlt(sign.Get(), 0, 0, 1, 3, BLACKNESS);
             TransparentBlt(dc, 4, 1, 3, 3, sign.Get(), 0, 0, 3, 3, RGB(0, 0, 0));
         }},
        {"BitBltWholeFromAnotherBitmap",
         [](HDC dc) {
             MemorySurface source(kWidth, kHeight);
             StretchWhole(source.Get(), other);
             BitBlt(dc, 0, 0, kWidth, kHeight, source.Get(), 0, 0, SRCCOPY);
         }},
        {"BitBltPart",
         [](HDC dc) {
             MemorySurface source(kWidth, kHeight);
             StretchWhole(source.Get(), other);
             BitBlt(dc, 3, 0, 20, 4, source.Get(), 1, 1, SRCCOPY);
         }},
    };
    return writes;
}

class WholeBitmapOnAWindow : public TierTest {};

// The bitmap's pixels on the window, then one write into the bitmap or into the window.
TEST_P(WholeBitmapOnAWindow, AWriteIntoEitherPictureLeavesTheOtherAlone) {
    const Dib first = ScribbledDib(3);
    for (const Write& write : Writes()) {
        for (const bool bIntoWindow : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << write.name << (bIntoWindow ? " into the window" : " into the bitmap"));
            MemorySurface bitmap(kWidth, kHeight);
            StretchWhole(bitmap.Get(), first);
            FakeWindow window(kWidth, kHeight);
            WindowDC windowDC(window);
            ASSERT_EQ(BitBlt(windowDC.Get(), 0, 0, kWidth, kHeight, bitmap.Get(), 0, 0, SRCCOPY),
                      TRUE);
            EXPECT_EQ(window.Changes(), 1);

            MemorySurface twinBitmap(kWidth, kHeight);
            StretchWhole(twinBitmap.Get(), first);
            FakeWindow twinWindow(kWidth, kHeight);
            WindowDC twinWindowDC(twinWindow);
            StretchWhole(twinWindowDC.Get(), first);
            ASSERT_EQ(window.Surface(), twinWindow.Surface());
            EXPECT_EQ(ShapeRuns(window), ShapeRuns(twinWindow));

            write.draw(bIntoWindow ? windowDC.Get() : bitmap.Get());
            write.draw(bIntoWindow ? twinWindowDC.Get() : twinBitmap.Get());

            EXPECT_EQ(window.Surface(), twinWindow.Surface());
            EXPECT_EQ(BitmapPixels(bitmap.Get()), BitmapPixels(twinBitmap.Get()));
            EXPECT_EQ(ShapeRuns(window), ShapeRuns(twinWindow));
        }
    }
}

// Frame after frame as the viewer draws: the whole frame into the bitmap, a line over it, the
// bitmap onto the window. Until the next BitBlt the window shows the last frame, whatever the
// bitmap holds.
TEST_P(WholeBitmapOnAWindow, FramesShowInTurnAndNeverEarly) {
    MemorySurface bitmap(kWidth, kHeight);
    FakeWindow window(kWidth, kHeight);
    WindowDC windowDC(window);
    QImage shown = window.Surface().copy();
    for (unsigned frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        const Dib pixels = ScribbledDib(100 + frame);
        StretchWhole(bitmap.Get(), pixels);
        EXPECT_EQ(window.Surface(), shown);
        Writes()[5].draw(bitmap.Get());  // LineTo
        EXPECT_EQ(window.Surface(), shown);

        BitBlt(windowDC.Get(), 0, 0, kWidth, kHeight, bitmap.Get(), 0, 0, SRCCOPY);

        FakeWindow twin(kWidth, kHeight);
        WindowDC twinDC(twin);
        StretchWhole(twinDC.Get(), pixels);
        Writes()[5].draw(twinDC.Get());
        EXPECT_EQ(window.Surface(), twin.Surface());
        EXPECT_EQ(ShapeRuns(window), ShapeRuns(twin));
        EXPECT_EQ(BitmapPixels(bitmap.Get()), twin.Surface());
        shown = twin.Surface().copy();
    }
}

// The window keeps the pixels when the bitmap goes; the same bitmap copied twice, or onto two
// windows, shows the same in both.
TEST_P(WholeBitmapOnAWindow, TheWindowKeepsThePixelsOfABitmapThatIsGone) {
    const Dib pixels = ScribbledDib(7);
    FakeWindow window(kWidth, kHeight);
    FakeWindow second(kWidth, kHeight);
    {
        MemorySurface bitmap(kWidth, kHeight);
        StretchWhole(bitmap.Get(), pixels);
        WindowDC dc(window);
        WindowDC secondDC(second);
        BitBlt(dc.Get(), 0, 0, kWidth, kHeight, bitmap.Get(), 0, 0, SRCCOPY);
        BitBlt(dc.Get(), 0, 0, kWidth, kHeight, bitmap.Get(), 0, 0, SRCCOPY);
        BitBlt(secondDC.Get(), 0, 0, kWidth, kHeight, bitmap.Get(), 0, 0, SRCCOPY);
        PatBlt(secondDC.Get(), 0, 0, 10, 2, BLACKNESS);
    }
    FakeWindow twin(kWidth, kHeight);
    WindowDC twinDC(twin);
    StretchWhole(twinDC.Get(), pixels);
    EXPECT_EQ(window.Surface(), twin.Surface());
    EXPECT_EQ(ShapeRuns(window), ShapeRuns(twin));
    PatBlt(twinDC.Get(), 0, 0, 10, 2, BLACKNESS);
    EXPECT_EQ(second.Surface(), twin.Surface());
}

INSTANTIATE_TEST_SUITE_P(Tiers, WholeBitmapOnAWindow, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

}  // namespace
