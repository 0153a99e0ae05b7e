#include <gtest/gtest.h>

#include "gdi_test_support.h"
#include "platform/drawing/framework_dc.h"
#include "platform/testing/gdi_accounting.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::kUntouched;
using gdi_test::Pixel;
using gdi_test::WindowDC;

class FrameworkDC : public ::testing::Test {
protected:
    void SetUp() override { m_objects = platform::LiveGdiObjectCount(); }
    // CPen locals are destroyed before this runs, so pens deleted by their destructors already
    // count as gone.
    void TearDown() override { EXPECT_EQ(platform::LiveGdiObjectCount(), m_objects); }

private:
    int m_objects = 0;
};

TEST_F(FrameworkDC, FromHandleGivesOneObjectPerLiveContext) {
    HDC hdc = CreateCompatibleDC(nullptr);
    CDC* pDC = CDC::FromHandle(hdc);
    ASSERT_NE(pDC, nullptr);
    EXPECT_EQ(pDC->GetSafeHdc(), hdc);
    EXPECT_EQ(CDC::FromHandle(hdc), pDC);
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
    DeleteDC(hdc);
    // The object ends with its context, so pDC must not be used after DeleteDC.
    EXPECT_EQ(CDC::FromHandle(hdc), nullptr);
}

// The way a limb is drawn: a pen of its own, selected, a line, the previous pen back, deleted.
TEST_F(FrameworkDC, DrawsALimbWithItsOwnPenAndPutsThePreviousPenBack) {
    FakeWindow window(10, 5, kUntouched);
    WindowDC dc(window);
    CDC* pDC = CDC::FromHandle(dc.Get());
    {
        CPen pen;
        ASSERT_EQ(pen.CreatePen(PS_SOLID, 1, RGB(0, 255, 0)), TRUE);
        // An object that already holds a pen refuses a second one and keeps the first.
        EXPECT_EQ(pen.CreatePen(PS_SOLID, 1, RGB(0, 255, 0)), FALSE);
        CPen* pOld = pDC->SelectObject(&pen);
        ASSERT_NE(pOld, nullptr);
        EXPECT_NE(pOld->GetSafeHandle(), pen.GetSafeHandle());
        const POINT previous = pDC->MoveTo(1, 2);
        EXPECT_EQ(previous.x, 0);
        EXPECT_EQ(pDC->LineTo(8, 2), TRUE);
        // The returned object is compared with what FromHandle gives for the same pen, not with
        // the address of the local.
        EXPECT_EQ(pDC->SelectObject(pOld), CPen::FromHandle(pen.GetSafeHandle()));
        EXPECT_EQ(pen.DeleteObject(), TRUE);
        EXPECT_EQ(pen.GetSafeHandle(), nullptr);
    }
    for (int x = 0; x < 10; ++x) {
        // The end point is left out: from 1 to 8 the line covers columns 1 to 7.
        EXPECT_EQ(window.At(x, 2), x >= 1 && x < 8 ? Pixel(0, 255, 0) : kUntouched) << x;
    }
}

TEST_F(FrameworkDC, PenObjectDeletesItsPenAtTheEnd) {
    const int before = platform::LiveGdiObjectCount();
    {
        CPen pen;
        pen.CreatePen(PS_SOLID, 10, RGB(255, 0, 0));
        EXPECT_EQ(platform::LiveGdiObjectCount(), before + 1);
    }
    EXPECT_EQ(platform::LiveGdiObjectCount(), before);
}

TEST_F(FrameworkDC, APenStillSelectedIsNotDeleted) {
    HDC hdc = CreateCompatibleDC(nullptr);
    CDC* pDC = CDC::FromHandle(hdc);
    CPen pen;
    pen.CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    CPen* pOld = pDC->SelectObject(&pen);

    // The object keeps its handle after a refusal, so the same call can succeed once the pen is
    // out of the context.
    EXPECT_EQ(pen.DeleteObject(), FALSE);
    EXPECT_NE(pen.GetSafeHandle(), nullptr);
    pDC->SelectObject(pOld);
    EXPECT_EQ(pen.DeleteObject(), TRUE);
    DeleteDC(hdc);
}

// An object from FromHandle goes with its pen, also when it is the one that deletes it.
TEST_F(FrameworkDC, DeletingThroughAReferringObjectEndsBoth) {
    HPEN hPen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    CPen* pPen = CPen::FromHandle(hPen);
    ASSERT_NE(pPen, nullptr);
    EXPECT_EQ(pPen->DeleteObject(), TRUE);
    // The lookup goes through the raw handle, since pPen itself ended with the deletion.
    EXPECT_EQ(CPen::FromHandle(hPen), nullptr);
}

TEST_F(FrameworkDC, ArcDrawsTheHandCircle) {
    FakeWindow window(40, 40, Pixel(0, 0, 0));
    WindowDC dc(window);
    CDC* pDC = CDC::FromHandle(dc.Get());
    CPen pen;
    pen.CreatePen(PS_SOLID, 10, RGB(255, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    // Right and bottom are left out, so the outline runs from 10 to 30 around (20, 20). Equal end
    // points mean the whole ellipse. The pen reaches about 5 pixels inwards, which leaves the
    // centre black.
    EXPECT_EQ(pDC->Arc(10, 10, 31, 31, 10, 10, 10, 10), TRUE);
    // Must precede the end of the test, because the pen's destructor cannot delete a pen that is
    // still selected.
    pDC->SelectObject(pOld);

    EXPECT_EQ(window.At(10, 20), Pixel(255, 0, 0));
    EXPECT_EQ(window.At(20, 20), Pixel(0, 0, 0));
    EXPECT_EQ(window.Changes(), 1);
}

TEST_F(FrameworkDC, SelectingNoPenIsRefused) {
    HDC hdc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CDC::FromHandle(hdc)->SelectObject(nullptr), nullptr);
    CPen empty;
    // An object without a pen is refused just like a null pointer, and there is nothing for it to
    // delete.
    EXPECT_EQ(CDC::FromHandle(hdc)->SelectObject(&empty), nullptr);
    EXPECT_EQ(empty.DeleteObject(), FALSE);
    DeleteDC(hdc);
}

}  // namespace
