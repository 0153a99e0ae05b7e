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

// Where and how tall a body stands: the feet at (x, floor_y, z).
struct Stance {
    float x = 0, z = 0;
    float floor_y = 0;
    float height = 1750;
};

// Arm shapes a pose or movement can give one arm.
enum class ArmShape { Down, Psi, CoverFace, Open, Forward, Raised };

// A standing body at `stance`, both arms down.
BodyPose StandingPose(const Stance& stance);

// Replaces the elbow and hand of the arm(s) `hand` with `shape`. `handShiftX` moves the hand
// sideways outwards by that fraction of the height (a wave swings with it).
void SetArm(BodyPose& pose, const Stance& stance, Hand hand, ArmShape shape,
            float handShiftX = 0.0f);

// The held poses: Stand, CalibrationPose, CoverFace, OpenArms and HandForward (with `hand`).
BodyPose HeldPose(Move move, Hand hand, const Stance& stance);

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
