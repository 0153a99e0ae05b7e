#include "effects/auto_threshold.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/effects/test_frame.h"

namespace {

TEST(AutoThreshold, PictureOfTwoGreyLevels) {
    TestFrame frame(320, 240);
    frame.FillGrey(200);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 100; ++x) {
            frame.SetGrey(x, y, 10);
        }
    }
    EXPECT_EQ(AutoThreshold(frame.header()), 10);
}

TEST(AutoThreshold, SingleLevelAndEmptyFramesGiveMinusOne) {
    TestFrame black(320, 240);
    EXPECT_EQ(AutoThreshold(black.header()), -1);
    TestFrame grey(33, 7);
    grey.FillGrey(128);
    EXPECT_EQ(AutoThreshold(grey.header()), -1);
    TestFrame none(0, 0);
    EXPECT_EQ(AutoThreshold(none.header()), -1);
    TestFrame noRows(16, 0);
    EXPECT_EQ(AutoThreshold(noRows.header()), -1);
}

// The histogram counts first bytes of pixels only: not the other two bytes, not the padding at
// the end of rows of a width that is not a multiple of 4, not a fourth byte.
TEST(AutoThreshold, CountsTheFirstByteOfEveryPixel) {
    std::mt19937 random(37);
    for (const int bitCount : {24, 32}) {
        for (const int width : {5, 6, 7, 64, 67}) {
            TestFrame frame(width, 9, bitCount);
            frame.FillRandom(random);
            for (int y = 0; y < 9; ++y) {
                for (int x = 0; x < width; ++x) {
                    frame.at(x, y)[0] = (x + y) % 3 ? 40 : 220;
                }
            }
            EXPECT_EQ(AutoThreshold(frame.header()), 40) << width << " at " << bitCount;
        }
    }
}

TEST(AutoThreshold, SameAsOtsuThresholdOfTheFramesHistogram) {
    std::mt19937 random(41);
    std::uniform_int_distribution<int> grey(0, 255);
    TestFrame frame(161, 121);
    int histogram[256] = {};
    for (int y = 0; y < 121; ++y) {
        for (int x = 0; x < 161; ++x) {
            // Three blobs of levels with noise.
            const int base = x < 50 ? 30 : (x < 110 ? 120 : 210);
            const uint8_t g = static_cast<uint8_t>(base + grey(random) % 31);
            frame.SetGrey(x, y, g);
            ++histogram[g];
        }
    }
    int result[9] = {};
    OtsuThreshold(result, histogram, 161 * 121);
    EXPECT_EQ(AutoThreshold(frame.header()), result[7]);
}

}  // namespace
