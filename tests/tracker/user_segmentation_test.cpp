// Users from depth alone: regions of person size found against the learned background, their
// ids across frames, and what the label map and centres of mass say.

#include <gtest/gtest.h>

#include <algorithm>

#include "depth_fixture.h"
#include "tracker/background_model.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::BackgroundModel;
using tracker::DepthTracker;
using tracker::TrackerEvent;
using tracker::UserSegmenter;
using tracker_test::DepthFixture;
using tracker_test::FlatBox;
using tracker_test::Person;
using Kind = TrackerEvent::Kind;

class UserSegmentation : public ::testing::Test {
protected:
    // Runs the empty room through the learning frames.
    void SetUp() override {
        for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
            EXPECT_TRUE(Process({}).empty()) << "nobody is found while the background is learned";
        }
    }
    std::vector<TrackerEvent> Process(const std::vector<FlatBox>& boxes) {
        return tracker_.ProcessFrame(fixture_.Draw(boxes));
    }
    uint16_t LabelAt(float x_mm, float y_mm, float z_mm) const {
        const tracker::FrameProjection projection(last());
        const tracker::Point3 p = projection.ToProjective({x_mm, y_mm, z_mm});
        return tracker_
            .labels()[static_cast<size_t>(p.y) * DepthFixture::kWidth + static_cast<size_t>(p.x)];
    }
    const tracker::DepthFrame& last() const { return lastFrame_; }

    DepthFixture fixture_;
    DepthTracker tracker_;
    tracker::DepthFrame lastFrame_ = fixture_.Draw({});
};

TEST_F(UserSegmentation, PersonIsNewUserWithExactlyItsPixels) {
    fixture_.Draw({});
    const std::vector<uint16_t> room = fixture_.depth();
    EXPECT_EQ(Process({Person(-200, 2500)}), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    const std::vector<uint16_t>& depth = fixture_.depth();
    const std::vector<uint16_t>& labels = tracker_.labels();
    ASSERT_EQ(labels.size(), depth.size());
    for (size_t p = 0; p < depth.size(); ++p) {
        // Where the feet meet the floor, the person is too near the floor to tell apart.
        const bool apart = room[p] - depth[p] > BackgroundModel::ForegroundMargin(depth[p]);
        ASSERT_EQ(labels[p], depth[p] == 2500 && apart ? 1 : 0) << "pixel " << p;
    }
    const auto centre = tracker_.CentreOfMass(1);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, -200, 10);
    EXPECT_NEAR(centre->y, DepthFixture::kFloorY + 850, 15);
    EXPECT_NEAR(centre->z, 2500, 1);
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1}));
    EXPECT_FALSE(tracker_.CentreOfMass(2));
}

TEST_F(UserSegmentation, ThingsSmallerThanAPersonAreNoUsers) {
    const std::vector<FlatBox> cases[] = {
        {{-300, 0, 600, 2500}},       // knee-high: too low
        {{-40, 40, 1700, 2500}},      // a pole: too little surface
        {{-1500, -1300, 300, 3000}},  // a box on the floor
    };
    for (const auto& boxes : cases) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(Process(boxes).empty());
        }
        EXPECT_TRUE(tracker_.Users().empty());
    }
}

TEST_F(UserSegmentation, IdsFollowTheirUsersWhileOneWalksInFrontOfTheOther) {
    // The larger (nearer) region takes the smaller id.
    EXPECT_EQ(Process({Person(-600, 3000), Person(-700, 2000)}),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}, {Kind::NewUser, 2}}));
    EXPECT_EQ(LabelAt(-700, -200, 2000), 1);
    EXPECT_EQ(LabelAt(-510, -200, 3000), 2) << "the far one's part beside the near one";
    // The near one walks right, past the far one standing at x = -600 and beyond.
    for (int step = 1; step <= 40; ++step) {
        const float x = -700 + 35.0f * step;
        ASSERT_TRUE(Process({Person(-600, 3000), Person(x, 2000)}).empty()) << "step " << step;
        ASSERT_EQ(LabelAt(x, -200, 2000), 1) << "step " << step;
    }
    EXPECT_EQ(LabelAt(-600, -200, 3000), 2);
}

TEST_F(UserSegmentation, HiddenUserKeepsItsIdThenIsLost) {
    Process({Person(0, 2500)});
    // Out of sight, then back near where it was: the same user, no event.
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(Process({}).empty());
    }
    EXPECT_TRUE(tracker_.CentreOfMass(1)) << "still present while hidden";
    EXPECT_TRUE(Process({Person(300, 2600)}).empty());
    EXPECT_EQ(LabelAt(300, -200, 2600), 1);
    // Gone for good: lost after exactly kLostAfterFrames frames out of sight.
    for (int k = 0; k < UserSegmenter::kLostAfterFrames; ++k) {
        ASSERT_TRUE(Process({}).empty()) << "frame " << k;
    }
    EXPECT_EQ(Process({}), (std::vector<TrackerEvent>{{Kind::LostUser, 1}}));
    EXPECT_TRUE(tracker_.Users().empty());
    // A newcomer far from where the lost one was takes the freed id.
    EXPECT_EQ(Process({Person(1200, 3000)}), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
}

TEST_F(UserSegmentation, UserWalkingWhollyBehindAnotherComesOutUnderItsId) {
    // A wide user near the sensor hides a stretch of about 1.4 m at 3.4 m; the far one walks
    // through it at 60 mm a frame and comes out more than a metre from where it was last seen.
    const FlatBox near{-400, 400, 1800, 2000};
    float x = -1400;
    ASSERT_EQ(Process({near, Person(x, 3400)}),
              (std::vector<TrackerEvent>{{Kind::NewUser, 1}, {Kind::NewUser, 2}}));
    int hiddenFrames = 0;
    for (; x < 1400; x += 60) {
        ASSERT_TRUE(Process({near, Person(x, 3400)}).empty()) << "at x = " << x;
        const auto& labels = tracker_.labels();
        if (std::find(labels.begin(), labels.end(), 2) == labels.end()) {
            ++hiddenFrames;
            ASSERT_TRUE(tracker_.CentreOfMass(2)) << "present while hidden, at x = " << x;
        }
    }
    EXPECT_GT(hiddenFrames, 10) << "the far user was wholly hidden for a while";
    EXPECT_EQ(LabelAt(1350, -200, 3400), 2);
    EXPECT_EQ(LabelAt(0, -200, 2000), 1);
    EXPECT_EQ(tracker_.Users(), (std::vector<uint16_t>{1, 2}));
}

TEST(BackgroundModel, StillObjectOutsideUsersBecomesBackground) {
    DepthFixture fixture;
    BackgroundModel model;
    std::vector<uint8_t> foreground;
    const std::vector<uint16_t> noUsers(DepthFixture::kWidth * DepthFixture::kHeight, 0);
    for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
        const tracker::DepthFrame& frame = fixture.Draw({});
        model.Classify(frame, foreground);
        model.Update(frame, foreground, noUsers);
    }
    const FlatBox chair{-400, 0, 800, 2800};
    auto chairIsForeground = [&]() {
        const tracker::DepthFrame& frame = fixture.Draw({chair});
        model.Classify(frame, foreground);
        model.Update(frame, foreground, noUsers);
        int count = 0;
        for (uint8_t f : foreground) {
            count += f;
        }
        return count;
    };
    const int chairPixels = chairIsForeground();
    EXPECT_GT(chairPixels, 1000);
    for (int k = 1; k < BackgroundModel::kAdoptFrames; ++k) {
        ASSERT_EQ(chairIsForeground(), chairPixels) << "frame " << k;
    }
    EXPECT_EQ(chairIsForeground(), 0);
}

}  // namespace
