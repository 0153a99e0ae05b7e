#include "effects/edge_effect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/effects/test_frame.h"

namespace {

// The effect as described, with the outermost rows and columns flat: the classes and their
// Laplacian from a copy of the frame before the effect, the results in a scratch image.
std::vector<uint8_t> ReferenceEdge(const std::vector<uint8_t>& frame, int width, int height,
                                   int bitCount, int threshold) {
    const int px = bitCount / 8;
    const int stride = DibStride(width, bitCount);
    auto classOf = [&](int x, int y) { return frame[y * stride + x * px] <= threshold ? 255 : 0; };
    std::vector<uint8_t> result = frame;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t value = 254;
            if (y >= 1 && y <= height - 2 && x >= 1 && x <= width - 2) {
                int d = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int k = g_aLaplacianKernel[(dy + 1) * 3 + (dx + 1)];
                        if (k != 0) {
                            d += k * classOf(x + dx, y + dy);
                        }
                    }
                }
                value = d == 0 ? 254 : 1;
            }
            for (int b = 0; b < 3; ++b) {
                result[y * stride + x * px + b] = value;
            }
        }
    }
    return result;
}

// The frame's first bytes as text, top memory row first: '#' for 1, '.' for 254.
std::string Drawing(TestFrame& frame) {
    std::string text;
    for (int y = 0; y < frame.header()->biHeight; ++y) {
        for (int x = 0; x < frame.header()->biWidth; ++x) {
            const uint8_t* p = frame.at(x, y);
            text += p[0] == 1 && p[1] == 1 && p[2] == 1         ? '#'
                    : p[0] == 254 && p[1] == 254 && p[2] == 254 ? '.'
                                                                : '?';
        }
        text += '\n';
    }
    return text;
}

TEST(EdgeEffect, KernelIsTheFourNeighbourLaplacian) {
    const int16_t expected[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(g_aLaplacianKernel[i], expected[i]) << i;
    }
}

TEST(EdgeEffect, SingleBrightPixelGivesAPlus) {
    TestFrame frame(7, 7);
    frame.FillGrey(30);
    frame.SetGrey(3, 3, 200);
    EXPECT_EQ(EdgeEffect(100, frame.header()), 0);
    EXPECT_EQ(Drawing(frame),
              ".......\n"
              ".......\n"
              "...#...\n"
              "..###..\n"
              "...#...\n"
              ".......\n"
              ".......\n");
}

TEST(EdgeEffect, StraightBoundaryIsTwoPixelsWide) {
    TestFrame frame(8, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            frame.SetGrey(x, y, x < 4 ? 60 : 180);
        }
    }
    EdgeEffect(100, frame.header());
    EXPECT_EQ(Drawing(frame),
              "........\n"
              "...##...\n"
              "...##...\n"
              "...##...\n"
              "........\n");
}

// True when exactly the pixel (x, y) and its four direct neighbours are 1, 1, 1 and every
// other pixel is 254, 254, 254.
bool IsPlusAt(TestFrame& frame, int px, int py) {
    for (int y = 0; y < frame.header()->biHeight; ++y) {
        for (int x = 0; x < frame.header()->biWidth; ++x) {
            const bool onPlus =
                (x == px && std::abs(y - py) <= 1) || (y == py && std::abs(x - px) <= 1);
            const uint8_t expected = onPlus ? 1 : 254;
            const uint8_t* p = frame.at(x, y);
            if (p[0] != expected || p[1] != expected || p[2] != expected) {
                return false;
            }
        }
    }
    return true;
}

bool IsFlat(TestFrame& frame) {
    return IsPlusAt(frame, -5, -5);
}

// A grey value equal to the threshold is in the class of the darker values: at 120 the pixel
// joins the field, at 100 the field stays below the pixel, at 99 both are above the threshold.
// On a small frame and on one wide enough for the vectorised path, at both pixel sizes.
TEST(EdgeEffect, ValueAtTheThresholdIsInTheLowerClass) {
    struct Case {
        int threshold;
        bool outlined;
    };
    for (const int bitCount : {24, 32}) {
        for (const int width : {5, 70}) {
            for (const Case c :
                 {Case{120, false}, Case{119, true}, Case{100, true}, Case{99, false}}) {
                TestFrame frame(width, 5, bitCount);
                frame.FillGrey(100);
                frame.SetGrey(width / 2, 2, 120);
                EdgeEffect(c.threshold, frame.header());
                EXPECT_TRUE(c.outlined ? IsPlusAt(frame, width / 2, 2) : IsFlat(frame))
                    << "threshold " << c.threshold << ", " << width << " wide, " << bitCount
                    << " bits";
            }
        }
    }
}

TEST(EdgeEffect, ThresholdsOutsideTheGreyRangeGiveOneClass) {
    std::mt19937 random(19);
    for (const int threshold : {-1, -40, INT_MIN, 255, 256, 1000, INT_MAX}) {
        TestFrame frame(70, 6);
        frame.FillRandom(random);
        EdgeEffect(threshold, frame.header());
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 70; ++x) {
                for (int b = 0; b < 3; ++b) {
                    ASSERT_EQ(frame.at(x, y)[b], 254) << threshold << " at " << x << ", " << y;
                }
            }
        }
    }
}

// A frame of outlines fed back: the 1s it holds are the lowest grey and must not leak into the
// classes of the pixels after them.
TEST(EdgeEffect, ClassesComeFromTheFrameBeforeTheEffect) {
    TestFrame frame(6, 6);
    frame.FillGrey(254);
    for (int y = 0; y < 6; ++y) {
        frame.SetGrey(2, y, 1);
    }
    EdgeEffect(100, frame.header());
    EXPECT_EQ(Drawing(frame),
              "......\n"
              ".###..\n"
              ".###..\n"
              ".###..\n"
              ".###..\n"
              "......\n");
}

TEST(EdgeEffect, MatchesTheDescriptionOnEveryShape) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> level(0, 254);
    for (const FrameShape& shape : FrameShapes()) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " at "
                                        << shape.bitCount << " bits");
        TestFrame frame(shape.width, shape.height, shape.bitCount);
        frame.FillRandom(random);
        const int threshold = level(random);
        const std::vector<uint8_t> expected =
            ReferenceEdge(frame.Bytes(), shape.width, shape.height, shape.bitCount, threshold);
        EdgeEffect(threshold, frame.header());
        EXPECT_EQ(frame.Bytes(), expected);
    }
}

// Grey pictures with regions, as the composition hands them over, at the reduced size.
TEST(EdgeEffect, MatchesTheDescriptionOnAGreyPicture) {
    TestFrame frame(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int dx = x - 160;
            const int dy = y - 120;
            frame.SetGrey(x, y, dx * dx + dy * dy < 80 * 80 ? 230 : (x / 40 + y / 30) * 12);
        }
    }
    const std::vector<uint8_t> expected = ReferenceEdge(frame.Bytes(), 320, 240, 24, 220);
    EdgeEffect(220, frame.header());
    EXPECT_EQ(frame.Bytes(), expected);
}

}  // namespace
