// Builds, postures, arm poses, jumps, whole turns and arm movements laid on top: each reaches
// its key pose, measured against the body's own proportions (scene/body_pose.cpp: a standing
// adult of height h has its hips at 0.52 h, its neck at 0.84 h, its shoulders 0.125 h out).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/body_shape.h"
#include "scene/motion_timeline.h"
#include "scene/scene_parser.h"

namespace {

using scene::BodyPose;
using scene::Joint;
using scene::JointOf;
using scene::Vec3;

constexpr float kHeight = 1750.0f;
constexpr float kFloor = -900.0f;

scene::SceneDescription Parse(const std::string& text) {
    scene::SceneDescription description;
    const auto result = scene::ParseSceneText(text, "moves.json", description);
    EXPECT_TRUE(result.ok()) << result.message;
    return description;
}

// The pose of the first user at `frame`, the user given as a JSON object.
BodyPose PoseOf(const std::string& user, int frame, int version = 1) {
    const auto description = Parse(R"({"length": 400, "version": )" + std::to_string(version) +
                                   R"(, "users": [)" + user + "]}");
    if (description.users.empty()) {
        return {};
    }
    return scene::MotionTimeline(description.users[0], description.background.floor_y)
        .PoseAt(frame);
}

BodyPose Standing() {
    return PoseOf(R"({"position": [0, 2500]})", 0);
}

// The pose reached by one timeline entry (given without its "at") that starts at frame 0.
BodyPose Reached(const std::string& entry, int frame = 10) {
    return PoseOf(R"({"position": [0, 2500], "timeline": [{"at": 0, )" + entry + "}]}", frame);
}

Vec3 HipCentre(const BodyPose& pose) {
    return scene::Lerp(JointOf(pose, Joint::LeftHip), JointOf(pose, Joint::RightHip), 0.5f);
}

float Distance(Vec3 a, Vec3 b) {
    return scene::Length(a - b);
}

// A bent body keeps its bones' lengths.
void ExpectSameBones(const BodyPose& pose, const BodyPose& standing) {
    const Joint bones[][2] = {
        {Joint::LeftHip, Joint::LeftKnee},   {Joint::LeftKnee, Joint::LeftFoot},
        {Joint::RightHip, Joint::RightKnee}, {Joint::RightKnee, Joint::RightFoot},
        {Joint::Neck, Joint::Head},          {Joint::LeftShoulder, Joint::RightShoulder},
    };
    for (const auto& bone : bones) {
        EXPECT_NEAR(Distance(JointOf(pose, bone[0]), JointOf(pose, bone[1])),
                    Distance(JointOf(standing, bone[0]), JointOf(standing, bone[1])), 0.5f)
            << static_cast<int>(bone[0]) << "-" << static_cast<int>(bone[1]);
    }
    EXPECT_NEAR(Distance(JointOf(pose, Joint::Neck), HipCentre(pose)),
                Distance(JointOf(standing, Joint::Neck), HipCentre(standing)), 0.5f);
}

TEST(BodyMoves, ArmPosesReachTheirPlaces) {
    const BodyPose standing = Standing();
    const Vec3 torso = JointOf(standing, Joint::Torso);
    const Vec3 head = JointOf(standing, Joint::Head);
    const float h = kHeight;

    {
        SCOPED_TRACE("arms_crossed");
        const BodyPose pose = Reached(R"("move": "arms_crossed")");
        // Each hand over on the other side of the chest, in front of it, the right one nearer.
        EXPECT_LT(JointOf(pose, Joint::LeftHand).x, torso.x);
        EXPECT_GT(JointOf(pose, Joint::RightHand).x, torso.x);
        for (Joint hand : {Joint::LeftHand, Joint::RightHand}) {
            EXPECT_LT(JointOf(pose, hand).z, torso.z - 0.1f * h);
            EXPECT_GT(JointOf(pose, hand).y, torso.y);
            EXPECT_LT(JointOf(pose, hand).y, JointOf(pose, Joint::Neck).y);
        }
        EXPECT_LT(JointOf(pose, Joint::RightHand).z, JointOf(pose, Joint::LeftHand).z);
    }
    {
        SCOPED_TRACE("hands_on_hips");
        const BodyPose pose = Reached(R"("move": "hands_on_hips")");
        for (float side : {1.0f, -1.0f}) {
            const Vec3 hand = JointOf(pose, side > 0 ? Joint::LeftHand : Joint::RightHand);
            const Vec3 elbow = JointOf(pose, side > 0 ? Joint::LeftElbow : Joint::RightElbow);
            const Vec3 shoulder =
                JointOf(pose, side > 0 ? Joint::LeftShoulder : Joint::RightShoulder);
            EXPECT_NEAR(hand.y, kFloor + 0.555f * h, 1.0f);
            EXPECT_NEAR(side * (hand.x - torso.x), 0.14f * h, 1.0f);
            EXPECT_GT(side * (elbow.x - shoulder.x), 0.1f * h);  // elbows out
        }
    }
    {
        SCOPED_TRACE("hand_at_ear");
        const BodyPose pose = Reached(R"("move": "hand_at_ear", "hand": "left")");
        const Vec3 hand = JointOf(pose, Joint::LeftHand);
        // Touching the head (radius 0.062 h) on its own side, level with it.
        EXPECT_LT(Distance(hand, head), (0.062f + 0.034f) * h);
        EXPECT_GT(hand.x, head.x + 0.062f * h);
        EXPECT_NEAR(hand.y, head.y, 0.03f * h);
        EXPECT_NEAR(JointOf(pose, Joint::RightHand).y, JointOf(standing, Joint::RightHand).y,
                    0.01f);
    }
    {
        SCOPED_TRACE("arms_behind_back");
        const BodyPose pose = Reached(R"("move": "arms_behind_back")");
        for (Joint hand : {Joint::LeftHand, Joint::RightHand}) {
            EXPECT_GT(JointOf(pose, hand).z, torso.z + 0.09f * h);
            EXPECT_LT(JointOf(pose, hand).y, torso.y);
            EXPECT_LT(std::fabs(JointOf(pose, hand).x - torso.x), 0.05f * h);
        }
    }
    {
        SCOPED_TRACE("hand_before_face");
        const BodyPose pose = Reached(R"("move": "hand_before_face")");
        const Vec3 hand = JointOf(pose, Joint::RightHand);
        EXPECT_LT(hand.z, head.z - 0.062f * h);
        EXPECT_LT(std::fabs(hand.x - head.x), 0.02f * h);
        EXPECT_NEAR(hand.y, head.y, 0.02f * h);
        EXPECT_NEAR(JointOf(pose, Joint::LeftHand).z, JointOf(standing, Joint::LeftHand).z, 0.01f);
    }
}

TEST(BodyMoves, PosturesBendAtHipsAndKneesAndKeepTheBones) {
    const BodyPose standing = Standing();
    const Vec3 hips = HipCentre(standing);
    const float standingHipHeight = hips.y - kFloor;
    const float h = kHeight;
    const struct {
        const char* entry;
        float hipHeight;  // of the standing one
        float back;       // the hips move back by this much of the height
        float forwardDeg;
    } bends[] = {
        {R"("move": "crouch")", 0.7f, 0.06f, 30.0f},
        {R"("move": "squat")", 0.4f, 0.09f, 25.0f},
        {R"("move": "crouch", "forward_deg": 0)", 0.7f, 0.06f, 0.0f},
        {R"("move": "lean", "forward_deg": 40)", 1.0f, 0.0f, 40.0f},
    };
    for (const auto& bend : bends) {
        SCOPED_TRACE(bend.entry);
        const BodyPose pose = Reached(bend.entry);
        ExpectSameBones(pose, standing);
        EXPECT_NEAR(HipCentre(pose).y - kFloor, bend.hipHeight * standingHipHeight, 0.5f);
        EXPECT_NEAR(HipCentre(pose).z, hips.z + bend.back * h, 0.5f);
        // The trunk bends forward (towards the sensor) by its angle; the feet stay.
        const Vec3 spine = JointOf(pose, Joint::Neck) - HipCentre(pose);
        EXPECT_NEAR(std::atan2(-spine.z, spine.y) * 180.0f / 3.14159265f, bend.forwardDeg, 0.1f);
        for (Joint foot : {Joint::LeftFoot, Joint::RightFoot}) {
            EXPECT_NEAR(Distance(JointOf(pose, foot), JointOf(standing, foot)), 0.0f, 0.01f);
        }
        if (bend.hipHeight < 1.0f) {
            // Knees go forward of both hips and feet.
            EXPECT_LT(JointOf(pose, Joint::LeftKnee).z, JointOf(pose, Joint::LeftFoot).z);
            EXPECT_LT(JointOf(pose, Joint::LeftKnee).z, JointOf(pose, Joint::LeftHip).z);
        }
    }
    {
        SCOPED_TRACE("lean to the side");
        const BodyPose pose = Reached(R"("move": "lean", "side_deg": 30)");
        ExpectSameBones(pose, standing);
        const Vec3 spine = JointOf(pose, Joint::Neck) - HipCentre(pose);
        EXPECT_NEAR(std::atan2(spine.x, spine.y) * 180.0f / 3.14159265f, 30.0f, 0.1f);
        EXPECT_NEAR(Distance(HipCentre(pose), hips), 0.0f, 0.01f);
    }
}

TEST(BodyMoves, SittingPutsTheHipsOnTheSeatAndTheFeetOnTheFloor) {
    const BodyPose standing = Standing();
    const float h = kHeight;
    for (float seat : {450.0f, 300.0f}) {
        SCOPED_TRACE(seat);
        const BodyPose pose =
            Reached(R"("move": "sit", "seat_mm": )" + std::to_string(static_cast<int>(seat)));
        ExpectSameBones(pose, standing);
        EXPECT_NEAR(HipCentre(pose).y, kFloor + seat + 0.06f * h, 0.5f);
        // Above where it stood, the thighs forward, the feet on the floor forward of the seat.
        EXPECT_NEAR(HipCentre(pose).z, HipCentre(standing).z, 0.01f);
        for (float side : {1.0f, -1.0f}) {
            const Vec3 hip = JointOf(pose, side > 0 ? Joint::LeftHip : Joint::RightHip);
            const Vec3 knee = JointOf(pose, side > 0 ? Joint::LeftKnee : Joint::RightKnee);
            const Vec3 foot = JointOf(pose, side > 0 ? Joint::LeftFoot : Joint::RightFoot);
            EXPECT_LT(knee.z, hip.z - 0.15f * h);
            EXPECT_NEAR(foot.y, JointOf(standing, Joint::LeftFoot).y, 0.5f);
            if (seat > 400.0f) {
                EXPECT_LT(foot.z, hip.z - 0.1f * h);  // a low seat draws the feet back
            }
        }
    }
    // Feet put anywhere by hand first: the seated body still has real joints.
    const BodyPose odd = PoseOf(R"({"position": [0, 2500], "timeline": [
        {"at": 0, "joints": {"left_foot": [0, 4000, 2500], "right_knee": [0, -5000, 900]}},
        {"at": 20, "move": "sit", "seat_mm": 1500}]})",
                                30);
    for (const Vec3& joint : odd) {
        EXPECT_TRUE(std::isfinite(joint.x) && std::isfinite(joint.y) && std::isfinite(joint.z));
    }
    // A lean on a seated body bends its trunk and keeps it seated.
    const BodyPose leaning = PoseOf(R"({"position": [0, 2500], "timeline": [
        {"at": 0, "move": "sit", "frames": 0}, {"at": 5, "move": "lean", "forward_deg": -15}]})",
                                    20);
    const BodyPose seated = Reached(R"("move": "sit")");
    EXPECT_NEAR(Distance(HipCentre(leaning), HipCentre(seated)), 0.0f, 0.01f);
    EXPECT_NEAR(Distance(JointOf(leaning, Joint::LeftKnee), JointOf(seated, Joint::LeftKnee)), 0.0f,
                0.01f);
    EXPECT_GT(JointOf(leaning, Joint::Neck).z, JointOf(seated, Joint::Neck).z + 50.0f);
    // Without a seat's height: a quarter of the body's.
    EXPECT_NEAR(HipCentre(Reached(R"("move": "sit")")).y, kFloor + 0.25f * h + 0.06f * h, 0.5f);
}

TEST(BodyMoves, ArmsAndPosturesKeepEachOther) {
    // Crossed arms kept while sitting down, then lowered by standing up.
    const std::string user = R"({"position": [0, 2500], "timeline": [
        {"at": 0, "move": "arms_crossed", "frames": 10},
        {"at": 20, "move": "sit", "frames": 10},
        {"at": 40, "move": "stand", "frames": 10}]})";
    const BodyPose crossed = PoseOf(user, 10);
    const BodyPose seated = PoseOf(user, 30);
    const BodyPose stood = PoseOf(user, 50);
    // The hands keep their place against the trunk as it comes down.
    for (Joint hand : {Joint::LeftHand, Joint::RightHand}) {
        const Vec3 before = JointOf(crossed, hand) - JointOf(crossed, Joint::Torso);
        const Vec3 after = JointOf(seated, hand) - JointOf(seated, Joint::Torso);
        EXPECT_NEAR(Distance(before, after), 0.0f, 0.5f);
    }
    const BodyPose standing = Standing();
    for (int slot = 0; slot < scene::kJointCount; ++slot) {
        EXPECT_NEAR(Distance(stood[slot], standing[slot]), 0.0f, 0.01f) << slot;
    }
    // An arm pose given to a seated body is made with its trunk.
    const BodyPose seatedEar = PoseOf(R"({"position": [0, 2500], "timeline": [
        {"at": 0, "move": "sit", "forward_deg": 20, "frames": 0},
        {"at": 5, "move": "hand_at_ear", "frames": 5}]})",
                                      20);
    EXPECT_LT(Distance(JointOf(seatedEar, Joint::RightHand), JointOf(seatedEar, Joint::Head)),
              (0.062f + 0.034f) * kHeight);
}

TEST(BodyMoves, JumpLeavesTheFloorAndLandsAsBefore) {
    const std::string entry = R"("move": "jump", "height_mm": 300, "frames": 20)";
    const BodyPose standing = Standing();
    const BodyPose peak = Reached(entry, 10);
    const BodyPose dip = Reached(entry, 4);
    const BodyPose landed = Reached(entry, 20);
    for (int slot = 0; slot < scene::kJointCount; ++slot) {
        EXPECT_NEAR(peak[slot].y, standing[slot].y + 300.0f, 0.01f) << slot;
        EXPECT_NEAR(Distance(landed[slot], standing[slot]), 0.0f, 0.01f) << slot;
    }
    EXPECT_LT(HipCentre(dip).y, HipCentre(standing).y - 50.0f);
}

TEST(BodyMoves, TurnsByAnAngleGoRoundContinuously) {
    const auto timeline = [](const char* by) {
        const auto description =
            Parse(std::string(R"({"length": 200, "users": [{"position": [0, 2500], "yaw_deg": 170,
                "timeline": [{"at": 0, "move": "turn", "frames": 40, "by_deg": )") +
                  by + "}]}]}");
        return scene::MotionTimeline(description.users[0], description.background.floor_y);
    };
    const auto round = timeline("360");
    // 9 degrees a frame the same way round, through the half turn and on (a facing is the
    // same whole turns apart).
    for (int frame = 1; frame <= 40; ++frame) {
        EXPECT_NEAR(std::remainder(round.YawAt(frame) - round.YawAt(frame - 1) - 9.0f, 360.0f),
                    0.0f, 1e-3f)
            << frame;
    }
    EXPECT_NEAR(round.YawAt(20), 350.0f, 1e-3f);
    // A whole turn ends facing as it began, and the next movement starts from there.
    EXPECT_NEAR(std::remainder(round.YawAt(40) - 170.0f, 360.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(std::remainder(round.YawAt(100) - 170.0f, 360.0f), 0.0f, 1e-3f);
    const auto back = timeline("-540");
    EXPECT_NEAR(back.YawAt(20), 170.0f - 270.0f, 1e-3f);
    EXPECT_NEAR(std::remainder(back.YawAt(40) - (170.0f - 540.0f), 360.0f), 0.0f, 1e-3f);
    // The joints turn with it, by the facing of the moment.
    BodyPose expected = Standing();
    scene::TurnAboutTorso(expected, 170.0f - 270.0f);
    const BodyPose pose = back.PoseAt(20);
    for (int slot = 0; slot < scene::kJointCount; ++slot) {
        EXPECT_NEAR(Distance(pose[slot], expected[slot]), 0.0f, 0.5f) << slot;
    }
}

TEST(BodyMoves, ArmMovementsLaidOnTopMoveWithTheBody) {
    // A wave and then a hand at the ear while walking; the walk alone beside it.
    const std::string walk = R"({"at": 0, "move": "walk", "to": [1500, 2500], "frames": 100})";
    const std::string both = R"({"position": [-1500, 2500], "timeline": [)" + walk + R"(,
        {"at": 10, "move": "wave", "hand": "left", "frames": 40, "cycles": 2},
        {"at": 60, "move": "hand_at_ear", "frames": 40}]})";
    const std::string alone = R"({"position": [-1500, 2500], "timeline": [)" + walk + "]}";
    for (int frame : {0, 5, 10, 50, 55, 60, 100, 150}) {
        // Before, between and after what lies on top: the walk's pose exactly.
        const BodyPose a = PoseOf(both, frame), b = PoseOf(alone, frame);
        for (int slot = 0; slot < scene::kJointCount; ++slot) {
            EXPECT_EQ(a[slot].x, b[slot].x) << "frame " << frame << " joint " << slot;
            EXPECT_EQ(a[slot].y, b[slot].y) << "frame " << frame << " joint " << slot;
            EXPECT_EQ(a[slot].z, b[slot].z) << "frame " << frame << " joint " << slot;
        }
    }
    for (int frame = 20; frame <= 40; frame += 5) {
        // Mid-wave the left hand is up above the head, beside its own moving shoulder; the
        // legs and the other arm walk on.
        const BodyPose a = PoseOf(both, frame), b = PoseOf(alone, frame);
        EXPECT_GT(JointOf(a, Joint::LeftHand).y, JointOf(a, Joint::Head).y) << frame;
        EXPECT_LT(std::fabs(JointOf(a, Joint::LeftHand).x - JointOf(a, Joint::LeftShoulder).x),
                  0.25f * kHeight);
        for (Joint kept : {Joint::LeftFoot, Joint::RightKnee, Joint::RightHand, Joint::Torso}) {
            EXPECT_EQ(JointOf(a, kept).x, JointOf(b, kept).x) << frame;
        }
    }
    for (int frame = 70; frame <= 90; frame += 10) {
        const BodyPose a = PoseOf(both, frame);
        EXPECT_LT(Distance(JointOf(a, Joint::RightHand), JointOf(a, Joint::Head)),
                  (0.062f + 0.034f) * kHeight + 1.0f)
            << frame;
    }
    // On top of a turn the arm pose turns with the body.
    const BodyPose turned = PoseOf(R"({"position": [0, 2500], "timeline": [
        {"at": 0, "move": "turn", "to_deg": 90, "frames": 40},
        {"at": 0, "move": "arms_crossed", "frames": 80}]})",
                                   40);
    const BodyPose crossed = Reached(R"("move": "arms_crossed")");
    // Facing +x now: the crossed hands lie in front of the chest along +x.
    const Vec3 torso = JointOf(turned, Joint::Torso);
    for (Joint hand : {Joint::LeftHand, Joint::RightHand}) {
        const Vec3 d = JointOf(crossed, hand) - JointOf(crossed, Joint::Torso);
        const Vec3 t = JointOf(turned, hand) - torso;
        EXPECT_NEAR(t.x, -d.z, 0.5f);
        EXPECT_NEAR(t.z, d.x, 0.5f);
        EXPECT_NEAR(t.y, d.y, 0.5f);
    }
}

TEST(BodyMoves, BuildsSetTheProportions) {
    const float h = 1200.0f;
    const auto pose = [&](const std::string& keys) {
        return PoseOf(R"({"position": [0, 2500], "height": 1200)" + keys + "}", 0);
    };
    const BodyPose adult = pose("");
    const BodyPose child = pose(R"(, "build": "child")");
    // Shorter legs, a larger head that sits lower on a lower neck.
    EXPECT_NEAR(HipCentre(child).y - kFloor, 0.52f * 0.88f * h, 0.5f);
    EXPECT_NEAR(JointOf(child, Joint::Neck).y - kFloor, (0.84f - 0.147f * 0.35f) * h, 0.5f);
    // The top of the head (centre plus radius) stays at the height.
    EXPECT_NEAR(JointOf(child, Joint::Head).y + 0.062f * 1.35f * h - kFloor,
                JointOf(adult, Joint::Head).y + 0.062f * h - kFloor, 0.5f);
    EXPECT_NEAR(JointOf(adult, Joint::Head).y + 0.062f * h - kFloor, 0.987f * h, 0.5f);
    // Numbers override the build's.
    const BodyPose legs = pose(R"(, "build": "child", "proportions": {"legs": 1})");
    EXPECT_NEAR(HipCentre(legs).y, HipCentre(adult).y, 0.01f);
    // Girth moves shoulders and hips out.
    const BodyPose heavy = pose(R"(, "build": "heavy")");
    EXPECT_NEAR(JointOf(heavy, Joint::LeftShoulder).x - JointOf(adult, Joint::LeftShoulder).x,
                0.08f * 0.35f * h, 0.5f);
    EXPECT_GT(JointOf(heavy, Joint::LeftHip).x, JointOf(adult, Joint::LeftHip).x);
    EXPECT_LT(JointOf(pose(R"(, "build": "slim")"), Joint::LeftShoulder).x,
              JointOf(adult, Joint::LeftShoulder).x);
}

// The ground truth is where the body is: every joint inside one of its own shapes, whatever
// the build, the clothes and the movement.
TEST(BodyMoves, EveryJointLiesInsideItsBody) {
    const char* const entries[] = {
        R"("move": "arms_crossed")",
        R"("move": "hands_on_hips")",
        R"("move": "hand_at_ear")",
        R"("move": "arms_behind_back")",
        R"("move": "hand_before_face")",
        R"("move": "crouch", "side_deg": 20)",
        R"("move": "squat")",
        R"("move": "sit", "seat_mm": 420)",
        R"("move": "lean", "forward_deg": -20)",
        R"("move": "jump", "frames": 20)",
        R"("move": "turn", "by_deg": 500, "frames": 20)",
    };
    const char* const bodies[] = {
        R"("height": 1750)",
        R"("height": 1150, "build": "child", "clothes": {"skirt": true, "long_hair": true})",
        R"("height": 1800, "build": "heavy", "clothes": {"coat": true, "hair_mm": 80})",
        R"("height": 1600, "proportions": {"head": 0.8, "legs": 1.2, "girth": 0.7})",
    };
    for (const char* body : bodies) {
        for (const char* entry : entries) {
            const std::string text = std::string(R"({"length": 100, "version": 2, "users": [{)") +
                                     R"("position": [300, 2600], )" + body +
                                     R"(, "timeline": [{"at": 0, )" + entry + "}]}]}";
            const auto description = Parse(text);
            const scene::UserScript& user = description.users.at(0);
            const scene::MotionTimeline timeline(user, description.background.floor_y);
            for (int frame : {5, 10, 15}) {
                const BodyPose pose = timeline.PoseAt(frame);
                std::vector<scene::BodyShape> shapes;
                scene::AppendBodyShapes(pose, user.height_mm, timeline.YawAt(frame), user.build,
                                        user.clothing, shapes);
                for (int slot = 0; slot < scene::kJointCount; ++slot) {
                    const Vec3 p = pose[slot];
                    bool inside = false;
                    for (const scene::BodyShape& shape : shapes) {
                        const Vec3 axis = shape.b - shape.a;
                        const float along =
                            scene::Dot(axis, axis) > 0.0f
                                ? std::clamp(scene::Dot(p - shape.a, axis) / scene::Dot(axis, axis),
                                             0.0f, 1.0f)
                                : 0.0f;
                        inside |= Distance(p, shape.a + axis * along) <= shape.radius;
                    }
                    EXPECT_TRUE(inside)
                        << body << " " << entry << " frame " << frame << " joint slot " << slot;
                }
            }
        }
    }
}

}  // namespace
