#pragma once
// Frames of a scene file with their body-part labels, drawn by one renderer for the whole
// scene (RenderSceneFrame parses and builds anew for every frame), for the body-parts forest's
// training, measuring and benchmark.

#include <memory>
#include <string>

#include "scene/scene_file_frame.h"
#include "scene/scene_parser.h"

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
        source_ = std::make_unique<scene::SceneFrameSource>(std::move(description));
        return true;
    }

    int length() const { return source_->scene().length; }
    const scene::SceneDescription& scene() const { return source_->scene(); }

    // Scene frame `frame` at the scene's resolution, parts and scripted joints included.
    void Render(int frame, scene::SceneFrame& out) { source_->Render(frame, 0, 0, out, true); }

private:
    std::unique_ptr<scene::SceneFrameSource> source_;
};

}  // namespace saltiro_bench
