#pragma once
// A user's timeline turned into pose keyframes: every named movement becomes the keys it
// passes through, and a pose between two keys is the straight blend of both. Arm movements
// laid on top of the others become keys of their own, of the arms alone in the body's frame.

#include <array>
#include <cstdint>
#include <vector>

#include "scene/body_pose.h"
#include "scene/scene_description.h"

namespace scene {

// A key's pose is the body as it would stand facing the sensor; `yaw_deg` turns it about the
// vertical through its torso (TurnAboutTorso) once two keys are blended. `turn_deg` is how far
// the facing turns from the key before to this one: the difference of their facings, or more
// than a whole turn for a turn by an angle.
struct PoseKey {
    float frame = 0;
    BodyPose pose{};
    float yaw_deg = 0;
    float turn_deg = 0;
};

// The arms of a movement laid on top: the elbow and hand of the left and the right arm, each
// from its own shoulder in the body's frame (BodyFrame: left, up, back), and how much of each
// arm they take over from the body below (0: none, 1: all).
struct ArmKey {
    float frame = 0;
    std::array<Vec3, 4> offsets{};  // left elbow, left hand, right elbow, right hand
    std::array<float, 2> weight{};  // left, right
};

class MotionTimeline {
public:
    MotionTimeline(const UserScript& user, float floorY);

    // The pose at scene frame `frame`, turned: the first key's pose before it, the last key's
    // after.
    BodyPose PoseAt(int frame) const;
    // The body's facing at scene frame `frame`, in degrees (scene_description.h); past a whole
    // turn it may lie beyond -180 to 180.
    float YawAt(int frame) const;

    const std::vector<PoseKey>& keys() const { return keys_; }
    const std::vector<ArmKey>& armKeys() const { return armKeys_; }

private:
    void AddKey(float frame, const BodyPose& pose, float yawDeg);
    void AddTurnKey(float frame, const BodyPose& pose, float yawDeg, float turnDeg);
    void AddArmMove(const TimelineEntry& entry, const Stance& stance);
    // The two keys around `frame` and how far between them it lies (0 to 1); both the same key
    // before the first key and after the last.
    struct KeySpan {
        const PoseKey* a;
        const PoseKey* b;
        float t;
    };
    KeySpan SpanAt(int frame) const;
    BodyPose UnturnedPoseAt(int frame) const;

    std::vector<PoseKey> keys_;
    std::vector<ArmKey> armKeys_;
};

// The keyframes MotionTimeline makes of `user`, counted without making them.
int64_t CountPoseKeys(const UserScript& user);

}  // namespace scene
