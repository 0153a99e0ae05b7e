#pragma once
// The fifteen joints the tracker fits, numbered as OpenNI numbers them (XN_SKEL_HEAD = 1 ...
// XN_SKEL_RIGHT_FOOT = 24), so that the module hands them on without a table.

#include <array>

#include "tracker/depth_frame.h"

namespace tracker {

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
// One past the largest joint number.
inline constexpr int kJointNumberLimit = 25;

inline constexpr std::array<BodyJoint, kBodyJointCount> kBodyJoints = {
    BodyJoint::Head,      BodyJoint::Neck,      BodyJoint::Torso,         BodyJoint::LeftShoulder,
    BodyJoint::LeftElbow, BodyJoint::LeftHand,  BodyJoint::RightShoulder, BodyJoint::RightElbow,
    BodyJoint::RightHand, BodyJoint::LeftHip,   BodyJoint::LeftKnee,      BodyJoint::LeftFoot,
    BodyJoint::RightHip,  BodyJoint::RightKnee, BodyJoint::RightFoot,
};

// Whether `number` is one of the fifteen.
constexpr bool IsBodyJoint(int number) {
    for (BodyJoint joint : kBodyJoints) {
        if (static_cast<int>(joint) == number) {
            return true;
        }
    }
    return false;
}

struct JointEstimate {
    Point3 position;       // real-world millimetres, in the map's own (mirrored or not) space
    float confidence = 0;  // 0 to 1: below 0.5 the position is a guess
};

// A skeleton indexed by joint number; entries of other numbers stay empty.
using Skeleton = std::array<JointEstimate, kJointNumberLimit>;

}  // namespace tracker
