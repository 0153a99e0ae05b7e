#include "effects/diff_effect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "tests/effects/test_frame.h"
#include "tests/support/cpu_tiers.h"

namespace {

// Every case on every body this machine has, the portable one first: each under a cap that
// allows its tier and none above.
class DiffEffectTest : public TierTest {};

INSTANTIATE_TEST_SUITE_P(Tiers, DiffEffectTest, testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

// The effect as described, pixel by pixel: byte 0 against the store's byte 0, bytes 0 to 2
// written, the store's byte 0 remembered and its other bytes left alone.
void ReferenceDiff(std::vector<uint8_t>& frame, std::vector<uint8_t>& store, int width, int height,
                   int bitCount) {
    const int px = bitCount / 8;
    const int stride = DibStride(width, bitCount);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int n = y * stride + x * px;
            const uint8_t c = frame[n];
            const uint8_t value = std::abs(c - store[n]) <= 20 ? 255 : 1;
            frame[n] = frame[n + 1] = frame[n + 2] = value;
            store[n] = c;
        }
    }
}

// Pairs of previous and current grey values and the painted value, on both sides of the
// boundary and in both directions.
struct DiffCase {
    uint8_t previous, current, painted;
};
constexpr DiffCase kDiffCases[] = {
    {100, 120, 255}, {100, 121, 1}, {120, 100, 255}, {121, 100, 1}, {0, 20, 255}, {0, 21, 1},
    {255, 235, 255}, {255, 234, 1}, {0, 255, 1},     {255, 0, 1},   {7, 7, 255},  {0, 0, 255},
};

// Laid out over a frame wide enough for the block path and its short tail.
TEST_P(DiffEffectTest, StillUpToTwentyChangedFromTwentyOne) {
    constexpr int kCases = sizeof kDiffCases / sizeof kDiffCases[0];
    TestFrame frame(150, 3);
    TestFrame store(150, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 150; ++x) {
            const DiffCase& c = kDiffCases[(x + y) % kCases];
            frame.SetGrey(x, y, c.current);
            store.at(x, y)[0] = c.previous;
            store.at(x, y)[1] = 77;
            store.at(x, y)[2] = 88;
        }
    }
    EXPECT_EQ(DiffEffect(frame.header(), store.pixels()), 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 150; ++x) {
            const DiffCase& c = kDiffCases[(x + y) % kCases];
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << ": " << int(c.previous)
                                            << " -> " << int(c.current));
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(frame.at(x, y)[b], c.painted);
            }
            EXPECT_EQ(store.at(x, y)[0], c.current);
            EXPECT_EQ(store.at(x, y)[1], 77);
            EXPECT_EQ(store.at(x, y)[2], 88);
        }
    }
}

TEST_P(DiffEffectTest, SecondOfTwoIdenticalFramesIsAllWhite) {
    std::mt19937 random(2);
    std::uniform_int_distribution<int> grey(0, 255);
    TestFrame picture(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            picture.SetGrey(x, y, static_cast<uint8_t>(grey(random)));
        }
    }
    TestFrame store(320, 240);
    TestFrame frame(320, 240);
    for (int pass = 0; pass < 2; ++pass) {
        std::memcpy(frame.pixels(), picture.pixels(), picture.size());
        DiffEffect(frame.header(), store.pixels());
    }
    for (size_t i = 0; i < frame.size(); ++i) {
        ASSERT_EQ(frame.pixels()[i], 255) << "byte " << i;
    }
}

// Only the first byte of a pixel is its grey value.
TEST_P(DiffEffectTest, ComparesTheFirstByteOnly) {
    TestFrame frame(100, 1);
    TestFrame store(100, 1);
    for (int x = 0; x < 100; ++x) {
        frame.at(x, 0)[0] = 50;
        frame.at(x, 0)[1] = x % 2 ? 0 : 255;
        frame.at(x, 0)[2] = 200;
        store.at(x, 0)[0] = x % 3 ? 50 : 71;
    }
    DiffEffect(frame.header(), store.pixels());
    for (int x = 0; x < 100; ++x) {
        const uint8_t painted = x % 3 ? 255 : 1;
        EXPECT_EQ(frame.at(x, 0)[0], painted) << x;
        EXPECT_EQ(frame.at(x, 0)[1], painted) << x;
        EXPECT_EQ(frame.at(x, 0)[2], painted) << x;
    }
}

// Widths around the vector steps leave tails of every length.
TEST_P(DiffEffectTest, MatchesTheDescriptionOnEveryShape) {
    std::mt19937 random(13);
    for (const FrameShape& shape : FrameShapes()) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " at "
                                        << shape.bitCount << " bits");
        TestFrame frame(shape.width, shape.height, shape.bitCount);
        TestFrame store(shape.width, shape.height, shape.bitCount);
        frame.FillRandom(random);
        store.FillRandom(random);
        // Near values as well as far ones.
        std::uniform_int_distribution<int> near(-21, 21);
        for (size_t i = 0; i < frame.size(); i += 2) {
            store.pixels()[i] = static_cast<uint8_t>(frame.pixels()[i] + near(random));
        }
        std::vector<uint8_t> expectedFrame = frame.Bytes();
        std::vector<uint8_t> expectedStore = store.Bytes();
        ReferenceDiff(expectedFrame, expectedStore, shape.width, shape.height, shape.bitCount);
        DiffEffect(frame.header(), store.pixels());
        EXPECT_EQ(frame.Bytes(), expectedFrame);
        EXPECT_EQ(store.Bytes(), expectedStore);
    }
}

// The composition passes the store of the full-size frame and the reduced frame: the store is
// used in the reduced layout, its first bytes only, and the rest of it is not touched.
TEST_P(DiffEffectTest, UsesTheStoreInTheFramesCurrentLayout) {
    std::mt19937 random(17);
    TestFrame store(64, 48);
    store.FillRandom(random);
    TestFrame frame(32, 24);
    frame.FillRandom(random);
    std::vector<uint8_t> expectedFrame = frame.Bytes();
    std::vector<uint8_t> expectedStore = store.Bytes();
    ReferenceDiff(expectedFrame, expectedStore, 32, 24, 24);
    DiffEffect(frame.header(), store.pixels());
    EXPECT_EQ(frame.Bytes(), expectedFrame);
    EXPECT_EQ(store.Bytes(), expectedStore);
}

}  // namespace
