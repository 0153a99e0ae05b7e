/*
 * Expands a user's script into a list of pose keys and samples it at whole frames. The constructor
 * walks the timeline once, carrying the stance, the held pose and the facing from entry to entry,
 * and appends keys in frame order. SpanAt then finds the keys around a frame by binary search, and
 * PoseAt and YawAt blend them. CountPoseKeys repeats the constructor's arithmetic without building
 * poses, so a change to the keys of a movement has to be made in both places.
 */
#include "scene/motion_timeline.h"

#include <algorithm>
#include <cmath>

namespace scene {
namespace {

// Keeps the stretch of each walking step near a natural stride for the body's height.
constexpr float kStepLengthPerHeight = 0.35f;

// The steps a walk of `distance` millimetres takes: one per natural stride, at least one.
int64_t WalkSteps(float distance, float height) {
    // With a height of 1750 mm a stride is 612.5 mm, so 2000 mm / 612.5 = 3.27 rounds to 3 steps.
    // The minimum of one covers a walk on the spot.
    return std::max<int64_t>(1, std::llround(distance / (kStepLengthPerHeight * height)));
}

}  // namespace

// Starts at 1 for the key at frame 0. Only walks need the position, since their number of strides
// depends on where the walk before them ended.
int64_t CountPoseKeys(const UserScript& user) {
    int64_t keys = 1;
    float x = user.start_x, z = user.start_z;
    for (const TimelineEntry& entry : user.timeline) {
        keys += 1;  // the rest until the entry begins
        switch (entry.move) {
            case Move::Thrust:
                keys += 2 * int64_t{entry.cycles};
                break;
            case Move::Wave:
                // One key for raising the arm, one for lowering it, and two for each swing.
                keys += 2 + 2 * int64_t{entry.cycles};
                break;
            case Move::Walk: {
                const float dx = entry.to_x - x, dz = entry.to_z - z;
                keys += WalkSteps(std::sqrt(dx * dx + dz * dz), user.height_mm);
                x = entry.to_x;
                z = entry.to_z;
                break;
            }
            default:
                keys += 1;
                break;
        }
    }
    return keys;
}

// Expects entries sorted by start and not overlapping, and at least one cycle for a thrust or
// wave, because the cycle count is a divisor.
MotionTimeline::MotionTimeline(const UserScript& user, float floorY) {
    Stance stance{user.start_x, user.start_z, floorY, user.height_mm};
    BodyPose held = HeldPose(user.start_pose, user.start_hand, stance);
    float yaw = user.start_yaw_deg;
    AddKey(0.0f, held, yaw);

    for (const TimelineEntry& entry : user.timeline) {
        const float start = static_cast<float>(entry.at);
        const float frames = static_cast<float>(entry.frames);
        const float end = start + frames;
        AddKey(start, held, yaw);  // the body rests until the entry begins

        switch (entry.move) {
            case Move::Stand:
            case Move::CalibrationPose:
            case Move::CoverFace:
            case Move::OpenArms:
            case Move::HandForward:
                held = HeldPose(entry.move, entry.hand, stance);
                AddKey(end, held, yaw);
                break;
            case Move::Joints:
                for (const auto& [joint, position] : entry.joints) {
                    // Joints the entry doesn't name keep their held position, and the result stays
                    // held for the entries that follow.
                    JointOf(held, joint) = position;
                }
                AddKey(end, held, yaw);
                break;
            case Move::Thrust: {
                BodyPose forward = held;
                SetArm(forward, stance, entry.hand, ArmShape::Forward);
                // Each cycle goes out and back: 20 frames with 2 cycles give a half of 5, so the
                // arm is forward at 5 and 15 and back at 10 and 20.
                const float half = frames / (2.0f * entry.cycles);
                for (int cycle = 0; cycle < entry.cycles; ++cycle) {
                    AddKey(start + (2 * cycle + 1) * half, forward, yaw);
                    AddKey(start + (2 * cycle + 2) * half, held, yaw);
                }
                break;
            }
            case Move::Wave: {
                // Up in the first fifth, swing for three fifths, down in the last fifth.
                const float rise = frames * 0.2f;
                // For 30 frames and 2 cycles the rise takes 6 frames and each swing 18 / 4 = 4.5,
                // so the last swing ends at frame 24 and the arm sinks until 30.
                const float swing = frames * 0.6f / (2.0f * entry.cycles);
                BodyPose out = held;
                BodyPose in = held;
                SetArm(out, stance, entry.hand, ArmShape::Raised, 0.07f);
                SetArm(in, stance, entry.hand, ArmShape::Raised, -0.05f);
                AddKey(start + rise, out, yaw);
                for (int cycle = 0; cycle < entry.cycles; ++cycle) {
                    AddKey(start + rise + (2 * cycle + 1) * swing, in, yaw);
                    AddKey(start + rise + (2 * cycle + 2) * swing, out, yaw);
                }
                AddKey(end, held, yaw);
                break;
            }
            case Move::Walk: {
                const float dx = entry.to_x - stance.x;
                const float dz = entry.to_z - stance.z;
                const float distance = std::sqrt(dx * dx + dz * dz);
                float directionX = 0.0f, directionZ = -1.0f;  // on the spot: towards the sensor
                // Also keeps the division away from a distance of zero.
                if (distance > 1.0f) {
                    directionX = dx / distance;
                    directionZ = dz / distance;
                }
                if (yaw != 0.0f) {
                    // Strides are made facing the sensor and turned with the body afterwards:
                    // turn the direction back so that the feet still step towards the goal.
                    TurnInFloorPlane(directionX, directionZ, -yaw);
                }
                const int steps = static_cast<int>(WalkSteps(distance, stance.height));
                const Stance from = stance;
                // Adds the strides before the last; the standing key at the end completes the
                // count. With 3 steps the keys lie at one third, two thirds and the end.
                for (int step = 1; step < steps; ++step) {
                    const float t = static_cast<float>(step) / steps;
                    Stance at = from;
                    at.x = from.x + dx * t;
                    at.z = from.z + dz * t;
                    AddKey(start + frames * t,
                           StridePose(at, directionX, directionZ, step % 2 == 1), yaw);
                }
                stance.x = entry.to_x;
                stance.z = entry.to_z;
                // Whatever pose was held before the walk is replaced by standing.
                held = StandingPose(stance);
                AddKey(end, held, yaw);
                break;
            }
            case Move::Turn:
                // The facing is blended as a plain number: a turn from 170 to -170 degrees passes
                // through 0.
                yaw = entry.to_deg;
                AddKey(end, held, yaw);
                break;
        }
    }
}

void MotionTimeline::AddKey(float frame, const BodyPose& pose, float yawDeg) {
    // Keys come in frame order. Of two keys on one frame the later holds from that frame on,
    // which is how a movement of 0 frames jumps.
    keys_.push_back({frame, pose, yawDeg});
}

MotionTimeline::KeySpan MotionTimeline::SpanAt(int frame) const {
    const float f = static_cast<float>(frame);
    // Finds the first key strictly later than the frame. The key before it is thus the last of
    // several on one frame, and the two keys of a span differ in frame, so the division below has
    // no zero divisor.
    const auto after =
        std::upper_bound(keys_.begin(), keys_.end(), f,
                         [](float value, const PoseKey& key) { return value < key.frame; });
    if (after == keys_.begin()) {
        return {&keys_.front(), &keys_.front(), 0.0f};
    }
    if (after == keys_.end()) {
        return {&keys_.back(), &keys_.back(), 0.0f};
    }
    const PoseKey& a = *(after - 1);
    const PoseKey& b = *after;
    return {&a, &b, (f - a.frame) / (b.frame - a.frame)};
}

float MotionTimeline::YawAt(int frame) const {
    const KeySpan span = SpanAt(frame);
    if (span.a == span.b) {
        return span.a->yaw_deg;
    }
    return span.a->yaw_deg + (span.b->yaw_deg - span.a->yaw_deg) * span.t;
}

BodyPose MotionTimeline::PoseAt(int frame) const {
    const KeySpan span = SpanAt(frame);
    BodyPose pose = span.a->pose;
    if (span.a != span.b) {
        for (int slot = 0; slot < kJointCount; ++slot) {
            pose[slot] = Lerp(span.a->pose[slot], span.b->pose[slot], span.t);
        }
    }
    // The turn comes after the blend because blending turned positions would draw the joints along
    // straight lines through the body instead of around it.
    const float yaw = YawAt(frame);
    if (yaw != 0.0f) {
        TurnAboutTorso(pose, yaw);
    }
    return pose;
}

}  // namespace scene
