// The background's per-pixel rule on every depth a map can hold: which pixels are foreground,
// what the background becomes, and when a nearer still depth is adopted.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/cpu_tiers.h"
#include "tracker/background_model.h"

namespace {

using tracker::BackgroundModel;

// Every case on every body this machine has, the portable one first: each under a cap that
// allows its tier and none above.
class BackgroundModelTest : public TierTest {};

INSTANTIATE_TEST_SUITE_P(Tiers, BackgroundModelTest, testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

// A map of `width` x `height` depths (no projection needed by the model).
tracker::DepthFrame Frame(const std::vector<uint16_t>& depth, int width, int height) {
    return tracker::DepthFrame{width, height, depth.data(), 1.0, 0.8, false};
}

// Teaches `model` a background of `depth` through the learning frames.
void Learn(BackgroundModel& model, const std::vector<uint16_t>& depth, int width, int height) {
    std::vector<uint8_t> foreground;
    const std::vector<uint16_t> noUsers(depth.size(), 0);
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        model.Classify(Frame(depth, width, height), foreground);
        for (uint8_t f : foreground) {
            ASSERT_EQ(f, 0) << "nothing is foreground while the background is learned";
        }
        model.Update(Frame(depth, width, height), foreground, noUsers);
    }
    ASSERT_FALSE(model.learning());
}

TEST_P(BackgroundModelTest, EveryDepthAgainstEveryKindOfBackground) {
    // Every depth 0 to 65535 once, and a few more so that the map does not end on a whole
    // number of vector lanes. Backgrounds: none learned, near, far, and those where the
    // margin's arithmetic wraps.
    constexpr int kWidth = 259, kHeight = 254;
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint16_t> depth(pixels);
    for (size_t p = 0; p < pixels; ++p) {
        depth[p] = static_cast<uint16_t>((p * 40503u) & 0xffff);  // every value, shuffled
    }
    for (const uint16_t background : {0, 1, 46, 800, 2500, 9000, 37837, 37838, 50000, 65535}) {
        SCOPED_TRACE(background);
        BackgroundModel model;
        Learn(model, std::vector<uint16_t>(pixels, background), kWidth, kHeight);
        std::vector<uint8_t> foreground;
        model.Classify(Frame(depth, kWidth, kHeight), foreground);
        ASSERT_EQ(foreground.size(), pixels);
        int wrong = 0;
        for (size_t p = 0; p < pixels; ++p) {
            const int d = depth[p];
            const int known = background == 0 ? 0xffff : background;
            const bool fore = d > 0 && known - d > BackgroundModel::ForegroundMargin(d);
            // Nothing learned stays nothing: a depth there is foreground until adopted.
            const uint16_t next = background != 0 && d >= background ? depth[p] : background;
            if (foreground[p] != (fore ? 1 : 0) || model.depth_mm()[p] != next) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "depth " << d << ": foreground " << int(foreground[p])
                                  << ", background " << model.depth_mm()[p];
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(BackgroundModelTest, StillDepthIsAdoptedOnlyAfterHoldingWithoutABreak) {
    // A map whose length is no whole number of vector lanes, the object in all of it.
    constexpr int kWidth = 67, kHeight = 5;
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    const std::vector<uint16_t> wall(pixels, 3000), box(pixels, 2000);
    const std::vector<uint16_t> noUsers(pixels, 0);
    BackgroundModel model;
    Learn(model, wall, kWidth, kHeight);
    std::vector<uint8_t> foreground;
    auto show = [&](const std::vector<uint16_t>& depth) {
        model.Classify(Frame(depth, kWidth, kHeight), foreground);
        model.Update(Frame(depth, kWidth, kHeight), foreground, noUsers);
        int count = 0;
        for (uint8_t f : foreground) {
            count += f;
        }
        return count;
    };
    for (int k = 1; k < BackgroundModel::kAdoptFrames; ++k) {
        ASSERT_EQ(show(box), static_cast<int>(pixels)) << "frame " << k;
    }
    // Taken away for one frame: what it held so far is forgotten.
    ASSERT_EQ(show(wall), 0);
    for (int k = 0; k < BackgroundModel::kAdoptFrames; ++k) {
        ASSERT_EQ(show(box), static_cast<int>(pixels)) << "frame " << k << " after the break";
    }
    EXPECT_EQ(show(box), 0) << "held long enough: background";
    EXPECT_EQ(model.depth_mm()[pixels - 1], 2000);
    EXPECT_EQ(show(wall), 0) << "a farther depth is background at once";
    EXPECT_EQ(model.depth_mm()[0], 3000);
}

TEST_P(BackgroundModelTest, UsersNeverBecomeBackground) {
    // Every third pixel a user's, the rest of no one's, all nearer than the background and
    // still: a wall, and no depth learned at all (a hole the user steps in front of).
    constexpr int kWidth = 131, kHeight = 3;
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    for (const uint16_t behind : {3000, 0}) {
        SCOPED_TRACE(behind);
        const std::vector<uint16_t> wall(pixels, behind), still(pixels, 1500);
        std::vector<uint16_t> users(pixels, 0);
        int userPixels = 0;
        for (size_t p = 0; p < pixels; p += 3) {
            users[p] = 2;
            ++userPixels;
        }
        BackgroundModel model;
        Learn(model, wall, kWidth, kHeight);
        std::vector<uint8_t> foreground;
        for (int k = 0; k < BackgroundModel::kAdoptFrames + 20; ++k) {
            model.Classify(Frame(still, kWidth, kHeight), foreground);
            model.Update(Frame(still, kWidth, kHeight), foreground, users);
        }
        int foregroundUsers = 0, foregroundOthers = 0;
        for (size_t p = 0; p < pixels; ++p) {
            (users[p] != 0 ? foregroundUsers : foregroundOthers) += foreground[p];
        }
        EXPECT_EQ(foregroundUsers, userPixels);
        EXPECT_EQ(foregroundOthers, 0) << "the rest held still long enough";
        EXPECT_EQ(model.depth_mm()[1], 1500);
        EXPECT_EQ(model.depth_mm()[0], behind);
    }
}

TEST_P(BackgroundModelTest, UnknownPixelShowingTheSurfaceBesideItIsBackgroundAtOnce) {
    // A wall at 3 m whose pixels 1, 3 and 5 read 0 while it was learned (an edge's dropouts).
    // Then they show the wall (1, and 3 under a user) or something nearer (5).
    constexpr int kWidth = 7, kHeight = 1;
    std::vector<uint16_t> learned(kWidth, 3000);
    learned[1] = learned[3] = learned[5] = 0;
    std::vector<uint16_t> shown(kWidth, 3000);
    shown[5] = 1500;
    std::vector<uint16_t> users(kWidth, 0);
    users[3] = 1;
    BackgroundModel model;
    Learn(model, learned, kWidth, kHeight);
    std::vector<uint8_t> foreground;
    model.Classify(Frame(shown, kWidth, kHeight), foreground);
    EXPECT_EQ(foreground, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0}));
    model.Update(Frame(shown, kWidth, kHeight), foreground, users);
    EXPECT_EQ(model.depth_mm(), (std::vector<uint16_t>{3000, 3000, 3000, 0, 3000, 0, 3000}));
}

}  // namespace
