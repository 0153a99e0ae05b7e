/*
 * Runs HalveFrame on in-memory frames and checks the header and every pixel byte afterwards.
 * ReferenceHalve works out the expected bytes from a snapshot, which has to be taken before the
 * call because the reduction happens in place. Hand-computed cases cover rounding and row
 * placement, while seeded random frames cover the full size, a range of shapes and an untouched
 * bit depth. The buffer keeps its original length throughout, so comparing Bytes() also covers
 * what lies beyond the reduced picture.
 */
#include "effects/halve_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/effects/test_frame.h"

namespace {

// The reduction as described, pixel by pixel, from a copy of the frame taken before it: each
// destination byte the rounded-down mean of its 2 x 2 block, destination rows at the new
// width's row length, every other byte as it was.
std::vector<uint8_t> ReferenceHalve(const std::vector<uint8_t>& source, int width, int height,
                                    int bitCount) {
    const int px = bitCount / 8;
    const int stride = DibStride(width, bitCount);
    const int newStride = DibStride(width / 2, bitCount);
    std::vector<uint8_t> result = source;
    // Stopping at r + 1 < height drops an odd last row, as the loop over k drops an odd last
    // column: width 5 gives k = 0 and 1, and column 4 goes unread.
    for (int r = 0; r + 1 < height; r += 2) {
        for (int k = 0; 2 * k + 1 < width; ++k) {
            // Only three bytes are averaged. At 32 bits the fourth byte of a destination pixel
            // keeps whatever that position held before.
            for (int b = 0; b < 3; ++b) {
                // Reads come from source, never from result, so means already written cannot feed
                // into later blocks.
                const int sum = source[r * stride + 2 * k * px + b] +
                                source[r * stride + (2 * k + 1) * px + b] +
                                source[(r + 1) * stride + 2 * k * px + b] +
                                source[(r + 1) * stride + (2 * k + 1) * px + b];
                result[(r / 2) * newStride + k * px + b] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
    return result;
}

TEST(HalveFrame, MeansRoundDown) {
    struct Case {
        uint8_t a, b, c, d, mean;
    };
    // The sums 5, 1019 and 510 leave remainders, and give 1, 254 and 127 when rounded down;
    // rounding to nearest would turn 1019 into 255.
    const Case cases[] = {
        {1, 1, 1, 2, 1}, {255, 255, 255, 254, 254}, {0, 0, 0, 3, 0},       {3, 3, 3, 3, 3},
        {0, 0, 0, 4, 1}, {255, 255, 255, 255, 255}, {0, 255, 0, 255, 127},
    };
    for (const Case& c : cases) {
        TestFrame frame(2, 2);
        // Each of the four pixels holds its value in one byte only, so that a mix-up of
        // bytes or pixels shows.
        const uint8_t values[4] = {c.a, c.b, c.c, c.d};
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 3; ++b) {
                // i % 2 and i / 2 put a and b in memory row 0, c and d in row 1.
                frame.at(i % 2, i / 2)[b] = b == 1 ? values[i] : 0;
            }
        }
        HalveFrame(frame.header());
        EXPECT_EQ(frame.at(0, 0)[0], 0);
        EXPECT_EQ(frame.at(0, 0)[1], c.mean)
            << int(c.a) << " " << int(c.b) << " " << int(c.c) << " " << int(c.d);
        EXPECT_EQ(frame.at(0, 0)[2], 0);
    }
}

TEST(HalveFrame, FullSizeFrameHalvesTwice) {
    std::mt19937 random(7);
    TestFrame frame(640, 480);
    frame.FillRandom(random);
    const std::vector<uint8_t> once = ReferenceHalve(frame.Bytes(), 640, 480, 24);
    // The second pass reads the first one's output at 320 x 240, whose rows are already packed at
    // the shorter length.
    const std::vector<uint8_t> twice = ReferenceHalve(once, 320, 240, 24);
    const DWORD fullSize = frame.header()->biSizeImage;

    HalveFrame(frame.header());
    EXPECT_EQ(frame.header()->biWidth, 320);
    EXPECT_EQ(frame.header()->biHeight, 240);
    // Exactly a quarter, since neither width needs padding: 1920 x 480 bytes become 960 x 240.
    EXPECT_EQ(frame.header()->biSizeImage, fullSize / 4);
    EXPECT_EQ(frame.Bytes(), once);

    HalveFrame(frame.header());
    EXPECT_EQ(frame.header()->biWidth, 160);
    EXPECT_EQ(frame.header()->biHeight, 120);
    EXPECT_EQ(frame.header()->biSizeImage, fullSize / 16);
    EXPECT_EQ(frame.Bytes(), twice);
}

TEST(HalveFrame, SingleRowWritesNothing) {
    std::mt19937 random(3);
    TestFrame frame(8, 1);
    frame.FillRandom(random);
    const std::vector<uint8_t> before = frame.Bytes();
    HalveFrame(frame.header());
    EXPECT_EQ(frame.header()->biWidth, 4);
    // One row has no partner to average with, so 1 / 2 leaves height 0 while the width still
    // halves.
    EXPECT_EQ(frame.header()->biHeight, 0);
    EXPECT_EQ(frame.header()->biSizeImage, 0u);
    EXPECT_EQ(frame.Bytes(), before);
}

// Rows of a width that is not a multiple of 4 end in padding, before and after: 10 pixels take
// 32 bytes a row, 5 pixels 16.
TEST(HalveFrame, DestinationRowsFollowTheNewRowLength) {
    TestFrame frame(10, 4);
    // These four pixels form one block, which becomes column 0 of new row 1.
    frame.SetGrey(0, 2, 40);
    frame.SetGrey(1, 2, 40);
    frame.SetGrey(0, 3, 40);
    frame.SetGrey(1, 3, 40);
    HalveFrame(frame.header());
    EXPECT_EQ(frame.header()->biSizeImage, 32u);
    // New row 1 starts at byte 16; with the old row length it would start at 32.
    EXPECT_EQ(frame.pixels()[16], 40);
    EXPECT_EQ(frame.pixels()[17], 40);
    EXPECT_EQ(frame.pixels()[18], 40);
    // Five pixels fill bytes 0 to 14, so byte 15 is padding and would hold 40 if rows were packed
    // without it.
    EXPECT_EQ(frame.pixels()[15], 0);
}

TEST(HalveFrame, MatchesTheDescriptionOnEveryShape) {
    std::mt19937 random(11);
    for (const FrameShape& shape : FrameShapes()) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " at "
                                        << shape.bitCount << " bits");
        TestFrame frame(shape.width, shape.height, shape.bitCount);
        // Random padding and fourth bytes make a stray write to them show up in the comparison.
        frame.FillRandom(random);
        const std::vector<uint8_t> expected =
            ReferenceHalve(frame.Bytes(), shape.width, shape.height, shape.bitCount);
        HalveFrame(frame.header());
        EXPECT_EQ(frame.header()->biWidth, shape.width / 2);
        EXPECT_EQ(frame.header()->biHeight, shape.height / 2);
        EXPECT_EQ(
            frame.header()->biSizeImage,
            static_cast<DWORD>(DibStride(shape.width / 2, shape.bitCount) * (shape.height / 2)));
        EXPECT_EQ(frame.header()->biBitCount, shape.bitCount);
        EXPECT_EQ(frame.Bytes(), expected);
    }
}

TEST(HalveFrame, LeavesOtherBitDepthsAlone) {
    std::mt19937 random(5);
    TestFrame frame(8, 4, 8);
    frame.FillRandom(random);
    const std::vector<uint8_t> before = frame.Bytes();
    HalveFrame(frame.header());
    EXPECT_EQ(frame.header()->biWidth, 8);
    EXPECT_EQ(frame.header()->biHeight, 4);
    EXPECT_EQ(frame.Bytes(), before);
}

}  // namespace
