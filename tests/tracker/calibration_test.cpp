// Calibration and tracking requests: when calibration starts and ends, what makes it fail,
// and the statuses of requests for users that are not there or not ready.

#include <gtest/gtest.h>

#include <cmath>

#include "depth_fixture.h"
#include "tracker/background_model.h"
#include "tracker/depth_tracker.h"

namespace {

using tracker::BackgroundModel;
using tracker::DepthTracker;
using tracker::TrackerEvent;
using tracker::TrackerStatus;
using tracker_test::DepthFixture;
using tracker_test::FlatBox;
using tracker_test::Person;
using Kind = TrackerEvent::Kind;

class Calibration : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < BackgroundModel::kLearningFrames; ++k) {
            Process({});
        }
    }
    std::vector<TrackerEvent> Process(const std::vector<FlatBox>& boxes) {
        return tracker_.ProcessFrame(fixture_.Draw(boxes));
    }
    // Frames until the calibration of `user` ends; its outcome, or nothing within `limit`.
    std::optional<bool> RunCalibration(const std::vector<FlatBox>& boxes, uint16_t user,
                                       int& frames, int limit = 30) {
        for (frames = 1; frames <= limit; ++frames) {
            for (const TrackerEvent& event : Process(boxes)) {
                if (event.kind == Kind::CalibrationEnd && event.user == user) {
                    return event.success;
                }
            }
        }
        return std::nullopt;
    }

    DepthFixture fixture_;
    DepthTracker tracker_;
};

TEST_F(Calibration, StartsWithTheNextFrameAndSucceedsAfterMeasuring) {
    const std::vector<FlatBox> scene = {Person(0, 2500)};
    ASSERT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    EXPECT_EQ(tracker_.StartTracking(1), TrackerStatus::NotCalibrated);
    EXPECT_EQ(tracker_.RequestCalibration(1), TrackerStatus::Ok);
    EXPECT_TRUE(tracker_.IsCalibrating(1));
    EXPECT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::CalibrationStart, 1}}));
    for (int k = 2; k < DepthTracker::kCalibrationFrames; ++k) {
        ASSERT_TRUE(Process(scene).empty()) << "frame " << k << " of the calibration";
    }
    EXPECT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::CalibrationEnd, 1, true}}));
    EXPECT_TRUE(tracker_.IsCalibrated(1));
    EXPECT_FALSE(tracker_.IsCalibrating(1));

    // Joints say nothing until tracking runs, then the skeleton stands in the box.
    EXPECT_EQ(tracker_.Joint(1, 1)->confidence, 0.0f);
    EXPECT_EQ(tracker_.StartTracking(1), TrackerStatus::Ok);
    EXPECT_TRUE(tracker_.IsTracking(1));
    Process(scene);
    const auto head = tracker_.Joint(1, 1);
    ASSERT_TRUE(head);
    EXPECT_GE(head->confidence, 0.5f);
    EXPECT_NEAR(head->position.x, 0, 60);
    EXPECT_GT(head->position.y, DepthFixture::kFloorY + 1400);
    EXPECT_EQ(tracker_.Joint(1, 4)->confidence, 0.0f) << "a joint the skeleton does not have";
    EXPECT_EQ(tracker_.StopTracking(1), TrackerStatus::Ok);
    EXPECT_EQ(tracker_.Joint(1, 1)->confidence, 0.0f);
}

TEST_F(Calibration, RequestsForAbsentUsersFail) {
    EXPECT_EQ(tracker_.RequestCalibration(1), TrackerStatus::NoSuchUser);
    EXPECT_EQ(tracker_.AbortCalibration(1), TrackerStatus::NoSuchUser);
    EXPECT_EQ(tracker_.StartTracking(1), TrackerStatus::NoSuchUser);
    EXPECT_EQ(tracker_.StopTracking(1), TrackerStatus::NoSuchUser);
    EXPECT_EQ(tracker_.ResetUser(1), TrackerStatus::NoSuchUser);
    EXPECT_FALSE(tracker_.Joint(1, 1));
}

TEST_F(Calibration, FailsForAUserCutByThePicturesEdge) {
    // Reaching past the left edge of the field of view at 2.5 m (about -1350 mm).
    const std::vector<FlatBox> scene = {{-1700, -1100, 1700, 2500}};
    ASSERT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    tracker_.RequestCalibration(1);
    int frames = 0;
    EXPECT_EQ(RunCalibration(scene, 1, frames), std::optional<bool>(false));
    EXPECT_EQ(frames, DepthTracker::kCalibrationFrames);
    EXPECT_EQ(tracker_.StartTracking(1), TrackerStatus::NotCalibrated);
    // Stepping into full view, the next attempt succeeds.
    tracker_.RequestCalibration(1);
    EXPECT_EQ(RunCalibration({Person(-700, 2500)}, 1, frames), std::optional<bool>(true));
}

TEST_F(Calibration, BodyWhoseHeadTheTopEdgeCutsIsMeasuredFromItsShoulders) {
    // At 2 m the picture shows up to about 1690 mm over the floor; at 1.5 m up to 1490 mm.
    struct Case {
        float z_mm;
        bool calibrated;
        const char* what;
    };
    const Case cases[] = {
        {2000, true, "the head cut, its neck and the shoulders below in view"},
        {1500, false, "cut at the shoulders: nothing tells the stature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tracker_.Reset();
        SetUp();
        const std::vector<FlatBox> scene = tracker_test::PersonWithHead(0, c.z_mm, 1800);
        ASSERT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
        tracker_.RequestCalibration(1);
        int frames = 0;
        ASSERT_EQ(RunCalibration(scene, 1, frames), std::optional<bool>(c.calibrated));
        if (!c.calibrated) {
            continue;
        }
        ASSERT_EQ(tracker_.StartTracking(1), TrackerStatus::Ok);
        Process(scene);
        // The shoulders' top (1550 mm) gives a stature of about 1800 mm: the neck at 0.85 of
        // it, the head's top at the stature, the head inferred rather than seen.
        const auto neck = tracker_.Joint(1, 2), head = tracker_.Joint(1, 1);
        EXPECT_NEAR(neck->position.y, DepthFixture::kFloorY + 0.85f * 1800, 40);
        EXPECT_NEAR(head->position.y, DepthFixture::kFloorY + 1800 - 0.063f * 1800, 40);
        EXPECT_GT(head->confidence, 0.5f);
        EXPECT_LT(head->confidence, 0.9f);
    }
}

TEST_F(Calibration, BandsThatNeverCarryDepthAreThePicturesEdge) {
    // A real camera's map: columns that never read (a raw map's right side), skewed bands of a
    // map registered to a colour camera. A body they cut is cut by the picture's edge. At
    // 2.5 m a column is about 8.5 mm wide and the map's right edge lies at x = 1357 mm.
    using tracker_test::PixelRect;
    // (Bands of 20 to 30 pixels at 640 x 480; this map is half as wide.)
    std::vector<PixelRect> skewedLeft;  // 8 columns wide at the top, 18 at the bottom
    for (int j = 0; j < DepthFixture::kHeight; j += 8) {
        skewedLeft.push_back({0, j, 8 + 10 * j / DepthFixture::kHeight, j + 7});
    }
    struct Case {
        std::vector<PixelRect> bands;
        std::vector<FlatBox> scene;
        bool calibrated;
        const char* what;
    };
    const Case cases[] = {
        {{{304, 0, DepthFixture::kWidth - 1, DepthFixture::kHeight - 1}},
         {Person(1000, 2500)},
         false,
         "the right side cut by the last 16 columns"},
        {skewedLeft, {Person(-1000, 2500)}, false, "the left side cut by a skewed band"},
        {skewedLeft, {Person(0, 2500)}, true, "clear of the band"},
        {{{0, 0, DepthFixture::kWidth - 1, 11}},
         tracker_test::PersonWithHead(0, 2500, 1800),
         true,
         "the head cut by a band along the top: measured from the shoulders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture_ = DepthFixture{};
        for (const PixelRect& band : c.bands) {
            fixture_.AddBand(band);
        }
        tracker_.Reset();
        SetUp();
        ASSERT_EQ(Process(c.scene), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
        tracker_.RequestCalibration(1);
        int frames = 0;
        ASSERT_EQ(RunCalibration(c.scene, 1, frames), std::optional<bool>(c.calibrated));
        if (!c.calibrated || c.bands.size() != 1) {
            continue;
        }
        // The head's top is where the stature puts it, not at the band's edge (1781 mm).
        ASSERT_EQ(tracker_.StartTracking(1), TrackerStatus::Ok);
        Process(c.scene);
        const auto head = tracker_.Joint(1, 1);
        EXPECT_NEAR(head->position.y, DepthFixture::kFloorY + 1800 - 0.063f * 1800, 40);
        EXPECT_LT(head->confidence, 0.9f);
    }
}

TEST_F(Calibration, JointsStayFiniteAsTheBodyComesNearUnderTheTopEdge) {
    // Calibrated in full view, then nearer and nearer until the top edge cuts the head, the
    // neck and the shoulders: whatever the fit makes of it, every joint is a finite place,
    // and one it cannot show is no confident one.
    std::vector<FlatBox> scene = tracker_test::PersonWithHead(0, 3000, 1800);
    ASSERT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::NewUser, 1}}));
    tracker_.RequestCalibration(1);
    int frames = 0;
    ASSERT_EQ(RunCalibration(scene, 1, frames), std::optional<bool>(true));
    ASSERT_EQ(tracker_.StartTracking(1), TrackerStatus::Ok);
    for (float z = 3000; z >= 800; z -= 20) {
        Process(tracker_test::PersonWithHead(0, z, 1800));
        for (tracker::BodyJoint joint : tracker::kBodyJoints) {
            const auto estimate = tracker_.Joint(1, static_cast<int>(joint));
            ASSERT_TRUE(estimate);
            const tracker::Point3 p = estimate->position;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << "joint " << static_cast<int>(joint) << " at z = " << z;
            ASSERT_TRUE(std::isfinite(estimate->confidence));
        }
        const auto com = tracker_.CentreOfMass(1);
        ASSERT_TRUE(com && std::isfinite(com->x) && std::isfinite(com->y) && std::isfinite(com->z));
    }
}

TEST_F(Calibration, AbortEndsTheAttemptAsFailedAtTheNextFrame) {
    const std::vector<FlatBox> scene = {Person(0, 2500)};
    Process(scene);
    tracker_.RequestCalibration(1);
    Process(scene);  // calibration start
    EXPECT_EQ(tracker_.AbortCalibration(1), TrackerStatus::Ok);
    EXPECT_EQ(Process(scene), (std::vector<TrackerEvent>{{Kind::CalibrationEnd, 1, false}}));
    EXPECT_FALSE(tracker_.IsCalibrated(1));
}

TEST_F(Calibration, UserLostWhileCalibratingEndsTheCalibrationFirst) {
    Process({Person(0, 2500)});
    // Out of sight for a while; calibration asked for just before the user is lost.
    const int hidden = tracker::UserSegmenter::kLostAfterFrames - 5;
    for (int k = 0; k < hidden; ++k) {
        ASSERT_TRUE(Process({}).empty());
    }
    tracker_.RequestCalibration(1);
    EXPECT_EQ(Process({}), (std::vector<TrackerEvent>{{Kind::CalibrationStart, 1}}));
    std::vector<TrackerEvent> next;
    for (int k = 0; k < 10 && next.empty(); ++k) {
        next = Process({});
    }
    EXPECT_EQ(next,
              (std::vector<TrackerEvent>{{Kind::CalibrationEnd, 1, false}, {Kind::LostUser, 1}}));
}

}  // namespace
