/*
 * Plays the demo scene forward and copies eight spaced-out frames from it, so that benchmarks can
 * reuse them without rendering during the measurement. Loading gives either the full set or an
 * empty vector with the reason in `source`. Each frame owns its pixels, and Maps gives a view of
 * them.
 */
#include "bench_frames.h"

#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

constexpr int FRAME_COUNT = 8;
// Every second from the fourth on, when the players stand in view.
constexpr int FIRST_TICK = 60;
constexpr int TICK_STEP = 15;
constexpr int MAX_TICKS = 100000;

}  // namespace

// The pointers lead into this frame's own vectors, so the maps hold only while it lives and those
// are not reallocated.
FrameMaps BenchFrame::Maps() const {
    FrameMaps maps;
    maps.width = width;
    maps.height = height;
    maps.depth_mm = depth_mm.data();
    maps.labels = labels.data();
    maps.imageWidth = width;
    maps.imageHeight = height;
    maps.rgb = rgb.data();
    return maps;
}

std::vector<BenchFrame> LoadBenchFrames(int width, int height, bool bNoisy, std::string& source) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(SALTIRO_DEMO_SCENE, description);
    if (!loaded.ok()) {
        source = "demo scene, failed: " + loaded.message;
        return {};
    }
    description.sensor.noise = bNoisy;
    scene::ScenePlayback playback(std::move(description));
    playback.SetMapSizes(width, height, width, height);
    std::vector<BenchFrame> frames;
    // A wanted tick inside a scripted wait failure is taken at the next delivered one.
    int nWantedTick = FIRST_TICK;
    while (static_cast<int>(frames.size()) < FRAME_COUNT) {
        // Without this bound a scene that stops delivering would loop forever; frames already
        // gathered are dropped.
        if (playback.ticks() > MAX_TICKS) {
            source = "demo scene, failed: too few delivered frames";
            return {};
        }
        const bool bWanted = playback.ticks() >= nWantedTick;
        // Frames in between only move the users on.
        if (!playback.Advance(bWanted).delivered || !bWanted) {
            continue;
        }
        // Counts from the planned tick, so a late frame does not shift the rest: planned 60, taken
        // at 63, next still 75.
        nWantedTick += TICK_STEP;
        const scene::SceneFrame& depth = playback.depthFrame();
        BenchFrame frame;
        frame.width = depth.width;
        frame.height = depth.height;
        frame.depth_mm = depth.depth_mm;
        frame.labels = depth.labels;
        frame.rgb = playback.imageFrame().rgb;
        frames.push_back(std::move(frame));
    }
    source = bNoisy ? "demo scene, sensor noise on" : "demo scene";
    return frames;
}
