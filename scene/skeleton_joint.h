#pragma once
// The fifteen joints a scene animates. Their values are OpenNI's joint numbers, so that code
// on either side of the module speaks of the same joint without a table in between.

#include <array>
#include <optional>
#include <string_view>

namespace scene {

enum class Joint : int {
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

inline constexpr int kJointCount = 15;
// One past the largest joint number: tables indexed by joint number have this many entries.
inline constexpr int kJointNumberLimit = 25;

// All joints in a fixed order; a pose stores its joints in this order.
inline constexpr std::array<Joint, kJointCount> kAllJoints = {
    Joint::Head,     Joint::Neck,          Joint::Torso,      Joint::LeftShoulder, Joint::LeftElbow,
    Joint::LeftHand, Joint::RightShoulder, Joint::RightElbow, Joint::RightHand,    Joint::LeftHip,
    Joint::LeftKnee, Joint::LeftFoot,      Joint::RightHip,   Joint::RightKnee,    Joint::RightFoot,
};

// Position of `joint` in kAllJoints.
int JointSlot(Joint joint);

// The scene file's name of a joint ("head", "left_hand", ...), and back.
std::string_view JointName(Joint joint);
std::optional<Joint> JointFromName(std::string_view name);

// The joint with OpenNI number `number`, if it is one of the fifteen.
std::optional<Joint> JointFromNumber(int number);

}  // namespace scene
