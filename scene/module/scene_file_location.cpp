/*
 * Finds the path of the scene file, either from the environment or beside the shared library,
 * whose folder comes from the dynamic loader.
 */
#include "scene/module/scene_file_location.h"

#include <dlfcn.h>

#include <cstdlib>

namespace scene_module {

std::string ModuleFolder() {
    Dl_info info{};
    // dladdr tells which loaded file contains an address, so any function of this module would
    // serve. If it fails, the working folder stands in.
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // /opt/m/lib.so gives /opt/m and a bare lib.so gives a dot. /lib.so gives an empty folder,
    // which still joins to /demo.json.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::optional<std::string> SceneFromEnvironment() {
    const char* value = std::getenv(kSceneEnvironmentVariable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(
        value);  // a relative path is taken from the working folder, as a shell user expects
}

std::string DefaultScenePath() {
    return ModuleFolder() + "/" + kDefaultSceneFileName;
}

std::string ResolveScenePath(const std::string& value) {
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    return ModuleFolder() + "/" + value;
}

}  // namespace scene_module
