#pragma once
// Frames of a scene without OpenNI: what the scene sensor delivers at its k-th frame (counting
// from 0, with no scripted wait failure in between), for tests, benchmarks and tools that need
// to know exactly what the sensor shows.

#include <memory>
#include <string>

#include "scene/camera_artefacts.h"
#include "scene/scene_description.h"
#include "scene/scene_frame.h"

namespace scene {

class FrameRenderer;
class ScenePlayback;

// The frames of one parsed scene, drawn by one renderer for all of them: depth, image and
// labels with the sensor's noise and artefacts as the scene's `sensor` block says, the scripted
// joints in the sensor's space, and the body parts where asked for.
class SceneFrameSource {
public:
    explicit SceneFrameSource(SceneDescription scene);
    ~SceneFrameSource();

    const SceneDescription& scene() const;

    // Frame `frameIndex` (>= 0; a looping scene starts again past its end) at the scene's own
    // resolution, or width x height when both are > 0. With `withParts` `out.parts` holds each
    // pixel's body part (scene_frame.h), else it is left empty.
    void Render(int frameIndex, int width, int height, SceneFrame& out, bool withParts = false);

private:
    std::unique_ptr<ScenePlayback> session_;
    std::unique_ptr<FrameRenderer> renderer_;
    SensorEffects effects_;
    // The renderer redraws only what changed in the frame it drew last, so the sensor's effects
    // go on a copy of it.
    SceneFrame clean_;
};

// Frame `frameIndex` of the scene file, as SceneFrameSource::Render gives it. Returns false and
// sets `error` for a bad file or a negative frame.
bool RenderSceneFrame(const std::string& path, int frameIndex, int width, int height,
                      SceneFrame& out, std::string& error, bool withParts = false);

}  // namespace scene
