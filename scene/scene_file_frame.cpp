#include "scene/scene_file_frame.h"

#include <utility>
#include <vector>

#include "scene/camera_projection.h"
#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace scene {

SceneFrameSource::SceneFrameSource(SceneDescription scene)
    : session_(std::make_unique<ScenePlayback>(std::move(scene))),
      renderer_(std::make_unique<FrameRenderer>(session_->scene())),
      effects_(session_->scene().sensor) {}

SceneFrameSource::~SceneFrameSource() = default;

const SceneDescription& SceneFrameSource::scene() const {
    return session_->scene();
}

void SceneFrameSource::Render(int frameIndex, int width, int height, SceneFrame& out,
                              bool withParts) {
    const SceneDescription& scene = session_->scene();
    if (width <= 0 || height <= 0) {
        width = scene.sensor.width;
        height = scene.sensor.height;
    }
    const int frame = SceneFrameOfTick(scene, frameIndex);

    const SensorTilt tilt(scene.sensor.artefacts);
    std::vector<PlacedBody> bodies;
    std::vector<SceneUserSample> users;
    for (size_t index = 0; index < scene.users.size(); ++index) {
        const UserScript& script = scene.users[index];
        if (frame < script.enter || frame >= script.exit) {
            continue;
        }
        const FrameUser user = session_->UserAt(index, frame);
        bodies.push_back(
            PlacedBody{static_cast<uint16_t>(script.id), &script, user.pose, user.yaw_deg});
        FrameUser seen = user;
        TiltPose(tilt, seen.pose);  // the truth in the sensor's space, as the bodies are drawn
        users.push_back(ToUserSample(seen));
    }
    renderer_->Render(bodies, width, height, clean_, withParts);
    out = clean_;
    out.users = std::move(users);
    if (effects_.active()) {
        effects_.Apply(renderer_->ProjectionFor(width, height), frame, renderer_->hairPixels(),
                       out.depth_mm, out.labels);
    }
    if (withParts) {
        // The parts follow the labels, which lose what the sensor does not see.
        for (size_t p = 0; p < out.parts.size(); ++p) {
            if (out.labels[p] == 0) {
                out.parts[p] = 0;
            }
        }
    }
    out.fov_h_rad = DegreesToRadians(scene.sensor.fov_h_deg);
    out.fov_v_rad = DegreesToRadians(scene.sensor.fov_v_deg);
}

bool RenderSceneFrame(const std::string& path, int frameIndex, int width, int height,
                      SceneFrame& out, std::string& error, bool withParts) {
    SceneDescription description;
    const SceneLoadResult loaded = LoadSceneFile(path, description);
    if (!loaded.ok()) {
        error = loaded.message;
        return false;
    }
    if (frameIndex < 0) {
        error = path + ": frame " + std::to_string(frameIndex) + " does not exist";
        return false;
    }
    SceneFrameSource source(std::move(description));
    source.Render(frameIndex, width, height, out, withParts);
    error.clear();
    return true;
}

}  // namespace scene
