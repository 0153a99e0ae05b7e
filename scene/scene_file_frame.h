#pragma once
// Frames of a scene file without OpenNI: what the scene sensor delivers at its k-th frame
// (counting from 0, with no scripted wait failure in between), for tests and benchmarks that
// need to know exactly what the sensor shows.

#include <string>

#include "scene/scene_frame.h"

namespace scene {

// Renders frame `frameIndex` of the scene file (at its own resolution, or width x height when
// both are > 0). Returns false and sets `error` for a bad file. With `withParts` `out.parts`
// holds each pixel's body part (scene_frame.h), else it is left empty.
bool RenderSceneFrame(const std::string& path, int frameIndex, int width, int height,
                      SceneFrame& out, std::string& error, bool withParts = false);

}  // namespace scene
