#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "gdi_test_support.h"
#include "platform/drawing/framework_dc.h"
#include "platform/testing/gdi_accounting.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::FillLabelled;
using gdi_test::kUntouched;
using gdi_test::Labels;
using gdi_test::MemorySurface;
using gdi_test::Pixel;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

// Every test must give back what it made.
class DeviceContexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The counts are compared with their values at the start, not with zero, so something left
        // over by one test does not fail the next.
        m_objects = platform::LiveGdiObjectCount();
        m_contexts = platform::LiveDeviceContextCount();
    }
    // Runs after the test body has returned, so helpers such as WindowDC have already released
    // their contexts when the counts are compared.
    void TearDown() override {
        EXPECT_EQ(platform::LiveGdiObjectCount(), m_objects);
        EXPECT_EQ(platform::LiveDeviceContextCount(), m_contexts);
    }

private:
    int m_objects = 0;
    int m_contexts = 0;
};

TEST_F(DeviceContexts, ScreenReportsThePrimaryScreensSize) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_GT(screen.width(), 0);
    HDC hdc = GetDC(nullptr);
    ASSERT_NE(hdc, nullptr);

    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), screen.width());
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), screen.height());
    // An index that is not answered gives 0, the same result as a null context.
    EXPECT_EQ(GetDeviceCaps(hdc, 12), 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);

    EXPECT_EQ(ReleaseDC(nullptr, hdc), 1);
    // The first release ends the handle. A second one returns 0, and a later query gives 0 instead
    // of the old width.
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 0);
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 0);
}

TEST_F(DeviceContexts, WindowContextsNeedARegisteredPictureAndTheirOwnWindow) {
    int notAWindow = 0;
    // The address of a local is a non-null handle with no picture registered under it, so this
    // exercises the lookup and not a null check.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&notAWindow)), nullptr);

    FakeWindow window(2, 2);
    FakeWindow other(2, 2);
    HDC hdc = GetDC(window.Handle());
    ASSERT_NE(hdc, nullptr);
    // DeleteDC and a release through the wrong window must both fail without ending the context.
    // The last release returns 1 only if it survived them.
    EXPECT_EQ(DeleteDC(hdc), FALSE);
    EXPECT_EQ(ReleaseDC(other.Handle(), hdc), 0);
    EXPECT_EQ(ReleaseDC(window.Handle(), hdc), 1);
}

TEST_F(DeviceContexts, AWindowThatWithdrewItsPictureIsNoLongerDrawnOn) {
    FakeWindow window(2, 2);
    HDC hdc = GetDC(window.Handle());
    // The context is still open when its picture goes. Drawing must then fail and leave the image
    // alone, yet the context still has to be released. The window's destructor withdraws the same
    // handle a second time.
    platform::UnregisterWindowSurface(window.Handle());

    EXPECT_EQ(PatBlt(hdc, 0, 0, 2, 2, BLACKNESS), FALSE);
    EXPECT_EQ(window.At(0, 0), kUntouched);
    EXPECT_EQ(ReleaseDC(window.Handle(), hdc), 1);
}

TEST_F(DeviceContexts, MemoryContextsAreDeletedNotReleased) {
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    int notADeviceContext = 0;
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&notADeviceContext)), nullptr);
    // The refused release leaves the context alive, which is why the first DeleteDC succeeds and
    // only the second fails.
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 0);
    EXPECT_EQ(DeleteDC(hdc), TRUE);
    EXPECT_EQ(DeleteDC(hdc), FALSE);
}

TEST_F(DeviceContexts, SelectObjectHandsBackThePreviousObjectOfTheSameKind) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(hdc, 2, 2);
    HBITMAP second = CreateCompatibleBitmap(hdc, 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));

    // The first objects are kept because they are the means of getting the test's own objects out
    // of the context again.
    HGDIOBJ stockBitmap = SelectObject(hdc, first);
    ASSERT_NE(stockBitmap, nullptr);
    HGDIOBJ stockPen = SelectObject(hdc, pen);
    ASSERT_NE(stockPen, nullptr);
    // Each kind has its own place in the context: though the pen was selected last, selecting a
    // bitmap returns the earlier bitmap.
    EXPECT_EQ(SelectObject(hdc, second), first);
    EXPECT_EQ(SelectObject(hdc, stockPen), pen);
    EXPECT_EQ(SelectObject(hdc, stockBitmap), second);

    DeleteObject(pen);
    DeleteObject(second);
    DeleteObject(first);
    DeleteDC(hdc);
}

TEST_F(DeviceContexts, ABitmapIsInOneContextAtATime) {
    HDC one = CreateCompatibleDC(nullptr);
    HDC two = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(one, 2, 2);

    HGDIOBJ oneFirst = SelectObject(one, bitmap);
    // Null means refused, as the bitmap is still in the other context. Selecting it again where it
    // already is succeeds and returns the bitmap itself.
    EXPECT_EQ(SelectObject(two, bitmap), nullptr);
    EXPECT_EQ(SelectObject(one, bitmap), bitmap);
    // Putting the first bitmap back is what frees this one for the second context.
    SelectObject(one, oneFirst);
    HGDIOBJ twoFirst = SelectObject(two, bitmap);
    EXPECT_NE(twoFirst, nullptr);

    SelectObject(two, twoFirst);
    DeleteObject(bitmap);
    DeleteDC(two);
    DeleteDC(one);
}

TEST_F(DeviceContexts, WindowContextsTakePensButNoBitmaps) {
    FakeWindow window(2, 2);
    WindowDC dc(window);
    HBITMAP bitmap = CreateCompatibleBitmap(dc.Get(), 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));

    EXPECT_EQ(SelectObject(dc.Get(), bitmap), nullptr);
    HGDIOBJ previous = SelectObject(dc.Get(), pen);
    EXPECT_NE(previous, nullptr);
    // The pen has to leave the context here, or the DeleteObject below would be refused and the
    // object count would not match.
    SelectObject(dc.Get(), previous);

    DeleteObject(pen);
    DeleteObject(bitmap);
}

TEST_F(DeviceContexts, SelectedObjectsAreNotDeleted) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    HGDIOBJ firstBitmap = SelectObject(hdc, bitmap);
    HGDIOBJ firstPen = SelectObject(hdc, pen);

    // A refused deletion leaves the handle valid: the same handles come back out of the context
    // below and are then deleted with TRUE.
    EXPECT_EQ(DeleteObject(bitmap), FALSE);
    EXPECT_EQ(DeleteObject(pen), FALSE);
    SelectObject(hdc, firstBitmap);
    SelectObject(hdc, firstPen);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteObject(pen), TRUE);
    EXPECT_EQ(DeleteObject(pen), FALSE);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
    // The layer's own first objects may be handed to DeleteObject and stay.
    EXPECT_EQ(DeleteObject(firstBitmap), TRUE);
    EXPECT_EQ(SelectObject(hdc, firstBitmap), firstBitmap);
    DeleteDC(hdc);
}

// A pen where a bitmap is wanted, a bitmap where a pen is wanted, and deleted handles of
// either: refused, and nothing selected changes.
TEST_F(DeviceContexts, HandlesOfTheWrongKindOrDeletedAreRefused) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 3, 2);
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(9, 8, 7));
    HGDIOBJ firstBitmap = SelectObject(hdc, bitmap);
    HGDIOBJ firstPen = SelectObject(hdc, pen);

    BITMAP record;
    EXPECT_EQ(GetObjectW(pen, sizeof record, &record), 0);
    // The bitmap handle is cast to a pen handle, so the compiler cannot object and the kind must
    // be recognised at run time.
    EXPECT_EQ(CPen::FromHandle(reinterpret_cast<HPEN>(static_cast<HGDIOBJ>(bitmap))), nullptr);
    EXPECT_NE(CPen::FromHandle(pen), nullptr);
    // Handing the selected pen back gives the pen, not the bitmap, and the bitmap stays.
    EXPECT_EQ(SelectObject(hdc, pen), pen);
    EXPECT_EQ(SelectObject(hdc, firstBitmap), bitmap);

    EXPECT_EQ(SelectObject(hdc, firstPen), pen);
    EXPECT_EQ(DeleteObject(pen), TRUE);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    // A deleted handle gives null here, the same answer as any refused selection, so the context's
    // contents are checked separately below.
    EXPECT_EQ(SelectObject(hdc, pen), nullptr);
    EXPECT_EQ(SelectObject(hdc, bitmap), nullptr);
    EXPECT_EQ(GetObjectW(bitmap, sizeof record, &record), 0);
    EXPECT_EQ(CPen::FromHandle(pen), nullptr);
    EXPECT_EQ(DeleteObject(pen), FALSE);
    EXPECT_EQ(DeleteObject(bitmap), FALSE);
    // What is selected is still the layer's first pen and bitmap.
    EXPECT_EQ(SelectObject(hdc, firstPen), firstPen);
    EXPECT_EQ(SelectObject(hdc, firstBitmap), firstBitmap);
    DeleteDC(hdc);
}

TEST_F(DeviceContexts, DeleteDCLeavesItsSelectedBitmapAliveAndFree) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 2, 2);
    SelectObject(hdc, bitmap);
    FillLabelled(hdc, 2, 2);
    // The context goes while the bitmap is still selected. That must end the selection, since a
    // bitmap can be in one context at a time and is selected into another below.
    DeleteDC(hdc);

    HDC again = CreateCompatibleDC(nullptr);
    HGDIOBJ first = SelectObject(again, bitmap);
    ASSERT_NE(first, nullptr);
    FakeWindow window(2, 2);
    WindowDC dc(window);
    BitBlt(dc.Get(), 0, 0, 2, 2, again, 0, 0, SRCCOPY);
    // The 2 x 2 picture is labelled a, b in the top row and c, d below, so these rows show that
    // the pixels outlived the context they were drawn through.
    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"ab", "cd"}));

    SelectObject(again, first);
    DeleteDC(again);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST_F(DeviceContexts, SelectionGuardPutsThePreviousObjectBack) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 2, 2);
    HGDIOBJ first = nullptr;
    {
        // The inner block ends the guard's lifetime, so its destructor has run before the next
        // check.
        platform::SelectionGuard guard(hdc, bitmap);
        EXPECT_TRUE(guard.Selected());
        first = guard.Previous();
        EXPECT_EQ(DeleteObject(bitmap), FALSE);
    }
    // Getting the same handle back shows that it was already selected, so the guard had restored
    // it.
    EXPECT_EQ(SelectObject(hdc, first), first);
    {
        // A guard whose selection was refused reports so, and its end must not disturb what is
        // selected.
        platform::SelectionGuard refused(hdc, nullptr);
        EXPECT_FALSE(refused.Selected());
    }
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    DeleteDC(hdc);
}

TEST_F(DeviceContexts, CompatibleBitmapsStartBlack) {
    MemorySurface surface(3, 2);
    FakeWindow window(3, 2);
    WindowDC dc(window);
    BitBlt(dc.Get(), 0, 0, 3, 2, surface.Get(), 0, 0, SRCCOPY);
    // The window starts in the untouched colour, which would read as '.', so '#' everywhere shows
    // that black was really copied.
    EXPECT_EQ(Labels(window.Surface(), 3), (Rows{"###", "###"}));

    // A zero or negative side, or a null context, gives no bitmap.
    EXPECT_EQ(CreateCompatibleBitmap(surface.Get(), 0, 2), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(surface.Get(), 2, -1), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 2, 2), nullptr);
}

TEST_F(DeviceContexts, GetObjectDescribesBitmapsOnly) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 7, 3);

    // With no buffer the call returns the size a buffer needs.
    EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    BITMAP record;
    // Set to a non-null value first, so that the null found below must have been written by the
    // call.
    record.bmBits = &record;
    ASSERT_EQ(GetObjectW(bitmap, sizeof record, &record), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(record.bmType, 0);
    EXPECT_EQ(record.bmWidth, 7);
    EXPECT_EQ(record.bmHeight, 3);
    // 7 pixels of 32 bits take 7 * 4 = 28 bytes a row.
    EXPECT_EQ(record.bmWidthBytes, 28);
    EXPECT_EQ(record.bmPlanes, 1);
    EXPECT_EQ(record.bmBitsPixel, 32);
    EXPECT_EQ(record.bmBits, nullptr);

    BITMAP untouched;
    untouched.bmWidth = -5;
    // A buffer one byte too small is refused whole: the result is 0 and the -5 put in beforehand
    // is still there.
    EXPECT_EQ(GetObjectW(bitmap, sizeof untouched - 1, &untouched), 0);
    EXPECT_EQ(untouched.bmWidth, -5);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(GetObjectW(pen, sizeof record, &record), 0);

    // The first bitmap of a memory context: one black monochrome pixel.
    HGDIOBJ first = SelectObject(hdc, bitmap);
    ASSERT_EQ(GetObjectW(first, sizeof record, &record), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(record.bmWidth, 1);
    EXPECT_EQ(record.bmHeight, 1);
    EXPECT_EQ(record.bmBitsPixel, 1);
    // One pixel of one bit fits in a byte, but bitmap rows are rounded up to 2 bytes.
    EXPECT_EQ(record.bmWidthBytes, 2);

    SelectObject(hdc, first);
    DeleteObject(pen);
    DeleteObject(bitmap);
    DeleteDC(hdc);
}

TEST_F(DeviceContexts, StretchModeIsKeptPerContext) {
    HDC one = CreateCompatibleDC(nullptr);
    HDC two = CreateCompatibleDC(nullptr);

    // The call returns the mode that was set before, so a new context shows its starting mode
    // here.
    EXPECT_EQ(SetStretchBltMode(one, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(one, COLORONCOLOR), COLORONCOLOR);
    // 0 and 5 lie just outside the four modes. They are refused with 0 and change nothing, as the
    // next call still returns COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(one, 0), 0);
    EXPECT_EQ(SetStretchBltMode(one, 5), 0);
    EXPECT_EQ(SetStretchBltMode(one, HALFTONE), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(two, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);

    DeleteDC(two);
    DeleteDC(one);
}

// The stretch of the frame is not blended in any mode: shrinking black and white stripes gives
// black and white, never grey.
TEST_F(DeviceContexts, EveryStretchModeDropsRowsAndColumns) {
    gdi_test::Dib stripes(4, 1);
    for (int x = 0; x < 4; ++x) {
        // Columns 0 and 2 are black, 1 and 3 white. Shrinking 4 columns to 2 takes column x * 4 /
        // 2, so 0 and 2, and both results are black.
        stripes.Set(x, 0, x % 2 == 0 ? Pixel(0, 0, 0) : Pixel(255, 255, 255));
    }
    for (const int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
        // A new window for each mode, so that black left by an earlier mode cannot pass for this
        // one's result.
        FakeWindow window(2, 1);
        WindowDC dc(window);
        SetStretchBltMode(dc.Get(), mode);
        StretchDIBits(dc.Get(), 0, 0, 2, 1, 0, 0, 4, 1, stripes.Pixels(), stripes.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(window.At(0, 0), Pixel(0, 0, 0)) << "mode " << mode;
        EXPECT_EQ(window.At(1, 0), Pixel(0, 0, 0)) << "mode " << mode;
    }
}

TEST_F(DeviceContexts, AFreshMemoryContextTakesDrawingAndStaysBlack) {
    const gdi_test::Dib white = [] {
        gdi_test::Dib dib(2, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                dib.Set(x, y, Pixel(255, 255, 255));
            }
        }
        return dib;
    }();
    HDC fresh = CreateCompatibleDC(nullptr);
    // The result counts the 2 rows of the source, although the context's first bitmap is a single
    // pixel.
    EXPECT_EQ(StretchDIBits(fresh, 0, 0, 2, 2, 0, 0, 2, 2, white.Pixels(), white.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    // Read through a second new context: had the white picture changed a first bitmap shared
    // between contexts, it would show here.
    HDC other = CreateCompatibleDC(nullptr);
    FakeWindow window(1, 1, kUntouched);
    WindowDC dc(window);
    BitBlt(dc.Get(), 0, 0, 1, 1, other, 0, 0, SRCCOPY);
    EXPECT_EQ(window.At(0, 0), Pixel(0, 0, 0));
    DeleteDC(other);
    DeleteDC(fresh);
}

TEST(WindowSurface, NotificationMayWithdrawTheSurface) {
    QImage surface(2, 2, QImage::Format_RGB32);
    int marker = 0;
    const HWND hwnd = reinterpret_cast<HWND>(&marker);
    int calls = 0;
    // The callback removes the registration it is being called from, so the notifying code must
    // not depend on that entry still being there afterwards.
    platform::RegisterWindowSurface(hwnd, &surface, [&] {
        ++calls;
        platform::UnregisterWindowSurface(hwnd);
    });
    EXPECT_EQ(platform::WindowSurface(hwnd), &surface);

    platform::WindowSurfaceChanged(hwnd);
    // The second notification finds no surface and calls nothing, which keeps the count at 1.
    platform::WindowSurfaceChanged(hwnd);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::WindowSurface(hwnd), nullptr);
}

}  // namespace
