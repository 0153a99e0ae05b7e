#pragma once
// Frames of a scene file with their body-part labels, drawn by one renderer for the whole
// scene (RenderSceneFrame parses and builds anew for every frame), for the body-parts forest's
// training, measuring and benchmark.

#include <memory>
#include <string>
#include <vector>

#include "scene/camera_projection.h"
#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "scene/sensor_noise.h"

namespace saltiro_bench {

class PartsSceneFrames {
public:
    // False with `error` for a bad file. `noise` overrides the scene's own setting.
    bool Open(const std::string& path, bool noise, std::string& error) {
        scene::SceneDescription description;
        const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
        if (!loaded.ok()) {
            error = loaded.message;
            return false;
        }
        description.sensor.noise = noise;
        session_ = std::make_unique<scene::ScenePlayback>(std::move(description));
        renderer_ = std::make_unique<scene::FrameRenderer>(session_->scene());
        return true;
    }

    int length() const { return session_->scene().length; }
    const scene::SceneDescription& scene() const { return session_->scene(); }

    // Scene frame `frame` at the scene's resolution, parts and scripted joints included.
    void Render(int frame, scene::SceneFrame& out) {
        const scene::SceneDescription& description = session_->scene();
        std::vector<scene::PlacedBody> bodies;
        out.users.clear();
        for (size_t index = 0; index < description.users.size(); ++index) {
            const scene::UserScript& script = description.users[index];
            if (frame < script.enter || frame >= script.exit) {
                continue;
            }
            const scene::FrameUser user = session_->UserAt(index, frame);
            out.users.push_back(scene::ToUserSample(user));
            bodies.push_back(scene::PlacedBody{static_cast<uint16_t>(script.id), &script, user.pose,
                                               user.yaw_deg});
        }
        const int width = description.sensor.width, height = description.sensor.height;
        // The renderer redraws only what changed in the frame it drew last, so the noise goes
        // on a copy.
        renderer_->Render(bodies, width, height, clean_, true);
        std::vector<scene::SceneUserSample> users = std::move(out.users);
        out = clean_;
        out.users = std::move(users);
        if (description.sensor.noise) {
            scene::ApplySensorNoise(renderer_->ProjectionFor(width, height), frame, out.depth_mm,
                                    out.labels);
            for (size_t p = 0; p < out.parts.size(); ++p) {
                if (out.labels[p] == 0) {
                    out.parts[p] = 0;
                }
            }
        }
        out.fov_h_rad = scene::DegreesToRadians(description.sensor.fov_h_deg);
        out.fov_v_rad = scene::DegreesToRadians(description.sensor.fov_v_deg);
    }

private:
    std::unique_ptr<scene::ScenePlayback> session_;
    std::unique_ptr<scene::FrameRenderer> renderer_;
    scene::SceneFrame clean_;
};

}  // namespace saltiro_bench
