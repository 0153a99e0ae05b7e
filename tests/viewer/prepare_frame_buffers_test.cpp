#include "viewer/prepare_frame_buffers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/display_mode.h"
#include "tests/viewer/composition_fixture.h"

namespace {

// The viewer's two fields.
struct ViewerBuffers {
    FrameBuffer pFrame;
    FrameBuffer pPrevFrame;
    bool Prepare(int w, int h) { return PrepareFrameBuffers(pFrame, pPrevFrame, w, h); }
    // Needs a successful Prepare first, with w and h no larger than the prepared size, because it
    // reads pPrevFrame without a null check.
    bool StoreIsZero(int w, int h) const {
        const uint8_t* p = FramePixels(pPrevFrame.get());
        for (size_t i = 0; i < FramePixelBytes(w, h); ++i) {
            if (p[i] != 0) {
                return false;
            }
        }
        return true;
    }
};

void ExpectHeader(const BITMAPINFOHEADER* pHeader, int w, int h) {
    EXPECT_EQ(pHeader->biSize, 40u);
    EXPECT_EQ(pHeader->biWidth, w);
    EXPECT_EQ(pHeader->biHeight, h);
    EXPECT_EQ(pHeader->biBitCount, 24);
    EXPECT_EQ(pHeader->biSizeImage, FramePixelBytes(w, h));
}

// Composes a w x h frame with depth everywhere into the buffers (ASan catches any overrun).
void ComposeInto(ViewerBuffers& buffers, int w, int h) {
    TestFrame frame(w, h, std::vector<uint16_t>(size_t(w) * h, 1500));
    // A failed ASSERT leaves only this helper, so the calling test carries on after it.
    ASSERT_TRUE(ComposeFramePixels(frame.Maps(), {DISPLAY_DIFF, FALSE, 20, 200}, 0,
                                   g_afDepthHistogram, buffers.pFrame.get()));
    EXPECT_EQ(PixelAt(buffers.pFrame.get(), w - 1, 0), (Bgr{1, 1, 1}));
}

TEST(FrameBuffers, FirstFrameAllocatesBothWithAZeroStore) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(5, 3));
    ASSERT_NE(buffers.pFrame.get(), nullptr);
    ASSERT_NE(buffers.pPrevFrame.get(), nullptr);
    ExpectHeader(buffers.pFrame.get(), 5, 3);
    ExpectHeader(buffers.pPrevFrame.get(), 5, 3);
    EXPECT_TRUE(buffers.StoreIsZero(5, 3));
    ComposeInto(buffers, 5, 3);
}

TEST(FrameBuffers, SameSizeKeepsTheBlocksAndTheStoreEvenAfterHalving) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(8, 6));
    BITMAPINFOHEADER* pFrame = buffers.pFrame.get();
    BITMAPINFOHEADER* pPrevFrame = buffers.pPrevFrame.get();
    FramePixels(pPrevFrame)[0] = 77;  // what the difference effect remembered
    // Only the header shrinks; the block still has room for 8 x 6. The next Prepare must therefore
    // keep the block and write the full size back into the header.
    pFrame->biWidth = 4;              // as the reduction leaves it
    pFrame->biHeight = 3;
    pFrame->biSizeImage /= 4;

    ASSERT_TRUE(buffers.Prepare(8, 6));
    EXPECT_EQ(buffers.pFrame.get(), pFrame);
    EXPECT_EQ(buffers.pPrevFrame.get(), pPrevFrame);
    EXPECT_EQ(FramePixels(buffers.pPrevFrame.get())[0], 77);
    ExpectHeader(buffers.pFrame.get(), 8, 6);
    ExpectHeader(buffers.pPrevFrame.get(), 8, 6);
}

TEST(FrameBuffers, LargerMapReplacesBothAndZeroesTheStore) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(4, 2));
    // Fills the store with a non-zero value, so that old contents carried into the larger buffer
    // would fail the zero check below.
    std::memset(FramePixels(buffers.pPrevFrame.get()), 9, FramePixelBytes(4, 2));
    ASSERT_TRUE(buffers.Prepare(5, 3));
    ExpectHeader(buffers.pFrame.get(), 5, 3);
    ExpectHeader(buffers.pPrevFrame.get(), 5, 3);
    EXPECT_TRUE(buffers.StoreIsZero(5, 3));
    ComposeInto(buffers, 5, 3);
}

TEST(FrameBuffers, SmallerMapReusesTheBlocksAndGrowingBackReplacesThem) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(6, 4));
    BITMAPINFOHEADER* pFrame = buffers.pFrame.get();
    // 2 x 2 fits in the 6 x 4 block, so the pointer stays the same and only the header changes.
    ASSERT_TRUE(buffers.Prepare(2, 2));
    EXPECT_EQ(buffers.pFrame.get(), pFrame);
    ExpectHeader(buffers.pFrame.get(), 2, 2);
    ExpectHeader(buffers.pPrevFrame.get(), 2, 2);
    ComposeInto(buffers, 2, 2);
    // Larger than the last map again: the blocks are replaced rather than trusted.
    ASSERT_TRUE(buffers.Prepare(6, 4));
    ExpectHeader(buffers.pFrame.get(), 6, 4);
    ComposeInto(buffers, 6, 4);
}

TEST(FrameBuffers, OneMissingBufferReplacesBoth) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(4, 4));
    // Leaves pFrame in place with a matching size, so only the missing store can cause the new
    // allocation.
    buffers.pPrevFrame.reset();
    ASSERT_TRUE(buffers.Prepare(4, 4));
    ASSERT_NE(buffers.pPrevFrame.get(), nullptr);
    EXPECT_TRUE(buffers.StoreIsZero(4, 4));
}

TEST(FrameBuffers, MapsThatCannotBeDescribedSkipTheFrameAndKeepTheBuffers) {
    ViewerBuffers buffers;
    ASSERT_TRUE(buffers.Prepare(4, 4));
    BITMAPINFOHEADER* pFrame = buffers.pFrame.get();
    // Besides zero and negative sides, two sizes are too large at 3 bytes per pixel: 100000 x
    // 100000 needs 30,000,000,000 bytes, beyond 32 bits, and 2^30 x 1 needs 3,221,225,472, which
    // fits an unsigned 32-bit count but not a signed one.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, 4}, std::pair{4, -1},
                        std::pair{100000, 100000}, std::pair{1 << 30, 1}}) {
        EXPECT_FALSE(buffers.Prepare(w, h)) << w << " x " << h;
        // The refusal must come before anything is released or rewritten, so the block and the 4 x
        // 4 header outlast every bad size.
        EXPECT_EQ(buffers.pFrame.get(), pFrame);
        ExpectHeader(buffers.pPrevFrame.get(), 4, 4);
    }
    // With no earlier buffers, a refused size must not allocate any either.
    ViewerBuffers none;
    EXPECT_FALSE(none.Prepare(0, 0));
    EXPECT_EQ(none.pFrame.get(), nullptr);
}

}  // namespace
