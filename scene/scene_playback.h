#pragma once
// One playing of a scene: the clock that moves one frame per tick, the maps of the last
// delivered frame, the scripted users in it and the tracking that follows them. Everything
// the sensor module shows comes from here; the module only adds OpenNI and the real clock.
//
// Not thread-safe: the owner serialises calls.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/body_pose.h"
#include "scene/camera_artefacts.h"
#include "scene/frame_renderer.h"
#include "scene/motion_timeline.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"
#include "scene/scripted_user_tracking.h"

namespace scene {

// A scripted user in the delivered frame.
struct FrameUser {
    int id = 0;
    size_t index = 0;  // in the scene's user list
    BodyPose pose{};
    float yaw_deg = 0;                            // the facing the pose is turned to
    std::array<float, kJointCount> confidence{};  // as scripted, before tracking is asked
};

struct TickResult {
    bool delivered = true;
    WaitFailure failure = WaitFailure::Timeout;  // when not delivered
    int64_t tick = 0;
    int frame = 0;  // scene frame
};

class ScenePlayback {
public:
    explicit ScenePlayback(SceneDescription scene);
    ScenePlayback(const ScenePlayback&) = delete;
    ScenePlayback& operator=(const ScenePlayback&) = delete;

    const SceneDescription& scene() const { return scene_; }

    // Sizes the maps of the next delivered frames. The image differs from the depth map only
    // when asked for at another resolution.
    void SetMapSizes(int depthWidth, int depthHeight, int imageWidth, int imageHeight);

    // Moves the clock on by one frame. A tick inside a scripted wait failure delivers nothing:
    // maps, users and events stay as they were. Without `render` the users and their events
    // move on but the maps are not drawn (a frame nobody will read).
    TickResult Advance(bool render = true);

    // Ticks so far; the first Advance() is tick 0.
    int64_t ticks() const { return nextTick_; }
    // The last delivered tick and scene frame, -1 before the first.
    int64_t deliveredTick() const { return deliveredTick_; }
    int deliveredFrame() const { return deliveredFrame_; }

    // The depth map as the sensor measures it: with the scene's sensor noise and camera
    // artefacts where it asks for them; the labels lose the pixels that lost their depth. Then
    // its rgb is empty: the picture is imageFrame()'s.
    const SceneFrame& depthFrame() const { return measured_ ? noisyDepthFrame_ : depthFrame_; }
    const SceneFrame& imageFrame() const { return imageSeparate_ ? imageFrame_ : depthFrame_; }
    const std::vector<FrameUser>& users() const { return users_; }
    const FrameUser* FindUser(int id) const;

    // Events of the delivered ticks not taken yet, oldest first.
    std::vector<UserEvent> TakeEvents();

    ScriptedUserTracking& tracking() { return tracking_; }
    const ScriptedUserTracking& tracking() const { return tracking_; }
    const FrameRenderer& renderer() const { return renderer_; }

    // The scripted pose and confidences of the user at `index` in scene frame `frame`, in the
    // world (the floor level); users() holds them in the sensor's space (tilted where the
    // sensor is).
    FrameUser UserAt(size_t index, int frame) const;

private:
    SceneDescription scene_;
    std::vector<MotionTimeline> timelines_;
    FrameRenderer renderer_;
    ScriptedUserTracking tracking_;
    SensorEffects effects_;
    SensorTilt tilt_;
    bool measured_ = false;  // the depth map differs from the rendered one

    int depthWidth_, depthHeight_, imageWidth_, imageHeight_;
    bool imageSeparate_ = false;

    int64_t nextTick_ = 0;
    int64_t deliveredTick_ = -1;
    int deliveredFrame_ = -1;
    SceneFrame depthFrame_;
    SceneFrame noisyDepthFrame_;
    SceneFrame imageFrame_;
    std::vector<FrameUser> users_;
    std::vector<UserEvent> events_;
    std::vector<PlacedBody> bodies_;
};

// The sample of `user` that SceneFrame::users holds.
SceneUserSample ToUserSample(const FrameUser& user);

}  // namespace scene
