#include "scene/skeleton_joint.h"

namespace scene {
namespace {

// Must keep the order of kAllJoints, because a slot found in one array indexes the other: slot 3
// is Joint::LeftShoulder and "left_shoulder".
constexpr std::array<std::string_view, kJointCount> kJointNames = {
    "head",      "neck",           "torso",       "left_shoulder", "left_elbow",
    "left_hand", "right_shoulder", "right_elbow", "right_hand",    "left_hip",
    "left_knee", "left_foot",      "right_hip",   "right_knee",    "right_foot",
};

}  // namespace

std::string_view JointName(Joint joint) {
    return kJointNames[JointSlot(joint)];
}

std::optional<Joint> JointFromName(std::string_view name) {
    for (int slot = 0; slot < kJointCount; ++slot) {
        if (kJointNames[slot] == name) {
            return kAllJoints[slot];
        }
    }
    return std::nullopt;
}

}  // namespace scene
