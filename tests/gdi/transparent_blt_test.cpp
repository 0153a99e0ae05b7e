#include <gtest/gtest.h>

#include <random>

#include "gdi_test_support.h"
#include "tests/support/cpu_tiers.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::FillLabelled;
using gdi_test::Labels;
using gdi_test::MemorySurface;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

// PatBlt with BLACKNESS paints this colour, so with this key the blackened pixels of a picture are
// the ones left out.
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The colour of label 'a' (LabelPixel(0, 0, width)).
constexpr COLORREF kLabelA = RGB(100, 50, 200);

// One copy and the letters it should leave in the window. The target may start at negative
// positions or run past the window, and the source may be larger than the picture. What falls
// outside either one is expected as dots.
struct TransparentCase {
    const char* name;
    int pictureWidth, pictureHeight;
    std::vector<POINT> blackened;  // pixels of the labelled picture painted black
    int windowWidth, windowHeight;
    int xDest, yDest, destWidth, destHeight;
    int xSrc, ySrc, srcWidth, srcHeight;
    COLORREF transparent;
    // One string for each window row, not for each picture row.
    Rows expected;
};

// GoogleTest finds this through the type's namespace and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TransparentCase& c, std::ostream* os) {
    *os << c.name;
}

class TransparentBltLayout : public TierTable<TransparentCase> {};

TEST_P(TransparentBltLayout, CopiesAllButTheTransparentColour) {
    const TransparentCase& c = Param();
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

class TransparentBltPixels : public TierTest {};

// A picture drawn into between copies, or copied with another transparent colour, is copied as
// it now is.
TEST_P(TransparentBltPixels, RepeatedCopiesFollowThePictureAndTheKey) {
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
    Tiers, TransparentBltLayout,
    OnEveryTier<TransparentCase>(::testing::Values(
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
            {"abc.efgh........qrst.vwxyz"}})),
    TierCaseName<TransparentCase>);

// Copies of a random picture whose key pixels come in runs, as a face's do, one to one,
// stretched and shrunk, against the nearest-neighbour rule itself: target offset k takes source
// index start + k * sourceLength / targetLength, the key's pixels leave the target alone, and
// what lies outside either picture is not touched. The widths run around eight and past it,
// from pictures narrower than eight, and the copies are cut by every edge of the target. Each
// copy is made three times over, as a face is drawn frame after frame: the later copies go by
// the runs the earlier ones found in the picture.
TEST_P(TransparentBltPixels, CopiesFollowTheNearestSourcePixel) {
    struct Stretch {
        int pictureWidth, pictureHeight;
        int xSrc, ySrc, srcWidth, srcHeight;
        int windowWidth, windowHeight;
        int xDest, yDest, destWidth, destHeight;
        COLORREF key;
    };
    const Stretch stretches[] = {
        {160, 160, 0, 0, 160, 160, 340, 340, 5, 7, 320, 320, kBlack},  // a face, doubled
        {37, 23, 0, 0, 37, 23, 60, 40, -9, -4, 75, 50, kBlack},
        {13, 11, 0, 0, 13, 11, 64, 40, 30, 3, 40, 33, kBlack},
        {50, 30, 10, 5, 20, 10, 70, 30, 2, 2, 47, 23, kLabelA},
        {5, 5, 0, 0, 5, 5, 20, 12, 1, 1, 17, 9, kBlack},  // narrower than eight
        {7, 3, 0, 0, 7, 3, 40, 4, 0, 0, 8, 3, kBlack},
        {7, 3, 0, 0, 7, 3, 40, 4, 0, 0, 9, 3, kBlack},
        {7, 3, 0, 0, 7, 3, 40, 4, 0, 0, 15, 3, kBlack},
        {7, 3, 0, 0, 7, 3, 40, 4, 0, 0, 16, 3, kBlack},
        {7, 3, 0, 0, 7, 3, 40, 4, 0, 0, 17, 3, kBlack},
        {9, 4, 0, 0, 9, 4, 20, 5, 0, 0, 8, 4, kBlack},  // shrunk by little: nine to eight
        {100, 50, 0, 0, 100, 50, 40, 25, 3, 2, 33, 20, kBlack},
        {40, 20, 0, 0, 40, 20, 40, 20, -5, 0, 36, 20, kBlack},
        {64, 8, 0, 0, 64, 8, 80, 8, 0, 0, 66, 8, kBlack},        // the last eight at the row's end
        {30, 30, 0, 0, 30, 30, 50, 50, 10, 10, 90, 90, kBlack},  // past the right and bottom
        {160, 160, 0, 0, 160, 160, 200, 200, 10, 10, 160, 160, kBlack},  // one to one
        {50, 30, 0, 0, 50, 30, 60, 40, 3, 1, 50, 30, kLabelA},
        {37, 23, 5, 2, 30, 20, 40, 30, -7, 3, 30, 20, kBlack},
        {64, 9, 0, 0, 64, 9, 70, 9, 1, 0, 64, 9, kBlack},
    };
    std::mt19937 random(7);
    for (const Stretch& c : stretches) {
        SCOPED_TRACE(testing::Message()
                     << c.pictureWidth << "x" << c.pictureHeight << " -> " << c.destWidth << "x"
                     << c.destHeight << " at " << c.xDest << "," << c.yDest);
        const uint32_t keyPixel =
            gdi_test::Pixel(GetRValue(c.key), GetGValue(c.key), GetBValue(c.key));
        std::vector<uint32_t> pixels(static_cast<size_t>(c.pictureWidth) * c.pictureHeight);
        bool bKeyed = false;
        for (uint32_t& pixel : pixels) {
            if (random() % 5 == 0) {
                bKeyed = !bKeyed;
            }
            pixel = bKeyed ? keyPixel
                           : gdi_test::Pixel(static_cast<int>(random() % 256),
                                             static_cast<int>(random() % 256), 1 + random() % 255);
        }
        gdi_test::Dib dib(c.pictureWidth, c.pictureHeight);
        for (int y = 0; y < c.pictureHeight; ++y) {
            for (int x = 0; x < c.pictureWidth; ++x) {
                dib.Set(x, y, pixels[static_cast<size_t>(y) * c.pictureWidth + x]);
            }
        }
        MemorySurface picture(c.pictureWidth, c.pictureHeight);
        ASSERT_EQ(StretchDIBits(picture.Get(), 0, 0, c.pictureWidth, c.pictureHeight, 0, 0,
                                c.pictureWidth, c.pictureHeight, dib.Pixels(), dib.Info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  c.pictureHeight);
        for (int pass = 0; pass < 3; ++pass) {
            FakeWindow window(c.windowWidth, c.windowHeight);
            WindowDC dc(window);

            EXPECT_EQ(TransparentBlt(dc.Get(), c.xDest, c.yDest, c.destWidth, c.destHeight,
                                     picture.Get(), c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, c.key),
                      TRUE);

            int wrong = 0;
            for (int y = 0; y < c.windowHeight; ++y) {
                for (int x = 0; x < c.windowWidth; ++x) {
                    uint32_t expected = gdi_test::kUntouched;
                    const int kx = x - c.xDest;
                    const int ky = y - c.yDest;
                    if (kx >= 0 && kx < c.destWidth && ky >= 0 && ky < c.destHeight) {
                        const int sx = c.xSrc + kx * c.srcWidth / c.destWidth;
                        const int sy = c.ySrc + ky * c.srcHeight / c.destHeight;
                        const uint32_t source =
                            pixels[static_cast<size_t>(sy) * c.pictureWidth + sx];
                        if (source != keyPixel) {
                            expected = source;
                        }
                    }
                    if (window.At(x, y) != expected && ++wrong <= 3) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex
                                      << window.At(x, y) << ", expected " << expected;
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "pass " << pass;
        }
    }
}

// A face entry that failed to load selects nothing, so the temporary context keeps its black
// first bitmap: the copy then leaves the picture as it was.
TEST(TransparentBlt, FromAFreshMemoryContextLeavesEverythingAlone) {
    HDC fresh = CreateCompatibleDC(nullptr);
    // SelectObject returns the object it replaces, so null here means that nothing was selected.
    EXPECT_EQ(SelectObject(fresh, nullptr), nullptr);
    FakeWindow window(3, 3);
    WindowDC dc(window);

    // The 320 source pixels go to 3, so the target reads source 0, 106 and 213 in each direction.
    // The call still counts as a success although it draws nothing.
    EXPECT_EQ(TransparentBlt(dc.Get(), 0, 0, 3, 3, fresh, 0, 0, 320, 320, kBlack), TRUE);

    EXPECT_EQ(Labels(window.Surface(), 3), (Rows{"...", "...", "..."}));
    // The context is a bare handle with no wrapper object, so the test deletes it itself.
    DeleteDC(fresh);
}

// The count runs on from the window's creation, so the copy that misses the window has to come
// first.
TEST(TransparentBlt, TellsTheWindowOnlyWhenItDrew) {
    MemorySurface picture(2, 2);
    FillLabelled(picture.Get(), 2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    // The target starts at row 2 of a window with rows 0 and 1, just below the last one.
    TransparentBlt(dc.Get(), 0, 2, 2, 2, picture.Get(), 0, 0, 2, 2, kBlack);
    EXPECT_EQ(window.Changes(), 0);
    // One row higher, the picture's top row lands on the window's last row, and the whole copy
    // counts as one change.
    TransparentBlt(dc.Get(), 0, 1, 2, 2, picture.Get(), 0, 0, 2, 2, kBlack);
    EXPECT_EQ(window.Changes(), 1);
}

// Unlike a copy that merely misses the window, these return FALSE: no target width, no source
// height, no source context, no target context. The letters at the end show that none of them
// drew.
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

INSTANTIATE_TEST_SUITE_P(Tiers, TransparentBltPixels, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

}  // namespace
