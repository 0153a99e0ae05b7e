#pragma once
// The fifteen joints our modules model (a scene animates them, the tracker fits them). Their
// values are OpenNI's joint numbers (XN_SKEL_HEAD = 1 ... XN_SKEL_RIGHT_FOOT = 24), so that code
// on either side of a module speaks of the same joint without a table in between; the kit's
// OpenNI side checks the numbers at compile time.

#include <array>
#include <optional>

namespace ni_module {

enum class BodyJoint : int {
    Head = 1,
    Neck = 2,
    Torso = 3,
    LeftShoulder = 6,
    LeftElbow = 7,
    LeftHand = 9,
    RightShoulder = 12,
    RightElbow = 13,
    RightHand = 15,
    LeftHip = 17,
    LeftKnee = 18,
    LeftFoot = 20,
    RightHip = 21,
    RightKnee = 22,
    RightFoot = 24,
};

inline constexpr int kBodyJointCount = 15;
// One past the largest joint number: tables indexed by joint number have this many entries.
inline constexpr int kJointNumberLimit = 25;

// All joints in a fixed order, head down, left before right; a joint's slot is its place here.
inline constexpr std::array<BodyJoint, kBodyJointCount> kBodyJoints = {
    BodyJoint::Head,      BodyJoint::Neck,      BodyJoint::Torso,         BodyJoint::LeftShoulder,
    BodyJoint::LeftElbow, BodyJoint::LeftHand,  BodyJoint::RightShoulder, BodyJoint::RightElbow,
    BodyJoint::RightHand, BodyJoint::LeftHip,   BodyJoint::LeftKnee,      BodyJoint::LeftFoot,
    BodyJoint::RightHip,  BodyJoint::RightKnee, BodyJoint::RightFoot,
};

// The position of `joint` in kBodyJoints; -1 for a value that is none of the fifteen.
constexpr int JointSlot(BodyJoint joint) {
    for (int slot = 0; slot < kBodyJointCount; ++slot) {
        if (kBodyJoints[slot] == joint) {
            return slot;
        }
    }
    return -1;
}

// The joint with OpenNI number `number`, if it is one of the fifteen.
constexpr std::optional<BodyJoint> JointFromNumber(int number) {
    for (BodyJoint joint : kBodyJoints) {
        if (static_cast<int>(joint) == number) {
            return joint;
        }
    }
    return std::nullopt;
}

constexpr bool IsBodyJoint(int number) {
    return JointFromNumber(number).has_value();
}

}  // namespace ni_module
