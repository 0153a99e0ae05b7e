#pragma once
// The fifteen joints the tracker fits: the modules' joint table (ni_module/body_joint.h), numbered
// as OpenNI numbers them so that the module hands them on without a table, and the tracker's
// estimates of them.

#include <array>

#include "ni_module/body_joint.h"
#include "tracker/depth_frame.h"

namespace tracker {

using ni_module::BodyJoint;
using ni_module::IsBodyJoint;
using ni_module::kBodyJointCount;
using ni_module::kBodyJoints;
using ni_module::kJointNumberLimit;

struct JointEstimate {
    Point3 position;       // real-world millimetres, in the map's own (mirrored or not) space
    float confidence = 0;  // 0 to 1: below 0.5 the position is a guess
};

// A skeleton indexed by joint number; entries of other numbers stay empty.
using Skeleton = std::array<JointEstimate, kJointNumberLimit>;

}  // namespace tracker
