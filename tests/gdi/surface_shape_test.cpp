#include "platform/presentation/surface_shape.h"

#include <gtest/gtest.h>

#include <random>

#include "gdi_test_support.h"
#include "tests/support/cpu_tiers.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::MemorySurface;
using gdi_test::Pixel;
using gdi_test::WindowDC;
using platform::SurfaceShape;

// The shown (not black) pixels as runs of whole rows, read pixel by pixel.
std::vector<QRect> ScannedRuns(const QImage& picture) {
    std::vector<QRect> runs;
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && (picture.pixel(x, y) & 0xFFFFFFu) == 0) {
                ++x;
            }
            const int start = x;
            while (x < picture.width() && (picture.pixel(x, y) & 0xFFFFFFu) != 0) {
                ++x;
            }
            if (x > start) {
                runs.emplace_back(start, y, x - start, 1);
            }
        }
    }
    return runs;
}

class ShapeBits : public TierTest {};

// The run finder for any key, from raw pixels whose alpha byte varies, against a plain scan:
// widths around the eight pixels of a vector compare and the 64 of a word of bits.
TEST_P(ShapeBits, FindTheRunsOfEveryColourButTheKey) {
    std::mt19937 random(11);
    for (const uint32_t key : {0x000000u, 0xFF00FFu, 0x010203u, 0xFFFFFFu}) {
        for (int width : {1, 7, 8, 9, 63, 64, 65, 130, 700}) {
            SCOPED_TRACE(testing::Message() << "key " << key << ", width " << width);
            std::vector<uint32_t> row(size_t(width) + 1, key);  // one keyed pixel past the end
            for (int x = 0; x < width; ++x) {
                const uint32_t alpha = uint32_t(random() % 256) << 24;
                const unsigned kind = random() % 3;
                // The key, or a colour one bit away from it.
                row[x] = alpha | (kind == 0 ? key : key ^ (1u << (random() % 24)));
            }
            std::vector<uint64_t> bits((size_t(width) + 63) / 64, ~uint64_t{0});
            platform::KeyBits(row.data(), width, key, bits.data());
            std::vector<std::pair<int, int>> found;
            platform::ForEachShownRun(bits.data(), width, [&found](int first, int end) {
                found.emplace_back(first, end);
            });
            std::vector<std::pair<int, int>> scanned;
            for (int x = 0; x < width;) {
                if ((row[x] & 0xFFFFFFu) == key) {
                    ++x;
                    continue;
                }
                const int first = x;
                while (x < width && (row[x] & 0xFFFFFFu) != key) {
                    ++x;
                }
                scanned.emplace_back(first, x);
            }
            EXPECT_EQ(found, scanned);
            if (width % 64 != 0) {
                EXPECT_EQ(bits.back() >> (width % 64), 0u) << "bits past the width";
            }
        }
    }
}

// Black in runs and single pixels, shown pixels of several colours.
void Scribble(QImage& picture, std::mt19937& random, int y) {
    for (int x = 0; x < picture.width(); ++x) {
        const unsigned kind = random() % 4;
        picture.setPixel(x, y, kind == 0 ? Pixel(0, 0, 0) : Pixel(int(random() % 256), 1, 2));
    }
    const int start = int(random() % picture.width());
    const int length = int(random() % (picture.width() - start + 1));
    for (int x = start; x < start + length; ++x) {
        picture.setPixel(x, y, random() % 2 ? Pixel(0, 0, 0) : Pixel(0, 0, 1));
    }
}

// Widths around the 64 pixels of a word of bits; rows copied through the shape, or written
// behind its back and then forgotten.
TEST_P(ShapeBits, FollowsThePictureRowByRow) {
    std::mt19937 random(5);
    for (int width : {1, 2, 63, 64, 65, 127, 128, 129, 200, 640}) {
        SCOPED_TRACE(width);
        QImage picture(width, 5, QImage::Format_RGB32);
        picture.fill(0xFF000000u);
        SurfaceShape shape;
        std::vector<QRect> runs;
        EXPECT_TRUE(shape.Update(picture, runs));
        EXPECT_EQ(runs, ScannedRuns(picture));
        QImage rows(width, 5, QImage::Format_RGB32);
        for (int step = 0; step < 30; ++step) {
            const int y = int(random() % 5);
            Scribble(rows, random, y);
            const auto* row = reinterpret_cast<const uint32_t*>(rows.constScanLine(y));
            if (random() % 2) {
                shape.CopyRow(row, picture, y);
            } else {
                std::memcpy(picture.scanLine(y), row, 4 * size_t(width));
                shape.ForgetRows(y, y + 1);
            }
            std::vector<QRect> updated = {QRect(-5, -5, 1, 1)};
            if (shape.Update(picture, updated)) {
                EXPECT_EQ(updated, ScannedRuns(picture));
            } else {
                // Nothing moved: the runs are left alone and the last ones still hold.
                EXPECT_EQ(updated, (std::vector<QRect>{QRect(-5, -5, 1, 1)}));
            }
            EXPECT_EQ(shape.Runs(), ScannedRuns(picture));
        }
    }
}

TEST_P(ShapeBits, OtherColoursOnTheSamePixelsLeaveTheShape) {
    QImage picture(70, 3, QImage::Format_RGB32);
    picture.fill(0xFF000000u);
    picture.setPixel(3, 1, Pixel(9, 9, 9));
    picture.setPixel(68, 2, Pixel(0, 0, 1));
    SurfaceShape shape;
    std::vector<QRect> runs;
    ASSERT_TRUE(shape.Update(picture, runs));
    QImage recoloured = picture.copy();
    recoloured.setPixel(3, 1, Pixel(200, 0, 0));
    recoloured.setPixel(68, 2, Pixel(1, 0, 0));
    for (int y = 0; y < 3; ++y) {
        shape.CopyRow(reinterpret_cast<const uint32_t*>(recoloured.constScanLine(y)), picture, y);
    }
    EXPECT_EQ(picture, recoloured);
    EXPECT_FALSE(shape.Update(picture, runs));
    EXPECT_EQ(shape.Runs(), (std::vector<QRect>{QRect(3, 1, 1, 1), QRect(68, 2, 1, 1)}));
}

// BitBlt to a window records the rows it copies whole; a copy of part of a row, and any other
// drawing, has the rows read again.
TEST_P(ShapeBits, KeptByCopiesToTheWindow) {
    constexpr int kWidth = 96;
    constexpr int kHeight = 4;
    FakeWindow window(kWidth, kHeight, Pixel(0, 0, 0));
    WindowDC dc(window);
    MemorySurface picture(kWidth, kHeight);
    SurfaceShape* shape = platform::WindowSurfaceShape(window.Handle());
    ASSERT_NE(shape, nullptr);
    std::vector<QRect> runs = {QRect(-5, -5, 1, 1)};
    ASSERT_TRUE(shape->Update(window.Surface(), runs));
    EXPECT_TRUE(runs.empty());  // all black

    // The picture's bitmap starts black; a shown block goes in.
    PatBlt(picture.Get(), 0, 0, kWidth, kHeight, BLACKNESS);
    const gdi_test::Dib block = gdi_test::LabelledDib(10, 2);
    StretchDIBits(picture.Get(), 70, 1, 10, 2, 0, 0, 10, 2, block.Pixels(), block.Info(),
                  DIB_RGB_COLORS, SRCCOPY);
    ASSERT_EQ(BitBlt(dc.Get(), 0, 0, kWidth, kHeight, picture.Get(), 0, 0, SRCCOPY), TRUE);
    ASSERT_TRUE(shape->Update(window.Surface(), runs));
    EXPECT_EQ(runs, ScannedRuns(window.Surface()));

    // The same picture again: nothing moved.
    ASSERT_EQ(BitBlt(dc.Get(), 0, 0, kWidth, kHeight, picture.Get(), 0, 0, SRCCOPY), TRUE);
    EXPECT_FALSE(shape->Update(window.Surface(), runs));

    // Part of a row, and a drawing call of another kind.
    ASSERT_EQ(BitBlt(dc.Get(), 0, 0, 20, kHeight, picture.Get(), 65, 0, SRCCOPY), TRUE);
    ASSERT_TRUE(shape->Update(window.Surface(), runs));
    EXPECT_EQ(runs, ScannedRuns(window.Surface()));
    PatBlt(dc.Get(), 0, 1, kWidth, 1, BLACKNESS);
    ASSERT_TRUE(shape->Update(window.Surface(), runs));
    EXPECT_EQ(runs, ScannedRuns(window.Surface()));
}

INSTANTIATE_TEST_SUITE_P(Tiers, ShapeBits, ::testing::ValuesIn(cpu::TiersToTest()), TierTestName);

}  // namespace
