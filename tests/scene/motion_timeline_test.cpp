/*
 * Checks how a user's scripted movements turn into joint positions frame by frame. Parse reads a
 * scene from JSON text, TimelineOf builds the timeline of its first user above the scene's floor,
 * and PoseAt gives the joints at a frame, which the tests compare in millimetres. The turn cases
 * rotate the pose of an unturned body themselves and expect the timeline to agree. The held poses
 * are mostly judged after projection into a 640 x 480 map. Smaller z is nearer the sensor, and an
 * unturned body has its left side at larger x.
 */
#include "scene/motion_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/camera_projection.h"
#include "scene/scene_parser.h"

namespace {

using scene::Joint;
using scene::JointOf;
using scene::Vec3;

scene::SceneDescription Parse(const std::string& text) {
    scene::SceneDescription description;
    const auto result = scene::ParseSceneText(text, "timeline.json", description);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed parse the test therefore goes on with whatever the description holds.
    EXPECT_TRUE(result.ok()) << result.message;
    return description;
}

scene::MotionTimeline TimelineOf(const scene::SceneDescription& description) {
    // With no user in the description, at(0) throws, which ends the test as a failure. Some tests
    // pass a temporary description, so the timeline has to keep working after the description is
    // gone.
    return scene::MotionTimeline(description.users.at(0), description.background.floor_y);
}

// A tolerance of 0 asks for equal coordinates, which the tests use where a joint must not have
// moved at all.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MotionTimeline, UserWithoutTimelineStandsStillWhereTheSceneSays) {
    const auto description = Parse(
        R"({"length": 100, "background": {"floor": {"y": -800}},
            "users": [{"position": [250, 2200], "height": 1800}]})");
    const auto timeline = TimelineOf(description);
    const scene::BodyPose first = timeline.PoseAt(0);
    // Frame 5000 lies far beyond the scene's 100 frames and must still give the same standing
    // pose.
    for (int frame : {1, 50, 99, 5000}) {
        const scene::BodyPose later = timeline.PoseAt(frame);
        for (int slot = 0; slot < scene::kJointCount; ++slot) {
            ExpectNear(later[slot], first[slot], 0.0f);
        }
    }
    const Vec3 head = JointOf(first, Joint::Head);
    EXPECT_FLOAT_EQ(head.x, 250.0f);
    EXPECT_FLOAT_EQ(head.z, 2200.0f);
    // With the floor at -800 and a height of 1800 the head has to lie between 820 and 1000, near
    // the top of the body but below it.
    EXPECT_GT(head.y, -800.0f + 0.9f * 1800.0f);
    EXPECT_LT(head.y, -800.0f + 1800.0f);
    // Feet just above the floor, the user's left side at larger x.
    EXPECT_NEAR(JointOf(first, Joint::LeftFoot).y, -800.0f, 0.06f * 1800.0f);
    EXPECT_GT(JointOf(first, Joint::LeftHand).x, JointOf(first, Joint::RightHand).x);
    EXPECT_GT(JointOf(first, Joint::LeftShoulder).x, head.x);
}

TEST(MotionTimeline, JointKeysBlendStraightAndHoldAfterwards) {
    const auto description = Parse(
        R"({"length": 100, "users": [{"position": [0, 2000], "timeline": [
              {"at": 10, "frames": 20, "joints": {"right_hand": [-600, 400, 1500]}}]}]})");
    const auto timeline = TimelineOf(description);
    const Vec3 start = JointOf(timeline.PoseAt(0), Joint::RightHand);
    // The key's first frame still shows the old place. The blend is (frame - 10) / 20, so frame 20
    // is halfway and frame 30 is the goal.
    ExpectNear(JointOf(timeline.PoseAt(10), Joint::RightHand), start, 0.0f);
    const Vec3 goal{-600, 400, 1500};
    ExpectNear(JointOf(timeline.PoseAt(20), Joint::RightHand), scene::Lerp(start, goal, 0.5f),
               0.01f);
    ExpectNear(JointOf(timeline.PoseAt(30), Joint::RightHand), goal, 0.0f);
    ExpectNear(JointOf(timeline.PoseAt(99), Joint::RightHand), goal, 0.0f);
    // Joints not named keep their place.
    ExpectNear(JointOf(timeline.PoseAt(30), Joint::LeftHand),
               JointOf(timeline.PoseAt(0), Joint::LeftHand), 0.0f);
}

TEST(MotionTimeline, ZeroFramesJumpAtTheGivenFrame) {
    const auto description = Parse(
        R"({"length": 100, "users": [{"timeline": [{"at": 40, "frames": 0, "move": "open_arms"}]}]})");
    const auto timeline = TimelineOf(description);
    // Frame 39 is the last one before the jump. With 0 frames there is no blend, so the arms are
    // fully open at frame 40 itself.
    const float standing = JointOf(timeline.PoseAt(39), Joint::LeftHand).y;
    const float open = JointOf(timeline.PoseAt(40), Joint::LeftHand).y;
    EXPECT_GT(open - standing, 300.0f);
}

TEST(MotionTimeline, ThrustReachesForwardAndComesBackEveryCycle) {
    const auto description = Parse(
        R"({"length": 200, "users": [{"height": 1750, "timeline": [
              {"at": 20, "move": "thrust", "hand": "left", "frames": 80, "cycles": 2}]}]})");
    const auto timeline = TimelineOf(description);
    // How far the left hand is in front of the head. The 80 frames from frame 20 hold two cycles
    // of 40, so the hand is furthest out at frames 40 and 80 and back at 60 and 100.
    auto reach = [&](int frame) {
        const scene::BodyPose pose = timeline.PoseAt(frame);
        return JointOf(pose, Joint::Head).z - JointOf(pose, Joint::LeftHand).z;
    };
    // Peaks at a quarter and three quarters of the movement, back at half and at the end.
    EXPECT_GE(reach(40), 400.0f);
    EXPECT_LT(reach(60), 100.0f);
    EXPECT_GE(reach(80), 400.0f);
    EXPECT_LT(reach(100), 100.0f);
    // The other hand stays down.
    const scene::BodyPose peak = timeline.PoseAt(40);
    EXPECT_LT(JointOf(peak, Joint::Head).z - JointOf(peak, Joint::RightHand).z, 100.0f);
}

TEST(MotionTimeline, WalkEndsStandingAtTheGoal) {
    const auto description = Parse(
        R"({"length": 200, "users": [{"position": [-2000, 2500], "timeline": [
              {"at": 10, "move": "walk", "to": [500, 2200], "frames": 60}]}]})");
    const auto timeline = TimelineOf(description);
    EXPECT_NEAR(JointOf(timeline.PoseAt(10), Joint::Torso).x, -2000.0f, 1.0f);
    const float halfway = JointOf(timeline.PoseAt(40), Joint::Torso).x;
    // An even walk would be at x = -750 here. The 450 mm either way leave room for a walk that
    // speeds up and slows down.
    EXPECT_GT(halfway, -1200.0f);
    EXPECT_LT(halfway, -300.0f);
    const scene::BodyPose end = timeline.PoseAt(70);
    EXPECT_NEAR(JointOf(end, Joint::Torso).x, 500.0f, 0.01f);
    EXPECT_NEAR(JointOf(end, Joint::Torso).z, 2200.0f, 0.01f);
    // Mid-walk the feet are apart along the way; at the goal they stand side by side.
    bool stepped = false;
    // Looks only at frames inside the walk, which runs from 10 to 70. One frame with the feet more
    // than 250 mm apart is enough. The way runs mostly along x, so the stride is measured there.
    for (int frame = 12; frame < 68; ++frame) {
        const scene::BodyPose pose = timeline.PoseAt(frame);
        stepped |= std::fabs(JointOf(pose, Joint::LeftFoot).x - JointOf(pose, Joint::RightFoot).x) >
                   250.0f;
    }
    EXPECT_TRUE(stepped);
    EXPECT_NEAR(JointOf(end, Joint::LeftFoot).z, JointOf(end, Joint::RightFoot).z, 0.01f);
}

// Turning: the whole body turns about the vertical through its torso, positive yaw towards
// the body's own left. A body of 1600 mm has its shoulders 200 mm either side of the torso.
struct TurnCase {
    // Serves as the printed description and, with other characters replaced by underscores, as the
    // test's name, so two cases must not share it.
    const char* what;
    const char* user;  // a user object of a scene of 100 frames
    int frame;
    float yawDeg;  // the facing expected there
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TurnCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TurnCase& turn, std::ostream* out) {
    *out << turn.what;
}

class MotionTimelineTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(MotionTimelineTurns, TheWholeBodyAboutTheVerticalThroughTheTorso) {
    const TurnCase& turn = GetParam();
    const std::string user = turn.user;
    const auto description = Parse(R"({"length": 100, "users": [)" + user + "]}");
    // The reference body, which never turns. It stands at the position and height that all cases
    // use; a case with other values would be compared with the wrong body.
    const auto facing =
        Parse(R"({"length": 100, "users": [{"position": [300, 2400], "height": 1600}]})");
    const auto timeline = TimelineOf(description);
    EXPECT_FLOAT_EQ(timeline.YawAt(turn.frame), turn.yawDeg);

    const scene::BodyPose pose = timeline.PoseAt(turn.frame);
    const scene::BodyPose unturned = TimelineOf(facing).PoseAt(turn.frame);
    // Serves as the axis for the expected pose, so it is first checked against the unturned torso:
    // a turn must leave it in place.
    const Vec3 torso = JointOf(pose, Joint::Torso);
    ExpectNear(torso, JointOf(unturned, Joint::Torso), 0.01f);
    const float radians = turn.yawDeg * 3.14159265f / 180.0f;
    for (int slot = 0; slot < scene::kJointCount; ++slot) {
        const Vec3 d = unturned[slot] - torso;
        // Rotates each joint's offset from the torso in the x-z plane and keeps its height. At 90
        // degrees a left shoulder 200 mm out along x ends up 200 mm further along z, which is away
        // from the sensor.
        const Vec3 expected{torso.x + d.x * std::cos(radians) - d.z * std::sin(radians),
                            unturned[slot].y,
                            torso.z + d.x * std::sin(radians) + d.z * std::cos(radians)};
        ExpectNear(pose[slot], expected, 0.5f);
    }
    if (turn.yawDeg == 0.0f) {
        // Unturned means exactly the pose of a body that never turned.
        for (int slot = 0; slot < scene::kJointCount; ++slot) {
            // The check above allows 0.5 mm; here even the rounding of subtracting the torso and
            // adding it back would fail.
            EXPECT_EQ(pose[slot].x, unturned[slot].x);
            EXPECT_EQ(pose[slot].z, unturned[slot].z);
        }
    }
}

// The blended cases follow start + (goal - start) * (frame - at) / frames. From 0 to 90 degrees at
// frame 20 that is 90 * 10 / 20 = 45; from -40 to 60 at frame 25 it is -40 + 100 * 15 / 20 = 35.
// The last case reads frame 60, long after its second turn ended at 30.
INSTANTIATE_TEST_SUITE_P(
    Yaw, MotionTimelineTurns,
    ::testing::Values(
        TurnCase{"no yaw faces the sensor", R"({"position": [300, 2400], "height": 1600})", 50, 0},
        TurnCase{"yaw 0 faces the sensor",
                 R"({"position": [300, 2400], "height": 1600, "yaw_deg": 0})", 50, 0},
        TurnCase{"a quarter turn left takes the left shoulder back",
                 R"({"position": [300, 2400], "height": 1600, "yaw_deg": 90})", 0, 90},
        TurnCase{"a quarter turn right brings the left shoulder forward",
                 R"({"position": [300, 2400], "height": 1600, "yaw_deg": -90})", 0, -90},
        TurnCase{"a half turn shows the back",
                 R"({"position": [300, 2400], "height": 1600, "yaw_deg": 180})", 0, 180},
        TurnCase{"a turn blends halfway at half its frames",
                 R"({"position": [300, 2400], "height": 1600,
                     "timeline": [{"at": 10, "move": "turn", "to_deg": 90, "frames": 20}]})",
                 20, 45},
        TurnCase{"a turn has not begun before its first frame",
                 R"({"position": [300, 2400], "height": 1600,
                     "timeline": [{"at": 10, "move": "turn", "to_deg": 90, "frames": 20}]})",
                 10, 0},
        TurnCase{"a turn blends from the facing before it",
                 R"({"position": [300, 2400], "height": 1600, "yaw_deg": -40,
                     "timeline": [{"at": 10, "move": "turn", "to_deg": 60, "frames": 20}]})",
                 25, 35},
        TurnCase{"turning back ends exactly unturned",
                 R"({"position": [300, 2400], "height": 1600, "timeline": [
                       {"at": 0, "move": "turn", "to_deg": 45, "frames": 10},
                       {"at": 20, "move": "turn", "to_deg": 0, "frames": 10}]})",
                 60, 0}),
    [](const ::testing::TestParamInfo<TurnCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // GoogleTest allows only letters, digits and underscores in these names. The cast is
            // needed because isalnum is undefined for negative char values.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(MotionTimeline, QuarterTurnPutsTheShouldersOneBehindTheOther) {
    const auto left = TimelineOf(Parse(
        R"({"length": 10, "users": [{"position": [0, 2400], "height": 1600, "yaw_deg": 90}]})"));
    const scene::BodyPose pose = left.PoseAt(0);
    // Turned to its left the body faces +x: the left shoulder 200 mm farther from the sensor.
    EXPECT_NEAR(JointOf(pose, Joint::LeftShoulder).z, JointOf(pose, Joint::Torso).z + 200.0f, 0.5f);
    EXPECT_NEAR(JointOf(pose, Joint::RightShoulder).z, JointOf(pose, Joint::Torso).z - 200.0f,
                0.5f);
    // The shoulder line now points along z, so the shoulder has the torso's x, which is 0.
    EXPECT_NEAR(JointOf(pose, Joint::LeftShoulder).x, 0.0f, 0.5f);
}

TEST(MotionTimeline, TurnedWalkStillStepsTowardsTheGoal) {
    const auto timeline = TimelineOf(Parse(
        R"({"length": 200, "users": [{"position": [-1500, 2500], "yaw_deg": 90, "timeline": [
              {"at": 0, "move": "walk", "to": [1000, 2500], "frames": 80}]}]})"));
    // The body faces +x and also walks that way. If a stride along x were simply turned with the
    // body, 90 degrees would swing it round to z, so the feet must part along x and stay close in
    // z, whatever the yaw.
    bool stepped = false;
    for (int frame = 2; frame < 78; ++frame) {
        const scene::BodyPose pose = timeline.PoseAt(frame);
        // The feet part along the way (x), not across it.
        EXPECT_LT(std::fabs(JointOf(pose, Joint::LeftFoot).z - JointOf(pose, Joint::RightFoot).z),
                  250.0f)
            << "frame " << frame;
        stepped |= std::fabs(JointOf(pose, Joint::LeftFoot).x - JointOf(pose, Joint::RightFoot).x) >
                   250.0f;
    }
    EXPECT_TRUE(stepped);
    EXPECT_NEAR(JointOf(timeline.PoseAt(80), Joint::Torso).x, 1000.0f, 0.01f);
}

// The named movements exist for the games; what they need is measured in depth-map pixels.
class HeldPoseGeometry : public ::testing::Test {
protected:
    // Uses the user's "pose" instead of a timeline, so the body already holds it at frame 0. A
    // name the parser rejects fails inside Parse.
    scene::BodyPose PoseOf(const char* move) {
        const auto description =
            Parse(std::string(R"({"length": 10, "users": [{"position": [0, 2400], "pose": ")") +
                  move + R"("}]})");
        return TimelineOf(description).PoseAt(0);
    }
    Vec3 Pixel(Vec3 world) const { return projection_.ToProjective(world); }
    // Distance in the picture alone; a difference in depth does not count. At 2400 mm a pixel is
    // about 4 mm wide, so 100 pixels are roughly 400 mm.
    float PixelDistance(Vec3 a, Vec3 b) const {
        const Vec3 pa = Pixel(a), pb = Pixel(b);
        return std::hypot(pa.x - pb.x, pa.y - pb.y);
    }

    scene::CameraProjection projection_{640, 480, scene::DegreesToRadians(57),
                                        scene::DegreesToRadians(43)};
};

TEST_F(HeldPoseGeometry, CoverFaceBringsBothHandsToTheHead) {
    const scene::BodyPose pose = PoseOf("cover_face");
    const Vec3 head = JointOf(pose, Joint::Head);
    EXPECT_LT(PixelDistance(JointOf(pose, Joint::LeftHand), head), 100.0f);
    EXPECT_LT(PixelDistance(JointOf(pose, Joint::RightHand), head), 100.0f);
    EXPECT_LT(JointOf(pose, Joint::LeftHand).z, head.z);  // in front of the face
    // Hands raised to the face must not pass for the calibration pose.
    EXPECT_FALSE(scene::IsInCalibrationPose(pose));
}

TEST_F(HeldPoseGeometry, OpenArmsSpreadsTheHandsLevelWithTheShoulders) {
    const scene::BodyPose pose = PoseOf("open_arms");
    const Vec3 head = JointOf(pose, Joint::Head);
    EXPECT_GT(PixelDistance(JointOf(pose, Joint::LeftHand), head), 160.0f);
    EXPECT_GT(PixelDistance(JointOf(pose, Joint::RightHand), head), 160.0f);
    // Start values beyond any pixel row, so the first joint replaces both. The loop then leaves
    // the highest and lowest row of hands and shoulders, which may differ by less than 40 pixels,
    // about 160 mm at this distance.
    float low = 1e9f, high = -1e9f;
    for (Joint joint :
         {Joint::LeftHand, Joint::RightHand, Joint::LeftShoulder, Joint::RightShoulder}) {
        low = std::min(low, Pixel(JointOf(pose, joint)).y);
        high = std::max(high, Pixel(JointOf(pose, joint)).y);
    }
    EXPECT_LT(high - low, 40.0f);
    // Both hands stay in view.
    EXPECT_GT(Pixel(JointOf(pose, Joint::RightHand)).x, 10.0f);
    // The left hand is at larger x, so it is the one that could leave on the right; both sides
    // keep a margin of 10 pixels.
    EXPECT_LT(Pixel(JointOf(pose, Joint::LeftHand)).x, 630.0f);
}

TEST_F(HeldPoseGeometry, OnlyTheCalibrationPoseCountsAsThePose) {
    EXPECT_TRUE(scene::IsInCalibrationPose(PoseOf("calibration_pose")));
    // Includes both arm poses from the tests above, which also lift the hands.
    for (const char* other : {"stand", "cover_face", "open_arms", "hand_forward"}) {
        EXPECT_FALSE(scene::IsInCalibrationPose(PoseOf(other))) << other;
    }
}

TEST_F(HeldPoseGeometry, HandForwardIsWellInFrontOfTheHead) {
    const scene::BodyPose pose = PoseOf("hand_forward");
    // The pose names no hand, and it is the right one that reaches out, by at least 400 mm; the
    // left must stay back.
    EXPECT_GE(JointOf(pose, Joint::Head).z - JointOf(pose, Joint::RightHand).z, 400.0f);
    EXPECT_LT(JointOf(pose, Joint::Head).z - JointOf(pose, Joint::LeftHand).z, 100.0f);
}

}  // namespace
