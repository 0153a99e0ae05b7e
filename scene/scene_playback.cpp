#include "scene/scene_playback.h"

#include <utility>

namespace scene {
namespace {

// Ranges are half-open: from 10 to 12 covers frames 10 and 11. Where faults overlap, the first
// listed wins.
const WaitFault* FaultAt(const SceneDescription& scene, int frame) {
    for (const WaitFault& fault : scene.wait_faults) {
        if (frame >= fault.from && frame < fault.to) {
            return &fault;
        }
    }
    return nullptr;
}

}  // namespace

ScenePlayback::ScenePlayback(SceneDescription scene)
    : scene_(std::move(scene)),
      renderer_(scene_),
      tracking_(scene_),
      effects_(scene_.sensor),
      tilt_(scene_.sensor.artefacts),
      measured_(effects_.active()),
      depthWidth_(scene_.sensor.width),
      depthHeight_(scene_.sensor.height),
      imageWidth_(scene_.sensor.width),
      imageHeight_(scene_.sensor.height) {
    timelines_.reserve(scene_.users.size());
    for (const UserScript& user : scene_.users) {
        timelines_.emplace_back(user, scene_.background.floor_y);
    }
}

void ScenePlayback::SetMapSizes(int depthWidth, int depthHeight, int imageWidth, int imageHeight) {
    depthWidth_ = depthWidth;
    depthHeight_ = depthHeight;
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
    imageSeparate_ = imageWidth != depthWidth || imageHeight != depthHeight;
}

// `index` must be valid, but enter and exit are not checked here; Advance() does that. Where
// confidence drops overlap on a joint, the later one in the script wins.
FrameUser ScenePlayback::UserAt(size_t index, int frame) const {
    const UserScript& script = scene_.users[index];
    FrameUser user;
    user.id = script.id;
    user.index = index;
    user.pose = timelines_[index].PoseAt(frame);
    user.yaw_deg = timelines_[index].YawAt(frame);
    user.confidence.fill(1.0f);
    for (const ConfidenceDrop& drop : script.confidence_drops) {
        if (frame >= drop.from && frame < drop.to) {
            for (Joint joint : drop.joints) {
                user.confidence[JointSlot(joint)] = drop.confidence;
            }
        }
    }
    return user;
}

TickResult ScenePlayback::Advance(bool render) {
    TickResult result;
    result.tick = nextTick_++;
    result.frame = SceneFrameOfTick(scene_, result.tick);
    if (const WaitFault* fault = FaultAt(scene_, result.frame)) {
        result.delivered = false;
        result.failure = fault->kind;
        return result;
    }

    const bool restarted = scene_.loop && deliveredTick_ >= 0 &&
                           result.tick / scene_.length != deliveredTick_ / scene_.length;
    deliveredTick_ = result.tick;
    deliveredFrame_ = result.frame;

    users_.clear();
    bodies_.clear();
    for (size_t index = 0; index < scene_.users.size(); ++index) {
        const UserScript& script = scene_.users[index];
        if (result.frame < script.enter || result.frame >= script.exit) {
            continue;
        }
        users_.push_back(UserAt(index, result.frame));
        bodies_.push_back(PlacedBody{static_cast<uint16_t>(script.id), &script, users_.back().pose,
                                     users_.back().yaw_deg});
    }

    // The truth is what the sensor sees: joints in its (tilted) space, as the bodies are drawn.
    for (FrameUser& user : users_) {
        TiltPose(tilt_, user.pose);
    }

    if (render) {
        renderer_.Render(bodies_, depthWidth_, depthHeight_, depthFrame_);
        if (measured_) {
            // On a copy: the renderer redraws only what moved in the frame it drew last. The
            // picture is imageFrame()'s, so the measured frame needs no copy of it.
            noisyDepthFrame_.width = depthFrame_.width;
            noisyDepthFrame_.height = depthFrame_.height;
            noisyDepthFrame_.depth_mm = depthFrame_.depth_mm;
            noisyDepthFrame_.labels = depthFrame_.labels;
            effects_.Apply(renderer_.ProjectionFor(depthWidth_, depthHeight_), result.frame,
                           renderer_.hairPixels(), noisyDepthFrame_.depth_mm,
                           noisyDepthFrame_.labels);
        }
        if (imageSeparate_) {
            renderer_.Render(bodies_, imageWidth_, imageHeight_, imageFrame_);
        }
    }

    tracking_.Advance(
        result.frame, result.tick, restarted,
        [&](size_t index) {
            for (const FrameUser& user : users_) {
                if (user.index == index) {
                    return IsInCalibrationPose(user.pose);
                }
            }
            return false;
        },
        events_);
    return result;
}

// The pointer goes stale at the next delivered tick or Restart(), which clear users_.
const FrameUser* ScenePlayback::FindUser(int id) const {
    for (const FrameUser& user : users_) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

std::vector<UserEvent> ScenePlayback::TakeEvents() {
    return std::exchange(events_, {});
}

SceneUserSample ToUserSample(const FrameUser& user) {
    SceneUserSample sample;
    sample.id = static_cast<uint16_t>(user.id);
    for (int slot = 0; slot < kJointCount; ++slot) {
        const Vec3& position = user.pose[slot];
        // Poses and confidences go by slot, sample joints by the enum's value; kAllJoints
        // translates.
        JointSample& joint = sample.joints[static_cast<int>(kAllJoints[slot])];
        joint.x_mm = position.x;
        joint.y_mm = position.y;
        joint.z_mm = position.z;
        joint.confidence = user.confidence[slot];
    }
    return sample;
}

}  // namespace scene
