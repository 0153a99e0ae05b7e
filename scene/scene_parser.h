#pragma once
// Reads a scene file (JSON; // and /* */ comments allowed) into a SceneDescription. The format
// is described in scene/README.md. Nothing is half-read: on failure `scene` is untouched.

#include <string>
#include <string_view>

#include "scene/scene_description.h"

namespace scene {

enum class SceneLoadFailure { None, NotFound, Unreadable, Invalid };

struct SceneLoadResult {
    SceneLoadFailure failure = SceneLoadFailure::None;
    // "<file>: <where>: <problem>", ready for a log line; empty on success.
    std::string message;
    bool ok() const { return failure == SceneLoadFailure::None; }
};

SceneLoadResult LoadSceneFile(const std::string& path, SceneDescription& scene);

// As LoadSceneFile, from text already read; `source` names it in messages.
SceneLoadResult ParseSceneText(std::string_view text, const std::string& source,
                               SceneDescription& scene);

}  // namespace scene
