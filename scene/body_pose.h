#pragma once
// Where a body's joints are for the held poses a scene can name. Poses are made facing the
// sensor, a user's left side at larger x (the unmirrored sensor sees it on its right), and
// turned about the vertical afterwards where the body is turned.

#include <array>

#include "scene/scene_description.h"
#include "scene/skeleton_joint.h"
#include "scene/vec3.h"

namespace scene {

// Joint positions in real-world millimetres, in the order of kAllJoints.
using BodyPose = std::array<Vec3, kJointCount>;

inline Vec3& JointOf(BodyPose& pose, Joint joint) {
    return pose[JointSlot(joint)];
}
inline const Vec3& JointOf(const BodyPose& pose, Joint joint) {
    return pose[JointSlot(joint)];
}

// Where and how tall a body stands, and how it is built: the feet at (x, floor_y, z).
struct Stance {
    float x = 0, z = 0;
    float floor_y = 0;
    float height = 1750;
    BodyBuild build;
};

// Arm shapes a pose or movement can give one arm. Down leaves air between arm and trunk,
// Hanging touches the trunk.
enum class ArmShape {
    Down,
    Psi,
    CoverFace,
    Open,
    Forward,
    Raised,
    Hanging,
    Crossed,
    OnHip,
    AtEar,
    BehindBack,
    BeforeFace,
};

// A standing body at `stance`, both arms down (hanging against the trunk where the build says).
BodyPose StandingPose(const Stance& stance);

// Replaces the elbow and hand of the arm(s) `hand` with `shape`. `handShiftX` moves the hand
// sideways outwards by that fraction of the height (a wave swings with it).
void SetArm(BodyPose& pose, const Stance& stance, Hand hand, ArmShape shape,
            float handShiftX = 0.0f);

// The held poses of the arms (IsArmPose) and Stand, on a standing body; `hand` for those that
// move one hand.
BodyPose HeldPose(Move move, Hand hand, const Stance& stance);

// How a held posture or a jump's moment bends a standing body: the hips lowered to
// `hip_height` of their standing height (or onto a seat), moved back by `hip_back` of the body's
// height, the trunk bent at the hips, the whole body raised by `lift_mm`.
struct Posture {
    float hip_height = 1.0f;
    float hip_back = 0.0f;
    float forward_deg = 0.0f;  // towards where the body faces
    float side_deg = 0.0f;     // towards its own left
    bool seated = false;       // the hips rest on a seat `seat_mm` above the floor
    float seat_mm = 0.0f;
    float lift_mm = 0.0f;
};

// The posture a Crouch, Squat, Sit or Lean entry holds.
Posture PostureOf(const TimelineEntry& entry, float height);
// The dip before and after a jump.
Posture JumpDip();

// `upright` (a standing body facing the sensor at `stance`) bent into `posture`: the upper body
// turns about the hip centre with its arms, the knees bend forward to keep the thighs and shins
// their length, the feet stay (a seated body's go forward of the seat).
BodyPose ApplyPosture(const BodyPose& upright, const Stance& stance, const Posture& posture);

// A body's own frame, from its joints: origin at one shoulder, `left` towards its left
// shoulder, `up` along its spine, `back` away from where it faces.
struct BodyFrame {
    Vec3 origin, left, up, back;
};
BodyFrame FrameAtShoulder(const BodyPose& pose, bool leftShoulder);

// A walking body halfway through a step along `direction` (a unit vector in the floor plane):
// the left foot leads when `leftLeads`.
BodyPose StridePose(const Stance& stance, float directionX, float directionZ, bool leftLeads);

// Turns (x, z) by `yawDeg` degrees about the vertical: positive turns a body facing the sensor
// towards its own left, so (1, 0) goes to (0, 1) at 90 degrees.
void TurnInFloorPlane(float& x, float& z, float yawDeg);

// Turns every joint of `pose` by `yawDeg` about the vertical line through the torso joint.
void TurnAboutTorso(BodyPose& pose, float yawDeg);

// Whether the body holds the calibration pose: both hands above the head and farther out than
// the shoulder on their own side.
bool IsInCalibrationPose(const BodyPose& pose);

}  // namespace scene
