#pragma once
// A user's timeline turned into pose keyframes: every named movement becomes the keys it
// passes through, and a pose between two keys is the straight blend of both.

#include <cstdint>
#include <vector>

#include "scene/body_pose.h"
#include "scene/scene_description.h"

namespace scene {

// A key's pose is the body as it would stand facing the sensor; `yaw_deg` turns it about the
// vertical through its torso (TurnAboutTorso) once two keys are blended.
struct PoseKey {
    float frame = 0;
    BodyPose pose{};
    float yaw_deg = 0;
};

class MotionTimeline {
public:
    MotionTimeline(const UserScript& user, float floorY);

    // The pose at scene frame `frame`, turned: the first key's pose before it, the last key's
    // after.
    BodyPose PoseAt(int frame) const;
    // The body's facing at scene frame `frame`, in degrees (scene_description.h).
    float YawAt(int frame) const;

    const std::vector<PoseKey>& keys() const { return keys_; }

private:
    void AddKey(float frame, const BodyPose& pose, float yawDeg);
    // The two keys around `frame` and how far between them it lies (0 to 1); both the same key
    // before the first key and after the last.
    struct KeySpan {
        const PoseKey* a;
        const PoseKey* b;
        float t;
    };
    KeySpan SpanAt(int frame) const;

    std::vector<PoseKey> keys_;
};

// The keyframes MotionTimeline makes of `user`, counted without making them.
int64_t CountPoseKeys(const UserScript& user);

}  // namespace scene
