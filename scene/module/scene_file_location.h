#pragma once
// Where the scene comes from: the SALTIRO_SCENE environment variable, else the value a
// configuration gives the node property, else the demo scene installed beside the module.

#include <optional>
#include <string>

namespace scene_module {

inline constexpr const char* kSceneEnvironmentVariable = "SALTIRO_SCENE";
inline constexpr const char* kDefaultSceneFileName = "demo.json";

// The folder this module was loaded from, found through the module's own address.
std::string ModuleFolder();

// The scene file named by the environment (set and not empty), as given.
std::optional<std::string> SceneFromEnvironment();

// The demo scene beside the module.
std::string DefaultScenePath();

// An absolute path stays as it is; a relative one names a file beside the module.
std::string ResolveScenePath(const std::string& value);

}  // namespace scene_module
