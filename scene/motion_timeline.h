#pragma once
// A user's timeline turned into pose keyframes: every named movement becomes the keys it
// passes through, and a pose between two keys is the straight blend of both.

#include <cstdint>
#include <vector>

#include "scene/body_pose.h"
#include "scene/scene_description.h"

namespace scene {

struct PoseKey {
    float frame = 0;
    BodyPose pose{};
};

class MotionTimeline {
public:
    MotionTimeline(const UserScript& user, float floorY);

    // The pose at scene frame `frame`: the first key's pose before it, the last key's after.
    BodyPose PoseAt(int frame) const;

    const std::vector<PoseKey>& keys() const { return keys_; }

private:
    void AddKey(float frame, const BodyPose& pose);

    std::vector<PoseKey> keys_;
};

// The keyframes MotionTimeline makes of `user`, counted without making them.
int64_t CountPoseKeys(const UserScript& user);

}  // namespace scene
