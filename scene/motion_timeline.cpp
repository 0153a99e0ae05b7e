#include "scene/motion_timeline.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// How many frames an arm pose laid on top takes to rise into place and to fall back.
float ArmPoseRamp(float frames) {
    return std::min(10.0f, frames / 4.0f);
}

// The facing `yawDeg` brought into (-180, 180].
float WrappedYaw(float yawDeg) {
    float wrapped = std::fmod(yawDeg, 360.0f);
    if (wrapped > 180.0f) {
        wrapped -= 360.0f;
    } else if (wrapped <= -180.0f) {
        wrapped += 360.0f;
    }
    return wrapped;
}

// Whether the arm pose or movement `entry` moves the left (side 0) or the right arm (side 1).
bool MovesArm(const TimelineEntry& entry, int side) {
    const bool oneHand = entry.move == Move::HandForward || entry.move == Move::HandAtEar ||
                         entry.move == Move::HandBeforeFace || entry.move == Move::Wave ||
                         entry.move == Move::Thrust;
    if (!oneHand || entry.hand == Hand::Both) {
        return true;
    }
    return (entry.hand == Hand::Left) == (side == 0);
}

}  // namespace

int64_t CountPoseKeys(const UserScript& user) {
    int64_t keys = 1;
    float x = user.start_x, z = user.start_z;
    for (const TimelineEntry& entry : user.timeline) {
        if (entry.on_top) {
            switch (entry.move) {
                case Move::Thrust:
                    keys += 1 + 2 * int64_t{entry.cycles};
                    break;
                case Move::Wave:
                    keys += 3 + 2 * int64_t{entry.cycles};
                    break;
                default:
                    keys += 4;
                    break;
            }
            continue;
        }
        keys += 1;  // the rest until the entry begins
        switch (entry.move) {
            case Move::Thrust:
                keys += 2 * int64_t{entry.cycles};
                break;
            case Move::Wave:
                keys += 2 + 2 * int64_t{entry.cycles};
                break;
            case Move::Walk: {
                const float dx = entry.to_x - x, dz = entry.to_z - z;
                keys += WalkSteps(std::sqrt(dx * dx + dz * dz), user.height_mm);
                x = entry.to_x;
                z = entry.to_z;
                break;
            }
            case Move::Jump:
                keys += 4;
                break;
            default:
                keys += 1;
                break;
        }
    }
    return keys;
}

MotionTimeline::MotionTimeline(const UserScript& user, float floorY) {
    Stance stance{user.start_x, user.start_z, floorY, user.height_mm, user.build};
    // The body as it would stand upright with its arms as they are, and the posture it holds
    // (none: standing); `held` is the first bent into the second.
    BodyPose upright = HeldPose(user.start_pose, user.start_hand, stance);
    std::optional<Posture> posture;
    const auto posed = [&](const BodyPose& pose) {
        return posture ? ApplyPosture(pose, stance, *posture) : pose;
    };
    BodyPose held = upright;
    float yaw = user.start_yaw_deg;
    AddKey(0.0f, held, yaw);

    for (const TimelineEntry& entry : user.timeline) {
        if (entry.on_top) {
            AddArmMove(entry, stance);
            continue;
        }
        const float start = static_cast<float>(entry.at);
        const float frames = static_cast<float>(entry.frames);
        const float end = start + frames;
        AddKey(start, held, yaw);  // the body rests until the entry begins

        switch (entry.move) {
            case Move::Stand:
                upright = HeldPose(entry.move, entry.hand, stance);
                posture.reset();
                held = upright;
                AddKey(end, held, yaw);
                break;
            case Move::CalibrationPose:
            case Move::CoverFace:
            case Move::OpenArms:
            case Move::HandForward:
            case Move::ArmsCrossed:
            case Move::HandsOnHips:
            case Move::HandAtEar:
            case Move::ArmsBehindBack:
            case Move::HandBeforeFace:
                upright = HeldPose(entry.move, entry.hand, stance);
                held = posed(upright);
                AddKey(end, held, yaw);
                break;
            case Move::Crouch:
            case Move::Squat:
            case Move::Sit:
                posture = PostureOf(entry, stance.height);
                held = posed(upright);
                AddKey(end, held, yaw);
                break;
            case Move::Lean:
                // The trunk takes the new bend; the legs stay standing, crouched or seated.
                if (!posture) {
                    posture = Posture{};
                }
                posture->forward_deg = entry.forward_deg;
                posture->side_deg = entry.side_deg;
                held = posed(upright);
                AddKey(end, held, yaw);
                break;
            case Move::Joints:
                // Set on the body as it is, which then counts as upright.
                for (const auto& [joint, position] : entry.joints) {
                    JointOf(held, joint) = position;
                }
                upright = held;
                posture.reset();
                AddKey(end, held, yaw);
                break;
            case Move::Thrust: {
                BodyPose forward = upright;
                SetArm(forward, stance, entry.hand, ArmShape::Forward);
                forward = posed(forward);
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
                const float swing = frames * 0.6f / (2.0f * entry.cycles);
                BodyPose out = upright;
                BodyPose in = upright;
                SetArm(out, stance, entry.hand, ArmShape::Raised, 0.07f);
                SetArm(in, stance, entry.hand, ArmShape::Raised, -0.05f);
                out = posed(out);
                in = posed(in);
                AddKey(start + rise, out, yaw);
                for (int cycle = 0; cycle < entry.cycles; ++cycle) {
                    AddKey(start + rise + (2 * cycle + 1) * swing, in, yaw);
                    AddKey(start + rise + (2 * cycle + 2) * swing, out, yaw);
                }
                AddKey(end, held, yaw);
                break;
            }
            case Move::Jump: {
                // Dips, leaves the floor upright, lands with a dip, and is as before.
                Posture dip = JumpDip();
                Posture flight;
                flight.lift_mm = entry.height_mm;
                const BodyPose dipped = ApplyPosture(upright, stance, dip);
                AddKey(start + 0.2f * frames, dipped, yaw);
                AddKey(start + 0.5f * frames, ApplyPosture(upright, stance, flight), yaw);
                AddKey(start + 0.8f * frames, dipped, yaw);
                AddKey(end, held, yaw);
                break;
            }
            case Move::Walk: {
                const float dx = entry.to_x - stance.x;
                const float dz = entry.to_z - stance.z;
                const float distance = std::sqrt(dx * dx + dz * dz);
                float directionX = 0.0f, directionZ = -1.0f;  // on the spot: towards the sensor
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
                upright = StandingPose(stance);
                posture.reset();
                held = upright;
                AddKey(end, held, yaw);
                break;
            }
            case Move::Turn:
                if (entry.turn_by) {
                    // Through any angle: the facing kept small, the way round in the key.
                    const float turned = WrappedYaw(yaw + entry.to_deg);
                    AddTurnKey(end, held, turned, entry.to_deg);
                    yaw = turned;
                } else {
                    yaw = entry.to_deg;
                    AddKey(end, held, yaw);
                }
                break;
        }
    }
}

void MotionTimeline::AddArmMove(const TimelineEntry& entry, const Stance& stance) {
    const float start = static_cast<float>(entry.at);
    const float frames = static_cast<float>(entry.frames);
    const float end = start + frames;
    const bool left = MovesArm(entry, 0), right = MovesArm(entry, 1);
    // The arms' places from their shoulders, as an upright body facing the sensor has them:
    // the axes of its own frame are the world's.
    const auto keyOf = [&](float frame, const BodyPose& target, float weight) {
        ArmKey key;
        key.frame = frame;
        const Vec3 ls = JointOf(target, Joint::LeftShoulder);
        const Vec3 rs = JointOf(target, Joint::RightShoulder);
        key.offsets = {
            JointOf(target, Joint::LeftElbow) - ls, JointOf(target, Joint::LeftHand) - ls,
            JointOf(target, Joint::RightElbow) - rs, JointOf(target, Joint::RightHand) - rs};
        key.weight = {left ? weight : 0.0f, right ? weight : 0.0f};
        armKeys_.push_back(key);
    };
    const BodyPose standing = StandingPose(stance);
    switch (entry.move) {
        case Move::Thrust: {
            BodyPose forward = standing;
            SetArm(forward, stance, entry.hand, ArmShape::Forward);
            const float half = frames / (2.0f * entry.cycles);
            keyOf(start, forward, 0.0f);
            for (int cycle = 0; cycle < entry.cycles; ++cycle) {
                keyOf(start + (2 * cycle + 1) * half, forward, 1.0f);
                keyOf(start + (2 * cycle + 2) * half, forward, 0.0f);
            }
            break;
        }
        case Move::Wave: {
            const float rise = frames * 0.2f;
            const float swing = frames * 0.6f / (2.0f * entry.cycles);
            BodyPose out = standing;
            BodyPose in = standing;
            SetArm(out, stance, entry.hand, ArmShape::Raised, 0.07f);
            SetArm(in, stance, entry.hand, ArmShape::Raised, -0.05f);
            keyOf(start, out, 0.0f);
            keyOf(start + rise, out, 1.0f);
            for (int cycle = 0; cycle < entry.cycles; ++cycle) {
                keyOf(start + rise + (2 * cycle + 1) * swing, in, 1.0f);
                keyOf(start + rise + (2 * cycle + 2) * swing, out, 1.0f);
            }
            keyOf(end, out, 0.0f);
            break;
        }
        default: {
            const BodyPose target = HeldPose(entry.move, entry.hand, stance);
            const float ramp = ArmPoseRamp(frames);
            keyOf(start, target, 0.0f);
            keyOf(start + ramp, target, 1.0f);
            keyOf(end - ramp, target, 1.0f);
            keyOf(end, target, 0.0f);
            break;
        }
    }
}

void MotionTimeline::AddKey(float frame, const BodyPose& pose, float yawDeg) {
    AddTurnKey(frame, pose, yawDeg, keys_.empty() ? 0.0f : yawDeg - keys_.back().yaw_deg);
}

void MotionTimeline::AddTurnKey(float frame, const BodyPose& pose, float yawDeg, float turnDeg) {
    // Keys come in frame order. Of two keys on one frame the later holds from that frame on,
    // which is how a movement of 0 frames jumps.
    keys_.push_back({frame, pose, yawDeg, turnDeg});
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
    return span.a->yaw_deg + span.b->turn_deg * span.t;
}

BodyPose MotionTimeline::UnturnedPoseAt(int frame) const {
    const KeySpan span = SpanAt(frame);
    BodyPose pose = span.a->pose;
    if (span.a != span.b) {
        for (int slot = 0; slot < kJointCount; ++slot) {
            pose[slot] = Lerp(span.a->pose[slot], span.b->pose[slot], span.t);
        }
    }
    if (armKeys_.empty()) {
        return pose;
    }
    const float f = static_cast<float>(frame);
    const auto after =
        std::upper_bound(armKeys_.begin(), armKeys_.end(), f,
                         [](float value, const ArmKey& key) { return value < key.frame; });
    if (after == armKeys_.begin() || after == armKeys_.end()) {
        return pose;  // every movement on top starts and ends with none of the arms
    }
    const ArmKey& a = *(after - 1);
    const ArmKey& b = *after;
    const float t = (f - a.frame) / (b.frame - a.frame);
    const struct {
        bool left;
        Joint elbow, hand;
    } arms[] = {{true, Joint::LeftElbow, Joint::LeftHand},
                {false, Joint::RightElbow, Joint::RightHand}};
    for (int side = 0; side < 2; ++side) {
        const float weight = a.weight[side] + (b.weight[side] - a.weight[side]) * t;
        if (weight <= 0.0f) {
            continue;
        }
        const BodyFrame body = FrameAtShoulder(pose, arms[side].left);
        const auto place = [&](int index) {
            const Vec3 o = Lerp(a.offsets[index], b.offsets[index], t);
            return body.origin + body.left * o.x + body.up * o.y + body.back * o.z;
        };
        Vec3& elbow = JointOf(pose, arms[side].elbow);
        Vec3& hand = JointOf(pose, arms[side].hand);
        elbow = Lerp(elbow, place(2 * side), weight);
        hand = Lerp(hand, place(2 * side + 1), weight);
    }
    return pose;
}

BodyPose MotionTimeline::PoseAt(int frame) const {
    BodyPose pose = UnturnedPoseAt(frame);
    const float yaw = YawAt(frame);
    if (yaw != 0.0f) {
        TurnAboutTorso(pose, yaw);
    }
    return pose;
}

}  // namespace scene
