#include <gtest/gtest.h>

#include <random>

#include "gdi_test_support.h"
#include "tests/support/cpu_tiers.h"

namespace {

using gdi_test::Dib;
using gdi_test::FakeWindow;
using gdi_test::kUntouched;
using gdi_test::LabelledDib;
using gdi_test::Labels;
using gdi_test::Pixel;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

struct StretchCase {
    // Becomes the suffix of the generated test name as well as the printed value, so it has to be
    // unique in the table and made of characters GoogleTest accepts in names.
    const char* name;
    int pictureWidth, pictureHeight;
    int windowWidth, windowHeight;
    int xDest, yDest, destWidth, destHeight;
    // ySrc counts up from the picture's bottom row. In a 2 x 3 picture "ab", "cd", "ef", ySrc 1
    // with height 2 picks "ab" and "cd", while ySrc 0 picks "cd" and "ef".
    int xSrc, ySrc, srcWidth, srcHeight;
    // One string per window row from the top, with a dot where nothing was drawn. Each letter
    // follows from rounding down: destination offset times source size over destination size. Five
    // columns over three give 0, 1, 3, so "abd"; three over five give 0, 0, 1, 1, 2, so "aabbc".
    Rows expected;
};

// GoogleTest finds this overload by argument type and prints the case name on failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.name;
}

class StretchDIBitsLayout : public TierTable<StretchCase> {};

TEST_P(StretchDIBitsLayout, PlacesEverySourcePixelWhereExpected) {
    const StretchCase& c = Param();
    const Dib dib = LabelledDib(c.pictureWidth, c.pictureHeight);
    FakeWindow window(c.windowWidth, c.windowHeight);
    WindowDC dc(window);

    const int result =
        StretchDIBits(dc.Get(), c.xDest, c.yDest, c.destWidth, c.destHeight, c.xSrc, c.ySrc,
                      c.srcWidth, c.srcHeight, dib.Pixels(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);

    EXPECT_EQ(result, c.srcHeight);
    EXPECT_EQ(Labels(window.Surface(), c.pictureWidth), c.expected);
}

// Pictures are labelled row by row from the top: a 3 x 2 picture reads "abc" over "def".
INSTANTIATE_TEST_SUITE_P(
    Tiers, StretchDIBitsLayout,
    OnEveryTier<StretchCase>(::testing::Values(
        StretchCase{"OneToOneOnPaddedRows",
                    3,
                    2,
                    5,
                    4,
                    1,
                    1,
                    3,
                    2,
                    0,
                    0,
                    3,
                    2,
                    {".....", ".abc.", ".def.", "....."}},
        StretchCase{
            "Doubled", 2, 2, 4, 4, 0, 0, 4, 4, 0, 0, 2, 2, {"aabb", "aabb", "ccdd", "ccdd"}},
        StretchCase{
            "HalvedDropsOddRowsAndColumns", 4, 4, 2, 2, 0, 0, 2, 2, 0, 0, 4, 4, {"ac", "ik"}},
        StretchCase{"ThreeColumnsOverFive", 3, 1, 5, 1, 0, 0, 5, 1, 0, 0, 3, 1, {"aabbc"}},
        StretchCase{"FiveColumnsOverThree", 5, 1, 3, 1, 0, 0, 3, 1, 0, 0, 5, 1, {"abd"}},
        StretchCase{
            "LeftAndTopPastTheEdge", 3, 3, 3, 3, -1, -1, 3, 3, 0, 0, 3, 3, {"ef.", "hi.", "..."}},
        StretchCase{
            "RightAndBottomPastTheEdge", 3, 3, 3, 3, 1, 1, 3, 3, 0, 0, 3, 3, {"...", ".ab", ".de"}},
        StretchCase{"WhollyRightOfTheWindow", 2, 2, 2, 2, 2, 0, 2, 2, 0, 0, 2, 2, {"..", ".."}},
        StretchCase{"WhollyAboveTheWindow", 2, 2, 2, 2, 0, -2, 2, 2, 0, 0, 2, 2, {"..", ".."}},
        StretchCase{"SourcePastThePicturesRight", 3, 1, 4, 1, 0, 0, 3, 1, 2, 0, 3, 1, {"c..."}},
        StretchCase{"SourceLeftOfThePicture", 3, 1, 4, 1, 0, 0, 3, 1, -1, 0, 3, 1, {".ab."}},
        StretchCase{"StretchedSourceStartingLeftOfThePicture",
                    3,
                    1,
                    5,
                    1,
                    0,
                    0,
                    5,
                    1,
                    -1,
                    0,
                    3,
                    1,
                    {"..aab"}},
        StretchCase{
            "StretchedSourceEndingPastThePicture", 3, 1, 5, 1, 0, 0, 5, 1, 1, 0, 3, 1, {"bbcc."}},
        StretchCase{"SourceCountedFromTheBottom", 2, 3, 2, 2, 0, 0, 2, 2, 0, 1, 2, 2, {"ab", "cd"}},
        StretchCase{"SourceAtTheBottom", 2, 3, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, {"cd", "ef"}},
        StretchCase{"SourceBelowThePicture", 2, 2, 2, 2, 0, 0, 2, 2, 0, -1, 2, 2, {"cd", ".."}},
        StretchCase{
            "StretchedAndClipped", 2, 2, 3, 3, -1, -1, 4, 4, 0, 0, 2, 2, {"abb", "cdd", "cdd"}})),
    TierCaseName<StretchCase>);

class StretchDIBitsPixels : public TierTest {};

TEST_P(StretchDIBitsPixels, CarriesEveryByteValueUnchangedAndKeepsBlackBlack) {
    Dib dib(256, 1);
    for (int x = 0; x < 256; ++x) {
        dib.Set(x, 0, Pixel(x, 255 - x, x ^ 0x5A));
    }
    dib.Set(0, 0, Pixel(0, 0, 0));
    FakeWindow window(256, 1);
    WindowDC dc(window);

    StretchDIBits(dc.Get(), 0, 0, 256, 1, 0, 0, 256, 1, dib.Pixels(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);

    EXPECT_EQ(window.At(0, 0), Pixel(0, 0, 0));
    for (int x = 1; x < 256; ++x) {
        ASSERT_EQ(window.At(x, 0), Pixel(x, 255 - x, x ^ 0x5A)) << "x " << x;
    }
}

// The per-frame sizes run through the row-repeating and column-table paths; each window pixel
// is checked against the picture byte it must come from.
TEST_P(StretchDIBitsPixels, FrameSizedCopiesMatchThePictureBytes) {
    struct Size {
        int pictureWidth, pictureHeight;
    };
    for (const Size size : {Size{640, 480}, Size{320, 240}}) {
        Dib dib(size.pictureWidth, size.pictureHeight);
        std::mt19937 random(size.pictureWidth);
        for (int y = 0; y < size.pictureHeight; ++y) {
            for (int x = 0; x < size.pictureWidth; ++x) {
                dib.Set(x, y, random() | 0xFF000000u);
            }
        }
        FakeWindow window(640, 480);
        WindowDC dc(window);
        StretchDIBits(dc.Get(), 0, 0, 640, 480, 0, 0, size.pictureWidth, size.pictureHeight,
                      dib.Pixels(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);

        const int scale = 640 / size.pictureWidth;
        const int stride = DibStride(size.pictureWidth, 24);
        int mismatches = 0;
        for (int y = 0; y < 480; ++y) {
            const uint8_t* row =
                dib.Pixels() + static_cast<size_t>(size.pictureHeight - 1 - y / scale) * stride;
            for (int x = 0; x < 640; ++x) {
                const uint8_t* bgr = row + 3 * (x / scale);
                mismatches += window.At(x, y) != Pixel(bgr[2], bgr[1], bgr[0]);
            }
        }
        EXPECT_EQ(mismatches, 0) << size.pictureWidth << " x " << size.pictureHeight;
    }
}

// One to one, rows of every length up to a few vector steps and some longer, starting at every
// place in a 32-byte stretch of the window's row and at several columns of the picture: the
// first and last pixels of a row go by other steps than its middle.
TEST_P(StretchDIBitsPixels, OneToOneRowsOfAnyLengthAtAnyPlace) {
    std::mt19937 random(17);
    std::vector<int> widths;
    for (int width = 1; width <= 80; ++width) {
        widths.push_back(width);
    }
    for (const int width : {127, 128, 129, 130, 131, 639, 640}) {
        widths.push_back(width);
    }
    for (const int width : widths) {
        for (const int xSrc : {0, 1, 3}) {
            const int pictureWidth = width + xSrc;  // the run ends at the picture's last column
            Dib dib(pictureWidth, 2);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < pictureWidth; ++x) {
                    dib.Set(x, y, random() | 0xFF000000u);
                }
            }
            FakeWindow window(width + 8, 2);
            WindowDC dc(window);
            for (int xDest = 0; xDest < 8; ++xDest) {
                window.Surface().fill(kUntouched);
                StretchDIBits(dc.Get(), xDest, 0, width, 2, xSrc, 0, width, 2, dib.Pixels(),
                              dib.Info(), DIB_RGB_COLORS, SRCCOPY);
                int wrong = 0;
                for (int y = 0; y < 2; ++y) {
                    const uint8_t* row =
                        dib.Pixels() + static_cast<size_t>(1 - y) * DibStride(pictureWidth, 24);
                    for (int x = 0; x < width + 8; ++x) {
                        uint32_t expected = kUntouched;
                        if (x >= xDest && x < xDest + width) {
                            const uint8_t* bgr = row + 3 * (xSrc + x - xDest);
                            expected = Pixel(bgr[2], bgr[1], bgr[0]);
                        }
                        wrong += window.At(x, y) != expected;
                    }
                }
                ASSERT_EQ(wrong, 0) << "width " << width << " xSrc " << xSrc << " xDest " << xDest;
            }
        }
    }
}

TEST(StretchDIBits, TellsTheWindowOnlyWhenItDrew) {
    const Dib dib = LabelledDib(2, 2);
    FakeWindow window(2, 2);
    WindowDC dc(window);

    StretchDIBits(dc.Get(), 5, 5, 2, 2, 0, 0, 2, 2, dib.Pixels(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);
    // The destination starts at (5, 5), beyond the 2 x 2 window, so there is nothing to report.
    EXPECT_EQ(window.Changes(), 0);
    StretchDIBits(dc.Get(), 1, 1, 2, 2, 0, 0, 2, 2, dib.Pixels(), dib.Info(), DIB_RGB_COLORS,
                  SRCCOPY);
    // Only one pixel of this copy falls inside the window, and that is enough for a notification.
    EXPECT_EQ(window.Changes(), 1);
}

struct RefusedCase {
    const char* name;
    // Edits the header in place before the call. A plain function pointer suffices because the
    // lambdas in the table capture nothing.
    void (*spoil)(BITMAPINFOHEADER&);
    bool nullBits;
    UINT usage;
    DWORD rop;
    // Both are 2 unless the case is about that argument, so that a refusal can be put down to a
    // single cause.
    int destWidth, srcHeight;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class StretchDIBitsRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StretchDIBitsRefuses, AndLeavesTheWindowAlone) {
    const RefusedCase& c = GetParam();
    Dib dib = LabelledDib(2, 2);
    // Has to come after the picture is built and before the call, so that a valid picture is
    // presented with a wrong header.
    c.spoil(dib.Header());
    FakeWindow window(2, 2);
    WindowDC dc(window);

    const int result =
        StretchDIBits(dc.Get(), 0, 0, c.destWidth, 2, 0, 0, 2, c.srcHeight,
                      c.nullBits ? nullptr : dib.Pixels(), dib.Info(), c.usage, c.rop);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(Labels(window.Surface(), 2), (Rows{"..", ".."}));
    EXPECT_EQ(window.Changes(), 0);
}

// For cases where the header stays valid and the fault lies in another argument.
void Keep(BITMAPINFOHEADER&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchDIBitsRefuses,
    ::testing::Values(RefusedCase{"ThirtyTwoBits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; },
                                  false, DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"Compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; },
                                  false, DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"TopDown", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }, false,
                                  DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"NoWidth", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, false,
                                  DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"ShortHeader", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, false,
                                  DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"NoBits", Keep, true, DIB_RGB_COLORS, SRCCOPY, 2, 2},
                      RefusedCase{"PaletteIndices", Keep, false, 1, SRCCOPY, 2, 2},
                      RefusedCase{"OtherRasterOperation", Keep, false, DIB_RGB_COLORS, BLACKNESS, 2,
                                  2},
                      RefusedCase{"NoDestinationWidth", Keep, false, DIB_RGB_COLORS, SRCCOPY, 0, 2},
                      RefusedCase{"MirroredSource", Keep, false, DIB_RGB_COLORS, SRCCOPY, 2, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StretchDIBits, RefusesAHandleThatIsNoDeviceContext) {
    const Dib dib = LabelledDib(2, 2);
    int notADeviceContext = 0;
    // This handle is not null and points at a live variable, so a null check alone would not turn
    // it away; the second call covers null itself.
    EXPECT_EQ(StretchDIBits(reinterpret_cast<HDC>(&notADeviceContext), 0, 0, 2, 2, 0, 0, 2, 2,
                            dib.Pixels(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, dib.Pixels(), dib.Info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
}

INSTANTIATE_TEST_SUITE_P(Tiers, StretchDIBitsPixels, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

}  // namespace
