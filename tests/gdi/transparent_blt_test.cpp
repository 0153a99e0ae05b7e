#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::FillLabelled;
using gdi_test::Labels;
using gdi_test::MemorySurface;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

constexpr COLORREF kBlack = RGB(0, 0, 0);
// The colour of label 'a' (LabelPixel(0, 0, width)).
constexpr COLORREF kLabelA = RGB(100, 50, 200);

struct TransparentCase {
    const char* name;
    int pictureWidth, pictureHeight;
    std::vector<POINT> blackened;  // pixels of the labelled picture painted black
    int windowWidth, windowHeight;
    int xDest, yDest, destWidth, destHeight;
    int xSrc, ySrc, srcWidth, srcHeight;
    COLORREF transparent;
    Rows expected;
};

void PrintTo(const TransparentCase& c, std::ostream* os) {
    *os << c.name;
}

class TransparentBltLayout : public ::testing::TestWithParam<TransparentCase> {};

TEST_P(TransparentBltLayout, CopiesAllButTheTransparentColour) {
    const TransparentCase& c = GetParam();
    MemorySurface picture(c.pictureWidth, c.pictureHeight);
    FillLabelled(picture.Get(), c.pictureWidth, c.pictureHeight);
    for (const POINT p : c.blackened) {
        PatBlt(picture.Get(), p.x, p.y, 1, 1, BLACKNESS);
    }
    // The same picture three times over, as a face is drawn frame after frame: the later copies
    // go by what the earlier ones found out about the picture.
    for (int pass = 0; pass < 3; ++pass) {
        FakeWindow window(c.windowWidth, c.windowHeight);
        WindowDC dc(window);

        EXPECT_EQ(
            TransparentBlt(dc.Get(), c.xDest, c.yDest, c.destWidth, c.destHeight, picture.Get(),
                           c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, c.transparent),
            TRUE);
        EXPECT_EQ(Labels(window.Surface(), c.pictureWidth), c.expected) << "pass " << pass;
    }
}

// A picture drawn into between copies, or copied with another transparent colour, is copied as
// it now is.
TEST(TransparentBlt, RepeatedCopiesFollowThePictureAndTheKey) {
    MemorySurface picture(3, 2);
    FillLabelled(picture.Get(), 3, 2);
    PatBlt(picture.Get(), 1, 0, 1, 1, BLACKNESS);
    auto copy = [&](COLORREF key) {
        FakeWindow window(3, 2);
        WindowDC dc(window);
        TransparentBlt(dc.Get(), 0, 0, 3, 2, picture.Get(), 0, 0, 3, 2, key);
        return Labels(window.Surface(), 3);
    };
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "def"}));
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "def"}));
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "def"}));
    PatBlt(picture.Get(), 2, 1, 1, 1, BLACKNESS);
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "de."}));
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "de."}));
    EXPECT_EQ(copy(kLabelA), (Rows{".#c", "de#"}));
    EXPECT_EQ(copy(kLabelA), (Rows{".#c", "de#"}));
    EXPECT_EQ(copy(kLabelA), (Rows{".#c", "de#"}));
    EXPECT_EQ(copy(kBlack), (Rows{"a.c", "de."}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentBltLayout,
    ::testing::Values(
        TransparentCase{"BlackLeftOut",
                        3,
                        3,
                        {{1, 1}},
                        3,
                        3,
                        0,
                        0,
                        3,
                        3,
                        0,
                        0,
                        3,
                        3,
                        kBlack,
                        {"abc", "d.f", "ghi"}},
        TransparentCase{"Doubled",
                        2,
                        2,
                        {{1, 1}},
                        4,
                        4,
                        0,
                        0,
                        4,
                        4,
                        0,
                        0,
                        2,
                        2,
                        kBlack,
                        {"aabb", "aabb", "cc..", "cc.."}},
        TransparentCase{
            "Halved", 4, 4, {{0, 0}}, 2, 2, 0, 0, 2, 2, 0, 0, 4, 4, kBlack, {".c", "ik"}},
        TransparentCase{"LeftAndAbovePastTheEdge",
                        3,
                        3,
                        {{1, 1}},
                        3,
                        3,
                        -1,
                        -1,
                        3,
                        3,
                        0,
                        0,
                        3,
                        3,
                        kBlack,
                        {".f.", "hi.", "..."}},
        TransparentCase{"RightAndBelowPastTheEdge",
                        2,
                        2,
                        {},
                        3,
                        3,
                        2,
                        2,
                        4,
                        4,
                        0,
                        0,
                        2,
                        2,
                        kBlack,
                        {"...", "...", "..a"}},
        TransparentCase{"SourceLargerThanThePicture",
                        2,
                        2,
                        {},
                        4,
                        4,
                        0,
                        0,
                        4,
                        4,
                        0,
                        0,
                        4,
                        4,
                        kBlack,
                        {"ab..", "cd..", "....", "...."}},
        TransparentCase{"SourceLargerThanThePictureShrunk",
                        2,
                        2,
                        {},
                        2,
                        2,
                        0,
                        0,
                        2,
                        2,
                        0,
                        0,
                        4,
                        4,
                        kBlack,
                        {"a.", ".."}},
        TransparentCase{
            "SourceOffset", 3, 3, {}, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2, kBlack, {"ef", "hi"}},
        TransparentCase{
            "OtherKeyCopiesBlack", 2, 1, {{1, 0}}, 2, 1, 0, 0, 2, 1, 0, 0, 2, 1, kLabelA, {".#"}},
        TransparentCase{"WhollyOff", 2, 2, {}, 2, 2, -4, 0, 4, 4, 0, 0, 2, 2, kBlack, {"..", ".."}},
        // Rows longer than the four pixels copied at a time, keyed pixels at both ends, inside
        // the steps and in the tail.
        TransparentCase{"WideRowsOneToOne",
                        13,
                        2,
                        {{0, 0}, {4, 0}, {5, 0}, {12, 0}, {3, 1}, {8, 1}, {12, 1}},
                        15,
                        2,
                        2,
                        0,
                        13,
                        2,
                        0,
                        0,
                        13,
                        2,
                        kBlack,
                        {"...bcd..ghijkl.", "..nop.rstu.wxy."}},
        // Rows copied sixteen pixels at a time: none keyed among the first sixteen, then a
        // mixed eight beside eight all keyed.
        TransparentCase{"SixteenWithoutTheKey",
                        26,
                        1,
                        {{17, 0}, {25, 0}},
                        26,
                        1,
                        0,
                        0,
                        26,
                        1,
                        0,
                        0,
                        26,
                        1,
                        kBlack,
                        {"abcdefghijklmnopq.stuvwxy."}},
        TransparentCase{
            "SixteenHalfKeyed",
            26,
            1,
            {{3, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {20, 0}},
            26,
            1,
            0,
            0,
            26,
            1,
            0,
            0,
            26,
            1,
            kBlack,
            {"abc.efgh........qrst.vwxyz"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A face entry that failed to load selects nothing, so the temporary context keeps its black
// first bitmap: the copy then leaves the picture as it was.
TEST(TransparentBlt, FromAFreshMemoryContextLeavesEverythingAlone) {
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(fresh, nullptr), nullptr);
    FakeWindow window(3, 3);
    WindowDC dc(window);

    EXPECT_EQ(TransparentBlt(dc.Get(), 0, 0, 3, 3, fresh, 0, 0, 320, 320, kBlack), TRUE);

    EXPECT_EQ(Labels(window.Surface(), 3), (Rows{"...", "...", "..."}));
    DeleteDC(fresh);
}

TEST(TransparentBlt, TellsTheWindowOnlyWhenItDrew) {
    MemorySurface picture(2, 2);
    FillLabelled(picture.Get(), 2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    TransparentBlt(dc.Get(), 0, 2, 2, 2, picture.Get(), 0, 0, 2, 2, kBlack);
    EXPECT_EQ(window.Changes(), 0);
    TransparentBlt(dc.Get(), 0, 1, 2, 2, picture.Get(), 0, 0, 2, 2, kBlack);
    EXPECT_EQ(window.Changes(), 1);
}

TEST(TransparentBlt, RefusesEmptySizesAndUnknownContexts) {
    MemorySurface picture(2, 2);
    FillLabelled(picture.Get(), 2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    EXPECT_EQ(TransparentBlt(dc.Get(), 0, 0, 0, 2, picture.Get(), 0, 0, 2, 2, kBlack), FALSE);
    EXPECT_EQ(TransparentBlt(dc.Get(), 0, 0, 2, 2, picture.Get(), 0, 0, 2, 0, kBlack), FALSE);
    EXPECT_EQ(TransparentBlt(dc.Get(), 0, 0, 2, 2, nullptr, 0, 0, 2, 2, kBlack), FALSE);
    EXPECT_EQ(TransparentBlt(nullptr, 0, 0, 2, 2, picture.Get(), 0, 0, 2, 2, kBlack), FALSE);
    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"..", ".."}));
}

}  // namespace
