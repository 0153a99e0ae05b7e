// Scene files of any content: the parser accepts or refuses each with a message of bounded
// length that names the file, and an accepted scene keeps to the limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scene/motion_timeline.h"
#include "scene/scene_limits.h"
#include "scene/scene_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    scene::SceneDescription scene;
    const scene::SceneLoadResult result = scene::ParseSceneText(text, "fuzz.json", scene);
    if (!result.ok()) {
        // A refusal says why in one line of a readable length, without a control character
        // (C0, DEL or C1) that would act on the terminal.
        if (result.message.rfind("fuzz.json: ", 0) != 0 || result.message.size() > 400) {
            __builtin_trap();
        }
        for (size_t i = 0; i < result.message.size(); ++i) {
            const auto c = static_cast<unsigned char>(result.message[i]);
            const bool c1 = c == 0xC2 && i + 1 < result.message.size() &&
                            static_cast<unsigned char>(result.message[i + 1]) < 0xA0;
            if (c < 0x20 || c == 0x7F || c1) {
                __builtin_trap();
            }
        }
        return 0;
    }
    int64_t poseKeys = 0;
    for (const scene::UserScript& user : scene.users) {
        poseKeys += scene::CountPoseKeys(user);
    }
    if (scene.users.size() > scene::kMaxUsers || poseKeys > scene::kMaxPoseKeys ||
        scene.length < 1) {
        __builtin_trap();
    }
    return 0;
}
