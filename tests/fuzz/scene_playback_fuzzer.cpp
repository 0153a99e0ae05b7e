// A scene of any content that parses is played for a few frames, with tracking asked for
// every user: nothing may read or write outside what the scene holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

constexpr int kFrames = 4;
// Large sensor resolutions are played smaller, so that each input takes milliseconds.
constexpr int kMaxPixels = 320 * 240;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    scene::SceneDescription description;
    if (!scene::ParseSceneText(text, "fuzz.json", description).ok()) {
        return 0;
    }
    scene::ScenePlayback playback(std::move(description));
    const scene::SensorSettings& sensor = playback.scene().sensor;
    if (sensor.width * sensor.height > kMaxPixels) {
        playback.SetMapSizes(160, 120, 80, 60);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        const scene::TickResult tick = playback.Advance(/*render=*/true);
        for (const scene::FrameUser& user : playback.users()) {
            // As the program does: calibrate whoever appears, then track.
            scene::ScriptedUserTracking& tracking = playback.tracking();
            if (tracking.IsCalibrated(user.id)) {
                tracking.StartTracking(user.id);
            } else if (!tracking.IsCalibrating(user.id)) {
                tracking.RequestCalibration(user.id, false);
            }
        }
        const scene::SceneFrame& depth = playback.depthFrame();
        if (tick.delivered &&
            depth.depth_mm.size() != static_cast<size_t>(depth.width) * depth.height) {
            __builtin_trap();
        }
        playback.TakeEvents();
    }
    return 0;
}
