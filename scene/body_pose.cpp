/*
 * Computes the joint positions of a body from fixed proportions, scaled by the stance's height and
 * moved to its place on the floor. StandingPose fills in the joints and is the base for HeldPose,
 * which replaces the arms, and StridePose, which offsets legs and hands. SetArm places arms for an
 * unturned body, so TurnAboutTorso has to come after it. Nothing is kept between calls.
 */
#include "scene/body_pose.h"

#include <cmath>

namespace scene {
namespace {

// Proportions of a body of height 1: x out from the body's centre line towards the side the
// joint belongs to, y above the floor, z towards the back (negative: towards the sensor).
struct Fraction {
    float x, y, z;
};

// The shoulder is not included because it stays put whatever the arm does.
struct ArmFractions {
    Fraction elbow, hand;
};

constexpr Fraction kHead{0.0f, 0.925f, 0.0f};
constexpr Fraction kNeck{0.0f, 0.84f, 0.0f};
constexpr Fraction kTorso{0.0f, 0.665f, 0.0f};
constexpr Fraction kShoulder{0.125f, 0.815f, 0.0f};
constexpr Fraction kHip{0.055f, 0.52f, 0.0f};
constexpr Fraction kKnee{0.06f, 0.285f, -0.005f};
constexpr Fraction kFoot{0.065f, 0.045f, 0.0f};

// The values are for one arm; Place mirrors them for the other side.
constexpr ArmFractions ArmOf(ArmShape shape) {
    switch (shape) {
        case ArmShape::Down:
            return {{0.15f, 0.63f, 0.0f}, {0.16f, 0.475f, -0.01f}};
        case ArmShape::Psi:
            return {{0.31f, 0.815f, 0.0f}, {0.31f, 0.97f, 0.0f}};
        case ArmShape::CoverFace:
            return {{0.13f, 0.74f, -0.15f}, {0.03f, 0.915f, -0.085f}};
        case ArmShape::Open:
            return {{0.31f, 0.815f, 0.0f}, {0.465f, 0.815f, 0.0f}};
        case ArmShape::Forward:
            return {{0.12f, 0.79f, -0.18f}, {0.10f, 0.78f, -0.36f}};
        case ArmShape::Raised:
            return {{0.28f, 0.83f, -0.02f}, {0.29f, 0.99f, -0.03f}};
    }
    // Reached only for a value outside the enum; elbow and hand then land on the floor at the
    // centre line.
    return {};
}

// side: +1 for the user's left, -1 for the right.
Vec3 Place(const Stance& stance, Fraction f, float side) {
    // Only x is mirrored. For height 1.8 and stance.x 0, the shoulder's 0.125 gives x = 0.225 on
    // the left and -0.225 on the right.
    return Vec3{stance.x + side * f.x * stance.height, stance.floor_y + f.y * stance.height,
                stance.z + f.z * stance.height};
}

void SetOneArm(BodyPose& pose, const Stance& stance, float side, ArmShape shape, float handShiftX) {
    ArmFractions arm = ArmOf(shape);
    // The shift is a fraction of body height and is added before mirroring, so a positive value
    // moves either hand outwards. The elbow does not follow.
    arm.hand.x += handShiftX;
    const bool left = side > 0;
    JointOf(pose, left ? Joint::LeftElbow : Joint::RightElbow) = Place(stance, arm.elbow, side);
    JointOf(pose, left ? Joint::LeftHand : Joint::RightHand) = Place(stance, arm.hand, side);
}

}  // namespace

BodyPose StandingPose(const Stance& stance) {
    BodyPose pose{};
    JointOf(pose, Joint::Head) = Place(stance, kHead, 1);
    JointOf(pose, Joint::Neck) = Place(stance, kNeck, 1);
    JointOf(pose, Joint::Torso) = Place(stance, kTorso, 1);
    for (float side : {1.0f, -1.0f}) {
        const bool left = side > 0;
        JointOf(pose, left ? Joint::LeftShoulder : Joint::RightShoulder) =
            Place(stance, kShoulder, side);
        JointOf(pose, left ? Joint::LeftHip : Joint::RightHip) = Place(stance, kHip, side);
        JointOf(pose, left ? Joint::LeftKnee : Joint::RightKnee) = Place(stance, kKnee, side);
        JointOf(pose, left ? Joint::LeftFoot : Joint::RightFoot) = Place(stance, kFoot, side);
        SetOneArm(pose, stance, side, ArmShape::Down, 0.0f);
    }
    return pose;
}

void SetArm(BodyPose& pose, const Stance& stance, Hand hand, ArmShape shape, float handShiftX) {
    // Testing for "not the other hand" lets Hand::Both pass both conditions.
    if (hand != Hand::Right) {
        SetOneArm(pose, stance, 1.0f, shape, handShiftX);
    }
    if (hand != Hand::Left) {
        SetOneArm(pose, stance, -1.0f, shape, handShiftX);
    }
}

// The hand argument matters only for HandForward; the other held moves use both arms.
BodyPose HeldPose(Move move, Hand hand, const Stance& stance) {
    BodyPose pose = StandingPose(stance);
    switch (move) {
        case Move::CalibrationPose:
            SetArm(pose, stance, Hand::Both, ArmShape::Psi);
            break;
        case Move::CoverFace:
            SetArm(pose, stance, Hand::Both, ArmShape::CoverFace);
            break;
        case Move::OpenArms:
            SetArm(pose, stance, Hand::Both, ArmShape::Open);
            break;
        case Move::HandForward:
            SetArm(pose, stance, hand, ArmShape::Forward);
            break;
        // Other moves keep the plain standing pose.
        default:
            break;
    }
    return pose;
}

// The direction scales the step, so a unit vector gives the full stride and a zero one leaves only
// the foot and knee lift.
BodyPose StridePose(const Stance& stance, float directionX, float directionZ, bool leftLeads) {
    BodyPose pose = StandingPose(stance);
    const float h = stance.height;
    // For height 1.8 this is 0.216: the leading foot goes that far forward and the trailing one as
    // far back, 0.432 in all.
    const float stride = 0.12f * h;
    for (float side : {1.0f, -1.0f}) {
        const bool left = side > 0;
        const float lead = (left == leftLeads) ? 1.0f : -1.0f;
        Vec3& knee = JointOf(pose, left ? Joint::LeftKnee : Joint::RightKnee);
        Vec3& foot = JointOf(pose, left ? Joint::LeftFoot : Joint::RightFoot);
        Vec3& hand = JointOf(pose, left ? Joint::LeftHand : Joint::RightHand);
        foot.x += lead * stride * directionX;
        foot.z += lead * stride * directionZ;
        // The hips stay where they are, so the knee takes only part of the foot's movement.
        knee.x += lead * 0.6f * stride * directionX;
        knee.z += lead * 0.6f * stride * directionZ;
        if (lead < 0) {
            foot.y += 0.03f * h;  // the trailing foot lifts off
        } else {
            knee.y += 0.015f * h;
        }
        // Arms swing against the legs.
        hand.x -= lead * 0.4f * stride * directionX;
        hand.z -= lead * 0.4f * stride * directionZ;
    }
    return pose;
}

// A positive angle turns x towards z: 90 degrees takes (1, 0) to (0, 1).
void TurnInFloorPlane(float& x, float& z, float yawDeg) {
    const float radians = yawDeg * (3.14159265358979f / 180.0f);
    const float c = std::cos(radians), s = std::sin(radians);
    // Held in a temporary because the next line still needs the old x.
    const float turnedX = x * c - z * s;
    z = x * s + z * c;
    x = turnedX;
}

// Heights do not change, and the torso itself stays in place because its offset is zero.
void TurnAboutTorso(BodyPose& pose, float yawDeg) {
    const Vec3 centre = JointOf(pose, Joint::Torso);
    for (Vec3& joint : pose) {
        float dx = joint.x - centre.x, dz = joint.z - centre.z;
        TurnInFloorPlane(dx, dz, yawDeg);
        joint.x = centre.x + dx;
        joint.z = centre.z + dz;
    }
}

// Both hands must be above the head and farther out sideways than their shoulders. Psi passes,
// with hand height 0.97 against 0.925 for the head and 0.31 out against 0.125; CoverFace fails,
// its hands being at 0.915.
bool IsInCalibrationPose(const BodyPose& pose) {
    const Vec3& head = JointOf(pose, Joint::Head);
    const float centre = JointOf(pose, Joint::Torso).x;
    const struct {
        Joint hand, shoulder;
    } arms[] = {{Joint::LeftHand, Joint::LeftShoulder}, {Joint::RightHand, Joint::RightShoulder}};
    for (const auto& arm : arms) {
        const Vec3& hand = JointOf(pose, arm.hand);
        const Vec3& shoulder = JointOf(pose, arm.shoulder);
        // Equality counts as failure, so a hand level with the head is not enough.
        if (hand.y <= head.y || std::fabs(hand.x - centre) <= std::fabs(shoulder.x - centre)) {
            return false;
        }
    }
    return true;
}

}  // namespace scene
