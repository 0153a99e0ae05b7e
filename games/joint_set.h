#pragma once
// The five joints the overlay and both games read of a user each frame, always in this order,
// in real-world coordinates, and what makes a joint count.

#include <array>

#include "sensor/sensor_source.h"

enum JointSetEntry : int {
    JOINT_SET_RIGHT_HAND = 0,
    JOINT_SET_LEFT_HAND = 1,
    JOINT_SET_HEAD = 2,
    JOINT_SET_LEFT_SHOULDER = 3,
    JOINT_SET_RIGHT_SHOULDER = 4,
    JOINT_SET_SIZE = 5,
};

using JointSet = std::array<SkeletonJointPosition, JOINT_SET_SIZE>;

// A joint counts from this confidence on (the rock-paper-scissors game alone asks for more).
inline constexpr float CONFIDENCE_THRESHOLD = 0.5f;

inline bool IsConfident(const SkeletonJointPosition& joint) {
    return joint.fConfidence >= CONFIDENCE_THRESHOLD;
}

// Five joint queries: right hand, left hand, head, left shoulder, right shoulder. Their
// results are not examined: a joint the sensor cannot give has confidence 0.
JointSet ReadJointSet(JointSource& sensor, UserId nUserId);
