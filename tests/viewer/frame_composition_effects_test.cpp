#include "viewer/frame_composition_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/display_mode.h"
#include "tests/viewer/composition_fixture.h"
#include "viewer/prepare_frame_buffers.h"

namespace {

// A grey frame of the effect modes: the left half near (grey 128), the right half the
// farthest depth (grey 1), in buffers as the viewer holds them.
class EffectsStepTest : public testing::Test {
protected:
    void Compose(int w, int h, int nMode) {
        std::vector<uint16_t> depths(size_t(w) * h);
        for (size_t i = 0; i < depths.size(); ++i) {
            depths[i] = int(i % w) < w / 2 ? 1000 : 2000;
        }
        frame_ = std::make_unique<TestFrame>(w, h, depths);
        ASSERT_TRUE(PrepareFrameBuffers(pFrame_, pPrevFrame_, w, h));
        ASSERT_TRUE(ComposeFramePixels(frame_->Maps(), {nMode, FALSE, 20, 200}, 0,
                                       g_afDepthHistogram, pFrame_.get()));
    }
    // Each interior pixel: `left` for x < boundary, else `right`, and the two columns at the
    // boundary `edge`.
    void ExpectColumns(int nBoundary, uint8_t left, uint8_t right, int nEdge = -1,
                       uint8_t edge = 0) {
        for (int y = 1; y + 1 < pFrame_->biHeight; ++y) {
            for (int x = 1; x + 1 < pFrame_->biWidth; ++x) {
                uint8_t v = x < nBoundary ? left : right;
                if (nEdge >= 0 && (x == nEdge - 1 || x == nEdge)) {
                    v = edge;
                }
                ASSERT_EQ(PixelAt(pFrame_.get(), x, y), (Bgr{v, v, v})) << "x " << x << ", y " << y;
            }
        }
    }

    std::unique_ptr<TestFrame> frame_;
    FrameBuffer pFrame_;
    FrameBuffer pPrevFrame_;
    int nEdgeThreshold_ = 180;
};

TEST_F(EffectsStepTest, DiffHalvesA480RowFrameOnceAndComparesWithTheStore) {
    Compose(640, 480, DISPLAY_DIFF);
    ApplyFrameEffects(DISPLAY_DIFF, 0, 7, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    EXPECT_EQ(pFrame_->biWidth, 320);
    EXPECT_EQ(pFrame_->biHeight, 240);
    // Against the zero-filled store, grey 128 has changed and grey 1 has not.
    ExpectColumns(160, 1, 255);
    EXPECT_EQ(FramePixels(pPrevFrame_.get())[0], 128);  // bottom-left pixel's grey, remembered

    // The same picture again: all still.
    Compose(640, 480, DISPLAY_DIFF);
    ApplyFrameEffects(DISPLAY_DIFF, 0, 8, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    ExpectColumns(160, 255, 255);
}

TEST_F(EffectsStepTest, FramesOf240RowsOrFewerAreNotReduced) {
    Compose(320, 240, DISPLAY_DIFF);
    ApplyFrameEffects(DISPLAY_DIFF, 0, 1, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    EXPECT_EQ(pFrame_->biWidth, 320);
    EXPECT_EQ(pFrame_->biHeight, 240);
    ExpectColumns(160, 1, 255);
}

TEST_F(EffectsStepTest, ReductionRepeatsUntilAtMost240Rows) {
    Compose(8, 961, DISPLAY_DIFF);
    ApplyFrameEffects(DISPLAY_DIFF, 0, 1, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    EXPECT_EQ(pFrame_->biWidth, 2);
    EXPECT_EQ(pFrame_->biHeight, 240);
}

TEST_F(EffectsStepTest, LaplacianRenewsTheThresholdOnEveryHundredthFrame) {
    // Frame 99 keeps the threshold: 180 + 40 puts both greys in one class, no edge.
    Compose(640, 480, DISPLAY_LAPLACIAN);
    ApplyFrameEffects(DISPLAY_LAPLACIAN, 0, 99, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    EXPECT_EQ(nEdgeThreshold_, 180);
    EXPECT_EQ(pFrame_->biHeight, 240);
    ExpectColumns(160, 254, 254);

    // Frame 100 takes the automatic threshold of greys 1 and 128, which is 1: 1 + 40 splits
    // them and outlines the boundary.
    Compose(640, 480, DISPLAY_LAPLACIAN);
    ApplyFrameEffects(DISPLAY_LAPLACIAN, 0, 100, nEdgeThreshold_, pFrame_.get(), pPrevFrame_.get());
    EXPECT_EQ(nEdgeThreshold_, 1);
    ExpectColumns(160, 254, 254, 160, 1);
}

TEST_F(EffectsStepTest, CalibrationAndTheOtherModesLeaveTheFrameAlone) {
    struct Case {
        int nMode;
        int nSkeletonState;
    };
    for (Case c : {Case{DISPLAY_DIFF, 1}, Case{DISPLAY_LAPLACIAN, 1}, Case{DISPLAY_NONE, 0},
                   Case{DISPLAY_IMAGE_DEPTH, 0}, Case{DISPLAY_DEPTH, 2}, Case{DISPLAY_IMAGE, 0}}) {
        Compose(640, 480, DISPLAY_DIFF);
        const std::vector<Bgr> before = AllPixels(pFrame_.get());
        ApplyFrameEffects(c.nMode, c.nSkeletonState, 100, nEdgeThreshold_, pFrame_.get(),
                          pPrevFrame_.get());
        EXPECT_EQ(pFrame_->biHeight, 480) << "mode " << c.nMode;
        EXPECT_EQ(AllPixels(pFrame_.get()), before) << "mode " << c.nMode;
        EXPECT_EQ(nEdgeThreshold_, 180);
        EXPECT_EQ(FramePixels(pPrevFrame_.get())[0], 0);
    }
}

}  // namespace
