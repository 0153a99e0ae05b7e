#include "scene/body_pose.h"

#include <algorithm>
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

// The head and neck span above the neck joint of an adult (to the top of the head).
constexpr float kHeadAboveNeck = 0.085f;
constexpr float kHeadTopAboveNeck = 0.147f;

// How far shoulders and arms, and hips and legs, move out per unit of girth beyond 1, so that
// arms hanging against a wider trunk still touch it.
constexpr float kArmsOutPerGirth = 0.08f;
constexpr float kLegsOutPerGirth = 0.03f;

// `left` tells the arms apart where the two differ (crossed arms: the right forearm in front).
constexpr ArmFractions ArmOf(ArmShape shape, bool left) {
    switch (shape) {
        case ArmShape::Hanging:
            return {{0.108f, 0.63f, 0.0f}, {0.136f, 0.475f, -0.005f}};
        case ArmShape::Crossed:
            return left ? ArmFractions{{0.13f, 0.645f, -0.085f}, {-0.045f, 0.69f, -0.115f}}
                        : ArmFractions{{0.13f, 0.645f, -0.10f}, {-0.045f, 0.685f, -0.145f}};
        case ArmShape::OnHip:
            return {{0.255f, 0.665f, 0.02f}, {0.14f, 0.555f, 0.0f}};
        case ArmShape::AtEar:
            return {{0.13f, 0.745f, -0.15f}, {0.085f, 0.905f, -0.02f}};
        case ArmShape::BehindBack:
            return {{0.15f, 0.64f, 0.06f}, {0.03f, 0.53f, 0.10f}};
        case ArmShape::BeforeFace:
            return {{0.11f, 0.74f, -0.15f}, {0.005f, 0.915f, -0.09f}};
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
    return {};
}

// The neck's height fraction in `build`: lower by as much as the larger head takes.
float NeckY(const BodyBuild& build) {
    return kNeck.y + (-kHeadTopAboveNeck) * (build.head - 1.0f);
}

// A height fraction of an adult's standing body in `build`: the legs' part scaled by `legs`, the
// part above the hips stretched between the hips and the neck. Written so that an adult's
// figures come out unchanged to the last bit.
float BuildY(const BodyBuild& build, float y) {
    if (y <= kHip.y) {
        return y * build.legs;
    }
    const float hip = kHip.y * build.legs;
    const float scale = (NeckY(build) - hip) / (kNeck.y - kHip.y);
    return y + (hip - kHip.y) + (y - kHip.y) * (scale - 1.0f);
}

// side: +1 for the user's left, -1 for the right; `outward` moves the point out to that side.
Vec3 Place(const Stance& stance, Fraction f, float side, float outward = 0.0f) {
    return Vec3{stance.x + side * (f.x + outward) * stance.height,
                stance.floor_y + BuildY(stance.build, f.y) * stance.height,
                stance.z + f.z * stance.height};
}

float ArmsOut(const Stance& stance) {
    return kArmsOutPerGirth * (stance.build.girth - 1.0f);
}
float LegsOut(const Stance& stance) {
    return kLegsOutPerGirth * (stance.build.girth - 1.0f);
}

void SetOneArm(BodyPose& pose, const Stance& stance, float side, ArmShape shape, float handShiftX) {
    const bool left = side > 0;
    ArmFractions arm = ArmOf(shape, left);
    arm.hand.x += handShiftX;
    const float out = ArmsOut(stance);
    JointOf(pose, left ? Joint::LeftElbow : Joint::RightElbow) =
        Place(stance, arm.elbow, side, out);
    JointOf(pose, left ? Joint::LeftHand : Joint::RightHand) = Place(stance, arm.hand, side, out);
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalized(Vec3 v, Vec3 fallback) {
    const float length = Length(v);
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// The knee of a leg from `hip` to `foot` with thigh and shin of the given lengths, bent
// forward (towards -z, where an unturned body faces).
Vec3 KneeBetween(Vec3 hip, Vec3 foot, float thigh, float shin) {
    const Vec3 v = hip - foot;
    const float reach = thigh + shin;
    float d = Length(v);
    const Vec3 along = Normalized(v, Vec3{0, 1, 0});
    if (d >= reach) {
        return foot + along * shin;  // stretched: the knee on the line
    }
    d = std::max(d, std::fabs(thigh - shin) + 1e-3f);
    const float a = (shin * shin - thigh * thigh + d * d) / (2.0f * d);
    const float off = std::sqrt(std::max(shin * shin - a * a, 0.0f));
    const Vec3 forward{0, 0, -1};
    const Vec3 bend = Normalized(forward - along * Dot(forward, along), forward);
    return foot + along * a + bend * off;
}

}  // namespace

BodyPose StandingPose(const Stance& stance) {
    BodyPose pose{};
    const BodyBuild& build = stance.build;
    // The head and neck are placed from the neck down, not stretched with the trunk: the top
    // of a larger head stays at the body's height.
    const float neckY = NeckY(build);
    const Fraction head{kHead.x, kHead.y + (neckY - kNeck.y) + kHeadAboveNeck * (build.head - 1.0f),
                        kHead.z};
    const float h = stance.height;
    JointOf(pose, Joint::Head) =
        Vec3{stance.x + head.x * h, stance.floor_y + head.y * h, stance.z + head.z * h};
    JointOf(pose, Joint::Neck) =
        Vec3{stance.x + kNeck.x * h, stance.floor_y + neckY * h, stance.z + kNeck.z * h};
    JointOf(pose, Joint::Torso) = Place(stance, kTorso, 1);
    const ArmShape arms = build.arms_against_trunk ? ArmShape::Hanging : ArmShape::Down;
    for (float side : {1.0f, -1.0f}) {
        const bool left = side > 0;
        JointOf(pose, left ? Joint::LeftShoulder : Joint::RightShoulder) =
            Place(stance, kShoulder, side, ArmsOut(stance));
        const float legsOut = LegsOut(stance);
        JointOf(pose, left ? Joint::LeftHip : Joint::RightHip) = Place(stance, kHip, side, legsOut);
        JointOf(pose, left ? Joint::LeftKnee : Joint::RightKnee) =
            Place(stance, kKnee, side, legsOut);
        JointOf(pose, left ? Joint::LeftFoot : Joint::RightFoot) =
            Place(stance, kFoot, side, legsOut);
        SetOneArm(pose, stance, side, arms, 0.0f);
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
        case Move::ArmsCrossed:
            SetArm(pose, stance, Hand::Both, ArmShape::Crossed);
            break;
        case Move::HandsOnHips:
            SetArm(pose, stance, Hand::Both, ArmShape::OnHip);
            break;
        case Move::HandAtEar:
            SetArm(pose, stance, hand, ArmShape::AtEar);
            break;
        case Move::ArmsBehindBack:
            SetArm(pose, stance, Hand::Both, ArmShape::BehindBack);
            break;
        case Move::HandBeforeFace:
            SetArm(pose, stance, hand, ArmShape::BeforeFace);
            break;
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

Posture PostureOf(const TimelineEntry& entry, float height) {
    Posture posture;
    posture.forward_deg = entry.forward_deg;
    posture.side_deg = entry.side_deg;
    switch (entry.move) {
        case Move::Crouch:
            posture.hip_height = 0.7f;
            posture.hip_back = 0.06f;
            break;
        case Move::Squat:
            posture.hip_height = 0.4f;
            posture.hip_back = 0.09f;
            break;
        case Move::Sit:
            posture.seated = true;
            posture.seat_mm = entry.seat_mm > 0.0f ? entry.seat_mm : 0.25f * height;
            break;
        default:
            break;
    }
    return posture;
}

Posture JumpDip() {
    Posture dip;
    dip.hip_height = 0.85f;
    dip.hip_back = 0.03f;
    dip.forward_deg = 12.0f;
    return dip;
}

BodyPose ApplyPosture(const BodyPose& upright, const Stance& stance, const Posture& posture) {
    constexpr float kRadians = 3.14159265358979f / 180.0f;
    const float h = stance.height;
    BodyPose pose = upright;
    const Vec3 hipCentre =
        Lerp(JointOf(upright, Joint::LeftHip), JointOf(upright, Joint::RightHip), 0.5f);
    // The hip joints lie this far above the bottom of the pelvis that rests on a seat.
    const float seatToHip = 0.06f * h * stance.build.girth;
    const float hipY = posture.seated
                           ? stance.floor_y + posture.seat_mm + seatToHip
                           : stance.floor_y + (hipCentre.y - stance.floor_y) * posture.hip_height;
    const Vec3 shift{0.0f, hipY - hipCentre.y, posture.hip_back * h};

    const float cp = std::cos(posture.forward_deg * kRadians);
    const float sp = std::sin(posture.forward_deg * kRadians);
    const float cs = std::cos(posture.side_deg * kRadians);
    const float ss = std::sin(posture.side_deg * kRadians);
    for (Joint joint :
         {Joint::Head, Joint::Neck, Joint::Torso, Joint::LeftShoulder, Joint::LeftElbow,
          Joint::LeftHand, Joint::RightShoulder, Joint::RightElbow, Joint::RightHand}) {
        const Vec3 d = JointOf(upright, joint) - hipCentre;
        // Forward: the spine's top goes towards -z; then to the left: towards +x.
        const Vec3 pitched{d.x, d.y * cp + d.z * sp, -d.y * sp + d.z * cp};
        const Vec3 rolled{pitched.x * cs + pitched.y * ss, -pitched.x * ss + pitched.y * cs,
                          pitched.z};
        JointOf(pose, joint) = hipCentre + shift + rolled;
    }
    const struct {
        Joint hip, knee, foot;
    } legs[] = {{Joint::LeftHip, Joint::LeftKnee, Joint::LeftFoot},
                {Joint::RightHip, Joint::RightKnee, Joint::RightFoot}};
    for (const auto& leg : legs) {
        const Vec3 hip0 = JointOf(upright, leg.hip);
        const Vec3 knee0 = JointOf(upright, leg.knee);
        const Vec3 foot0 = JointOf(upright, leg.foot);
        const float thigh = Length(knee0 - hip0);
        const float shin = Length(foot0 - knee0);
        const Vec3 hip = hip0 + shift;
        JointOf(pose, leg.hip) = hip;
        if (posture.seated) {
            // Thighs forward over the seat, shins down to the floor where they reach it.
            const float drop = std::clamp(hip.y - (foot0.y + shin), 0.0f, 0.7f * thigh);
            const Vec3 knee{Lerp(hip, foot0, 0.5f).x, hip.y - drop,
                            hip.z - std::sqrt(std::max(thigh * thigh - drop * drop, 0.0f))};
            const float above = knee.y - foot0.y;
            Vec3 foot{foot0.x, knee.y - shin, knee.z};
            if (above < shin) {
                // Joints set by hand may have put the foot anywhere: keep the root real.
                const float reach = std::sqrt(std::max(shin * shin - above * above, 0.0f));
                foot = Vec3{foot0.x, foot0.y, knee.z + reach};
            }
            JointOf(pose, leg.knee) = knee;
            JointOf(pose, leg.foot) = foot;
        } else {
            JointOf(pose, leg.knee) = KneeBetween(hip, foot0, thigh, shin);
        }
    }
    if (posture.lift_mm != 0.0f) {
        for (Vec3& joint : pose) {
            joint.y += posture.lift_mm;
        }
    }
    return pose;
}

BodyFrame FrameAtShoulder(const BodyPose& pose, bool leftShoulder) {
    const Vec3 ls = JointOf(pose, Joint::LeftShoulder);
    const Vec3 rs = JointOf(pose, Joint::RightShoulder);
    const Vec3 hipCentre =
        Lerp(JointOf(pose, Joint::LeftHip), JointOf(pose, Joint::RightHip), 0.5f);
    BodyFrame frame;
    frame.origin = leftShoulder ? ls : rs;
    frame.left = Normalized(ls - rs, Vec3{1, 0, 0});
    const Vec3 spine = JointOf(pose, Joint::Neck) - hipCentre;
    frame.up = Normalized(spine - frame.left * Dot(spine, frame.left), Vec3{0, 1, 0});
    frame.back = Cross(frame.left, frame.up);
    return frame;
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
