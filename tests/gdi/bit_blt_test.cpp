/*
 * Checks clipping, overlap, refusals and change reports of BitBlt and PatBlt on pictures a few
 * pixels wide. In the layout tests a memory picture is filled with lettered pixels and copied into
 * a fake window through its device context. Labels then turns the window's surface back into rows
 * of text, where '.' is a pixel nothing has drawn on and '#' a black one. A result held in a
 * memory picture is checked by a second copy into a window.
 */
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::FillLabelled;
using gdi_test::Labels;
using gdi_test::MemorySurface;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

// The arguments of one BitBlt call and the window it must leave, as text rows from the top down.
struct BitBltCase {
    const char* name;
    int x, y, width, height, xSrc, ySrc;
    Rows expected;
};

// GoogleTest finds this overload through the type's own namespace, so a failure shows the case
// name instead of raw bytes.
void PrintTo(const BitBltCase& c, std::ostream* os) {
    *os << c.name;
}

class BitBltLayout : public ::testing::TestWithParam<BitBltCase> {};

// A 3 x 3 labelled memory picture ("abc" / "def" / "ghi") copied into a 3 x 3 window.
TEST_P(BitBltLayout, CopiesWhatLiesInsideBothPictures) {
    const BitBltCase& c = GetParam();
    MemorySurface source(3, 3);
    FillLabelled(source.Get(), 3, 3);
    FakeWindow window(3, 3);
    WindowDC dc(window);

    // TRUE is expected even where the rectangles miss a picture altogether: clipping everything
    // away is still a success.
    EXPECT_EQ(BitBlt(dc.Get(), c.x, c.y, c.width, c.height, source.Get(), c.xSrc, c.ySrc, SRCCOPY),
              TRUE);
    EXPECT_EQ(Labels(window.Surface(), 3), c.expected);
}

// Clipping must not shift the rest: in SourceLeftAndAbove, source (-1, -1) belongs to window (0,
// 0), so the "a" at source (0, 0) lands at (1, 1). OnePart takes "f" and "i" from column 2, rows 1
// and 2, to column 1, rows 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitBltLayout,
    ::testing::Values(
        BitBltCase{"Whole", 0, 0, 3, 3, 0, 0, {"abc", "def", "ghi"}},
        BitBltCase{"DestinationLeftAndAbove", -1, -1, 3, 3, 0, 0, {"ef.", "hi.", "..."}},
        BitBltCase{"DestinationRightAndBelow", 1, 1, 3, 3, 0, 0, {"...", ".ab", ".de"}},
        BitBltCase{"SourcePastRightAndBottom", 0, 0, 3, 3, 1, 1, {"ef.", "hi.", "..."}},
        BitBltCase{"SourceLeftAndAbove", 0, 0, 3, 3, -1, -1, {"...", ".ab", ".de"}},
        BitBltCase{"OnePart", 1, 0, 1, 2, 2, 1, {".f.", ".i.", "..."}},
        BitBltCase{"WhollyOffTheWindow", 3, 0, 3, 3, 0, 0, {"...", "...", "..."}},
        BitBltCase{"WhollyOffTheSource", 0, 0, 3, 3, 0, 3, {"...", "...", "..."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitBlt, CopiesBetweenMemoryPictures) {
    MemorySurface first(2, 2);
    FillLabelled(first.Get(), 2, 2);
    MemorySurface second(2, 2);
    BitBlt(second.Get(), 0, 0, 2, 2, first.Get(), 0, 0, SRCCOPY);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    BitBlt(dc.Get(), 0, 0, 2, 2, second.Get(), 0, 0, SRCCOPY);

    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"ab", "cd"}));
}

TEST(BitBlt, OverlappingCopyInsideOnePictureReadsTheOldPixels) {
    MemorySurface picture(3, 1);
    FillLabelled(picture.Get(), 3, 1);
    // Columns 0 and 1 move one to the right over themselves. Copying pixel by pixel from the left
    // would spread the first letter and give "aaa"; reading the old pixels gives "aab".
    BitBlt(picture.Get(), 1, 0, 2, 1, picture.Get(), 0, 0, SRCCOPY);
    FakeWindow window(3, 1);
    WindowDC dc(window);

    BitBlt(dc.Get(), 0, 0, 3, 1, picture.Get(), 0, 0, SRCCOPY);

    EXPECT_EQ(Labels(window.Surface(), 3), (Rows{"aab"}));
}

TEST(BitBlt, AFreshMemoryContextHoldsOneBlackPixelThatStaysBlack) {
    MemorySurface labelled(2, 2);
    FillLabelled(labelled.Get(), 2, 2);
    HDC fresh = CreateCompatibleDC(nullptr);
    // The 2 x 2 copy is clipped to the context's single pixel and still succeeds, but the letter's
    // colour does not stick.
    EXPECT_EQ(BitBlt(fresh, 0, 0, 2, 2, labelled.Get(), 0, 0, SRCCOPY), TRUE);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    BitBlt(dc.Get(), 0, 0, 2, 2, fresh, 0, 0, SRCCOPY);

    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"#.", ".."}));
    DeleteDC(fresh);
}

TEST(BitBlt, TellsTheWindowOnlyWhenItDrew) {
    MemorySurface source(2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    // Width 2 at x = -2 covers columns -2 and -1, both off the window. At x = -1 column 0 is hit,
    // which counts as one change.
    BitBlt(dc.Get(), -2, 0, 2, 2, source.Get(), 0, 0, SRCCOPY);
    EXPECT_EQ(window.Changes(), 0);
    BitBlt(dc.Get(), -1, 0, 2, 2, source.Get(), 0, 0, SRCCOPY);
    EXPECT_EQ(window.Changes(), 1);
}

TEST(BitBlt, RefusesWhatItCannotCopy) {
    MemorySurface source(2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);
    HDC screen = GetDC(nullptr);

    // Each call spoils one thing: the operation, the width, the source (screen, then null) or the
    // destination. An empty size is refused, unlike a rectangle that is merely clipped away.
    EXPECT_EQ(BitBlt(dc.Get(), 0, 0, 2, 2, source.Get(), 0, 0, BLACKNESS), FALSE);
    EXPECT_EQ(BitBlt(dc.Get(), 0, 0, 0, 2, source.Get(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(BitBlt(dc.Get(), 0, 0, 2, 2, screen, 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(BitBlt(dc.Get(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(BitBlt(screen, 0, 0, 2, 2, source.Get(), 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"..", ".."}));
    ReleaseDC(nullptr, screen);
}

struct PatBltCase {
    const char* name;
    int x, y, width, height;
    Rows expected;
};

void PrintTo(const PatBltCase& c, std::ostream* os) {
    *os << c.name;
}

class PatBltLayout : public ::testing::TestWithParam<PatBltCase> {};

// The expected number of change reports is derived from the expected picture, so the table needs
// no column for it.
TEST_P(PatBltLayout, BlackensWhatLiesInsideThePicture) {
    const PatBltCase& c = GetParam();
    FakeWindow window(3, 3);
    WindowDC dc(window);

    EXPECT_EQ(PatBlt(dc.Get(), c.x, c.y, c.width, c.height, BLACKNESS), TRUE);
    EXPECT_EQ(Labels(window.Surface(), 3), c.expected);
    const bool drew = c.expected != Rows{"...", "...", "..."};
    EXPECT_EQ(window.Changes(), drew ? 1 : 0);
}

// RightAndBelow starts at (2, 1) and is 5 x 5, which leaves column 2 of rows 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatBltLayout,
    ::testing::Values(PatBltCase{"Whole", 0, 0, 3, 3, {"###", "###", "###"}},
                      PatBltCase{"LeftAndAbove", -1, -1, 2, 2, {"#..", "...", "..."}},
                      PatBltCase{"RightAndBelow", 2, 1, 5, 5, {"...", "..#", "..#"}},
                      PatBltCase{"WhollyOff", 0, 3, 3, 3, {"...", "...", "..."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatBlt, RefusesOtherOperationsAndEmptySizes) {
    FakeWindow window(2, 2);
    WindowDC dc(window);
    constexpr DWORD kWhiteness = 0x00FF0062;

    EXPECT_EQ(PatBlt(dc.Get(), 0, 0, 2, 2, kWhiteness), FALSE);
    // A negative height is refused, not taken as a rectangle running upwards.
    EXPECT_EQ(PatBlt(dc.Get(), 0, 0, 2, -1, BLACKNESS), FALSE);
    EXPECT_EQ(PatBlt(nullptr, 0, 0, 2, 2, BLACKNESS), FALSE);
    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"..", ".."}));
}

}  // namespace
