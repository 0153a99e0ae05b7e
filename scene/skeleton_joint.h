#pragma once
// The fifteen joints a scene animates: the modules' joint table (ni_module/body_joint.h) under
// the scene's names, with the scene file's names of the joints.

#include <optional>
#include <string_view>

#include "ni_module/body_joint.h"

namespace scene {

using Joint = ni_module::BodyJoint;

inline constexpr int kJointCount = ni_module::kBodyJointCount;
inline constexpr int kJointNumberLimit = ni_module::kJointNumberLimit;
// A pose stores its joints in this order.
inline constexpr const auto& kAllJoints = ni_module::kBodyJoints;

using ni_module::JointFromNumber;
using ni_module::JointSlot;

// The scene file's name of a joint ("head", "left_hand", ...), and back.
std::string_view JointName(Joint joint);
std::optional<Joint> JointFromName(std::string_view name);

}  // namespace scene
