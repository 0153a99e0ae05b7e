// The skeleton on scene frames, against the scene's own joints: where the tracker is sure,
// and where it says it is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/depth_tracker.h"
#include "tracker/skeleton_fitter.h"

namespace {

using tracker::BodyJoint;
using tracker::DepthTracker;
using tracker::TrackerEvent;

// Plays a scene frame by frame into the tracker, calibrating and tracking as the program does.
class ScenePlayer {
public:
    explicit ScenePlayer(const std::string& path) {
        scene::SceneDescription description;
        const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
        EXPECT_TRUE(loaded.ok()) << loaded.message;
        playback_.emplace(std::move(description));
    }

    // Plays up to and including scene frame `frame`.
    void PlayTo(int frame) {
        while (playback_->deliveredFrame() < frame) {
            playback_->Advance();
            const scene::SceneFrame& depth = playback_->depthFrame();
            const tracker::DepthFrame input{
                depth.width,
                depth.height,
                depth.depth_mm.data(),
                scene::DegreesToRadians(playback_->scene().sensor.fov_h_deg),
                scene::DegreesToRadians(playback_->scene().sensor.fov_v_deg),
                false};
            for (const TrackerEvent& event : tracker_.ProcessFrame(input)) {
                if (event.kind == TrackerEvent::Kind::NewUser ||
                    (event.kind == TrackerEvent::Kind::CalibrationEnd && !event.success)) {
                    tracker_.RequestCalibration(event.user);
                } else if (event.kind == TrackerEvent::Kind::CalibrationEnd) {
                    tracker_.StartTracking(event.user);
                }
            }
        }
    }

    // The distance of the tracker's joint from the scene's, and the tracker's confidence.
    std::pair<float, float> Compare(BodyJoint joint) const {
        const auto estimate = tracker_.Joint(1, static_cast<int>(joint));
        EXPECT_TRUE(estimate);
        const scene::SceneUserSample truth = scene::ToUserSample(playback_->users().at(0));
        const scene::JointSample& g = truth.joints[static_cast<int>(joint)];
        const tracker::Point3 d = estimate->position - tracker::Point3{g.x_mm, g.y_mm, g.z_mm};
        return {tracker::Length(d), estimate->confidence};
    }

    const DepthTracker& tracker() const { return tracker_; }

private:
    std::optional<scene::ScenePlayback> playback_;
    DepthTracker tracker_;
};

TEST(SkeletonFit, StandingUserIsWhereTheSceneHasItAndSure) {
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/hand_on_belly.json");
    player.PlayTo(95);
    ASSERT_TRUE(player.tracker().IsTracking(1));
    for (BodyJoint joint : tracker::kBodyJoints) {
        const auto [error, confidence] = player.Compare(joint);
        EXPECT_LT(error, joint == BodyJoint::Head ? 50.0f : 100.0f)
            << "joint " << static_cast<int>(joint);
        EXPECT_GE(confidence, 0.5f) << "joint " << static_cast<int>(joint);
    }
}

TEST(SkeletonFit, HandAgainstTheBellyIsNotClaimed) {
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/hand_on_belly.json");
    player.PlayTo(130);
    EXPECT_LT(player.Compare(BodyJoint::RightHand).second, 0.5f);
    EXPECT_GE(player.Compare(BodyJoint::LeftHand).second, 0.5f);
    // Hanging again, it is found again.
    player.PlayTo(185);
    const auto [error, confidence] = player.Compare(BodyJoint::RightHand);
    EXPECT_GE(confidence, 0.5f);
    EXPECT_LT(error, 100.0f);
}

TEST(SkeletonFit, ShouldersAndHipsFollowATurnedBody) {
    // Taken as facing the sensor, the shoulders of a body turned 45 degrees would lie about
    // 170 mm from their places.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/turned_body.json");
    for (int frame : {95, 140, 195}) {
        SCOPED_TRACE(frame);
        player.PlayTo(frame);
        ASSERT_TRUE(player.tracker().IsTracking(1));
        for (BodyJoint joint : {BodyJoint::LeftShoulder, BodyJoint::RightShoulder,
                                BodyJoint::LeftHip, BodyJoint::RightHip}) {
            EXPECT_LT(player.Compare(joint).first, 70.0f) << "joint " << static_cast<int>(joint);
        }
    }
}

TEST(SkeletonFit, ArmHiddenBehindAnotherKeepsItsLastPose) {
    // Hanging in its resting place, the spread arm's hand would lie some 600 mm off.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/arm_held_behind.json");
    player.PlayTo(90);
    ASSERT_TRUE(player.tracker().IsTracking(1));
    EXPECT_GE(player.Compare(BodyJoint::LeftHand).second, 0.5f);
    player.PlayTo(150);
    for (BodyJoint joint : {BodyJoint::LeftElbow, BodyJoint::LeftHand}) {
        const auto [error, confidence] = player.Compare(joint);
        EXPECT_LT(confidence, 0.5f) << "joint " << static_cast<int>(joint);
        EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
    }
    EXPECT_GE(player.Compare(BodyJoint::RightHand).second, 0.5f);
}

// Wherever the depth does not show a joint (a head above the picture's top, a body turned
// through the profile to the back and round again, a hand thrust forward from a turned body,
// an arm that runs out of the picture's side), its place is finite and its confidence says
// whether it can be trusted: a joint at 0.5 or more lies within 150 mm of the truth.
TEST(SkeletonFit, EveryJointIsFiniteAndNoneIsConfidentlyWrong) {
    struct Case {
        const char* fixture;
        int tracked, last;  // tracked from `tracked`; checked to `last`
    };
    for (const Case& c :
         {Case{"/head_cut_near.json", 95, 259}, Case{"/turn_around.json", 75, 299},
          Case{"/turned_thrust.json", 85, 189}, Case{"/arms_open_at_edge.json", 100, 169}}) {
        SCOPED_TRACE(c.fixture);
        ScenePlayer player(std::string(SALTIRO_TRACKER_FIXTURES) + c.fixture);
        player.PlayTo(c.tracked);
        ASSERT_TRUE(player.tracker().IsTracking(1));
        for (int frame = c.tracked + 1; frame <= c.last; frame += 2) {
            player.PlayTo(frame);
            for (BodyJoint joint : tracker::kBodyJoints) {
                const auto estimate = player.tracker().Joint(1, static_cast<int>(joint));
                ASSERT_TRUE(estimate);
                const tracker::Point3 p = estimate->position;
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << "frame " << frame << " joint " << static_cast<int>(joint);
                const auto [error, confidence] = player.Compare(joint);
                if (confidence >= 0.5f) {
                    EXPECT_LT(error, 150.0f)
                        << "frame " << frame << " joint " << static_cast<int>(joint);
                }
            }
        }
    }
}

TEST(SkeletonFit, HeadAboveThePictureStaysOverTheBody) {
    // Left where it was last seen, 2.5 m away, the head would lie over a metre off once the
    // player stands at 1.2 m.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/head_cut_near.json");
    for (int frame : {150, 200, 259}) {
        SCOPED_TRACE(frame);
        player.PlayTo(frame);
        ASSERT_TRUE(player.tracker().IsTracking(1));
        for (BodyJoint joint : {BodyJoint::Head, BodyJoint::Neck}) {
            EXPECT_LT(player.Compare(joint).first, 100.0f) << "joint " << static_cast<int>(joint);
        }
    }
}

TEST(SkeletonFit, BackToTheSensorTheSidesAreSwappedNotMirrored) {
    // Taken as facing the sensor, each shoulder would lie some 440 mm from its place.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/turn_around.json");
    player.PlayTo(165);
    ASSERT_TRUE(player.tracker().IsTracking(1));
    for (BodyJoint joint : {BodyJoint::LeftShoulder, BodyJoint::RightShoulder}) {
        const auto [error, confidence] = player.Compare(joint);
        EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
        EXPECT_LT(confidence, 0.5f) << "joint " << static_cast<int>(joint);
    }
    // Facing the sensor again after the way round, sure again.
    player.PlayTo(299);
    for (BodyJoint joint : {BodyJoint::LeftShoulder, BodyJoint::RightShoulder, BodyJoint::LeftHand,
                            BodyJoint::RightHand}) {
        const auto [error, confidence] = player.Compare(joint);
        EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
        EXPECT_GE(confidence, 0.5f) << "joint " << static_cast<int>(joint);
    }
}

// The body measure of one scene frame, the scene's own labels standing for the user's.
TEST(BodyMeasure, StatureAndChestFromWhatTheBodyShows) {
    struct Case {
        const char* fixture;
        int frame;
        float floorY, height;
        float tolerance = 0.04f;  // a share of the height
    };
    // Arms hanging against the trunk leave no gap to end the chest at (counted in, the chest
    // came out some 80 mm wider); a player seated behind a desk shows no feet on the floor
    // (measured from it, 0.4 m short); hair over a seated player's head raised its top and
    // widened it (measured from the top, 1.82 m came out over 2.1 m, or not at all).
    for (const Case& c : {Case{"/arms_against_trunk.json", 40, -900, 1750},
                          Case{"/seated_at_desk.json", 50, -1100, 1750},
                          Case{"/seated_with_hair.json", 10, -1250, 1820, 0.07f}}) {
        SCOPED_TRACE(c.fixture);
        scene::SceneDescription description;
        ASSERT_TRUE(
            scene::LoadSceneFile(std::string(SALTIRO_TRACKER_FIXTURES) + c.fixture, description)
                .ok());
        scene::ScenePlayback playback(std::move(description));
        while (playback.deliveredFrame() < c.frame) {
            playback.Advance();
        }
        const scene::SceneFrame& shown = playback.depthFrame();
        const tracker::DepthFrame frame{shown.width,
                                        shown.height,
                                        shown.depth_mm.data(),
                                        scene::DegreesToRadians(playback.scene().sensor.fov_h_deg),
                                        scene::DegreesToRadians(playback.scene().sensor.fov_v_deg),
                                        false};
        std::vector<uint16_t> labels(shown.labels.begin(), shown.labels.end());
        tracker::UserRegion user;
        user.id = 1;
        user.visible = true;
        user.left = shown.width;
        user.top = shown.height;
        for (int j = 0; j < shown.height; ++j) {
            for (int i = 0; i < shown.width; ++i) {
                if (labels[static_cast<size_t>(j) * shown.width + i] == user.id) {
                    user.left = std::min(user.left, i);
                    user.right = std::max(user.right, i);
                    user.top = std::min(user.top, j);
                    user.bottom = std::max(user.bottom, j);
                    ++user.pixels;
                }
            }
        }
        ASSERT_GT(user.pixels, 0);
        user.touchesBottom = user.bottom == shown.height - 1;
        tracker::BodyMeasure measure;
        ASSERT_TRUE(tracker::MeasureBody(frame, labels, user, c.floorY, measure));
        // The scene's head reaches 0.987 of its height; its chest is 0.17 of it wide.
        EXPECT_NEAR(measure.stature_mm, 0.987f * c.height, c.tolerance * c.height);
        EXPECT_NEAR(measure.torsoRadius_mm, 0.085f * c.height, 20.0f);
    }
}

TEST(SkeletonFit, SeatedAtTheDeskUpperBodyOnly) {
    // No floor under the player and no legs in view: calibrated from the head and shoulders
    // within a second of coming into view.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/seated_at_desk.json");
    player.PlayTo(50);
    ASSERT_TRUE(player.tracker().IsTracking(1));
    const BodyJoint upper[] = {
        BodyJoint::Head,          BodyJoint::Neck,     BodyJoint::Torso,    BodyJoint::LeftShoulder,
        BodyJoint::RightShoulder, BodyJoint::LeftHand, BodyJoint::RightHand};
    const BodyJoint lower[] = {BodyJoint::LeftHip,   BodyJoint::RightHip, BodyJoint::LeftKnee,
                               BodyJoint::RightKnee, BodyJoint::LeftFoot, BodyJoint::RightFoot};
    for (int frame : {60, 80, 110}) {
        SCOPED_TRACE(frame);
        player.PlayTo(frame);
        for (BodyJoint joint : upper) {
            const auto [error, confidence] = player.Compare(joint);
            EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
            EXPECT_GE(confidence, 0.5f) << "joint " << static_cast<int>(joint);
        }
        for (BodyJoint joint : lower) {
            EXPECT_LT(player.Compare(joint).second, 0.5f) << "joint " << static_cast<int>(joint);
        }
    }
    // The hands before the face, as the reveal needs them.
    player.PlayTo(135);
    for (BodyJoint joint : {BodyJoint::LeftHand, BodyJoint::RightHand}) {
        const auto [error, confidence] = player.Compare(joint);
        EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
        EXPECT_GE(confidence, 0.5f) << "joint " << static_cast<int>(joint);
    }
}

TEST(SkeletonFit, TheNextPlayerAtTheDeskIsMeasuredAgain) {
    // The second player takes the first one's user and is measured again rather than fitted
    // with the tall one's body; the fit follows the new measure.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/next_at_desk.json");
    struct Stage {
        int frame;
        float height;
    };
    for (const Stage& stage : {Stage{70, 1950}, Stage{130, 1600}}) {
        SCOPED_TRACE(stage.frame);
        player.PlayTo(stage.frame);
        ASSERT_TRUE(player.tracker().IsTracking(1));
        EXPECT_FALSE(player.tracker().Joint(2, 1)) << "the second player is another user";
        const auto measure = player.tracker().Measure(1);
        ASSERT_TRUE(measure);
        EXPECT_NEAR(measure->stature_mm, stage.height, 0.08f * stage.height);
        for (BodyJoint joint : {BodyJoint::Head, BodyJoint::Neck, BodyJoint::LeftShoulder,
                                BodyJoint::RightShoulder}) {
            EXPECT_LT(player.Compare(joint).first, 100.0f) << "joint " << static_cast<int>(joint);
        }
    }
}

TEST(SkeletonFit, ArmsOpeningFromTheFaceShowTheirHands) {
    // Half way out the elbows are bent to the sides and the arms' surface paths fold at them:
    // short as an arm whose hand hides, but their ends stand out beside the shoulders, where
    // the hands are. The reveal needs both hands sure as they leave the face.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/arms_open_from_face.json");
    for (int frame = 85; frame <= 89; ++frame) {
        SCOPED_TRACE(frame);
        player.PlayTo(frame);
        for (BodyJoint joint : {BodyJoint::LeftHand, BodyJoint::RightHand}) {
            const auto [error, confidence] = player.Compare(joint);
            EXPECT_LT(error, 100.0f) << "joint " << static_cast<int>(joint);
            EXPECT_GE(confidence, 0.5f) << "joint " << static_cast<int>(joint);
        }
    }
}

TEST(SkeletonFit, ArmsRunningOutOfThePicturesBottomReachBeyondIt) {
    // What shows of the arms ends at the picture's bottom edge, above the elbows: the hands
    // are guessed beyond it on the way the arms point (left at the edge they were some 460 mm
    // off, the elbows 340 mm), and said to be guesses.
    ScenePlayer player(SALTIRO_TRACKER_FIXTURES "/seated_arms_below.json");
    player.PlayTo(40);
    ASSERT_TRUE(player.tracker().IsTracking(1));
    struct Case {
        BodyJoint joint;
        float within_mm;
    };
    for (const Case& c : {Case{BodyJoint::LeftHand, 300}, Case{BodyJoint::RightHand, 300},
                          Case{BodyJoint::LeftElbow, 200}, Case{BodyJoint::RightElbow, 200}}) {
        const auto [error, confidence] = player.Compare(c.joint);
        EXPECT_LT(error, c.within_mm) << "joint " << static_cast<int>(c.joint);
        EXPECT_LT(confidence, 0.5f) << "joint " << static_cast<int>(c.joint);
    }
}

}  // namespace
