// Per-frame cost of the user tracker: the demo scene's depth with two players in view, both
// calibrated and tracked, at 640 x 480, one core. The goal is under 3 ms per frame.
// Two rows: the scene's clean depth, and the same frames with the sensor noise on (quantised,
// jittering, with the projector's shadow and dropped edge pixels), as a real camera gives them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

#include "bench/bench_timing.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tracker/depth_tracker.h"

namespace {

// Both demo players stand in view from here on.
constexpr int kFirstTwoPlayerFrame = 1300;
constexpr int kMeasuredFrames = 60;
constexpr int kWarmUpFrames = 200;  // walking in, found, calibrated and tracked

struct RecordedDepth {
    int width = 0, height = 0;
    double fovH = 0, fovV = 0;
    std::vector<std::vector<uint16_t>> frames;
};

bool RecordDemo(bool noise, RecordedDepth& recorded, tracker::DepthTracker& tracker) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(SALTIRO_DEMO_SCENE, description);
    if (!loaded.ok()) {
        std::cerr << loaded.message << "\n";
        return false;
    }
    description.sensor.noise = noise;
    scene::ScenePlayback playback(std::move(description));
    recorded.fovH = scene::DegreesToRadians(playback.scene().sensor.fov_h_deg);
    recorded.fovV = scene::DegreesToRadians(playback.scene().sensor.fov_v_deg);
    for (int k = 0; k < kFirstTwoPlayerFrame + kMeasuredFrames; ++k) {
        const bool needed = k >= kFirstTwoPlayerFrame - kWarmUpFrames;
        playback.Advance(needed);
        if (!needed) {
            continue;
        }
        const scene::SceneFrame& frame = playback.depthFrame();
        recorded.width = frame.width;
        recorded.height = frame.height;
        if (k >= kFirstTwoPlayerFrame) {
            recorded.frames.push_back(frame.depth_mm);
            continue;
        }
        tracker::DepthFrame depth{frame.width,   frame.height,  frame.depth_mm.data(),
                                  recorded.fovH, recorded.fovV, false};
        for (const tracker::TrackerEvent& event : tracker.ProcessFrame(depth)) {
            if (event.kind == tracker::TrackerEvent::Kind::NewUser ||
                (event.kind == tracker::TrackerEvent::Kind::CalibrationEnd && !event.success)) {
                tracker.RequestCalibration(event.user);
            } else if (event.kind == tracker::TrackerEvent::Kind::CalibrationEnd) {
                tracker.StartTracking(event.user);
            }
        }
    }
    return true;
}

void Track(benchmark::State& state, bool noise) {
    RecordedDepth recorded;
    tracker::DepthTracker tracker;
    if (!RecordDemo(noise, recorded, tracker)) {
        state.SkipWithError("the demo scene does not load");
        return;
    }
    size_t next = 0;
    size_t tracked = 0;
    for (auto _ : state) {
        const tracker::DepthFrame depth{
            recorded.width, recorded.height, recorded.frames[next].data(),
            recorded.fovH,  recorded.fovV,   false};
        benchmark::DoNotOptimize(tracker.ProcessFrame(depth));
        next = (next + 1) % recorded.frames.size();
    }
    for (uint16_t id : tracker.Users()) {
        tracked += tracker.IsTracking(id) ? 1 : 0;
    }
    state.counters["tracked_users"] = static_cast<double>(tracked);
}

void TrackTwoPlayers(benchmark::State& state) {
    Track(state, false);
}
BENCHMARK(TrackTwoPlayers)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void TrackTwoPlayersWithSensorNoise(benchmark::State& state) {
    Track(state, true);
}
BENCHMARK(TrackTwoPlayersWithSensorNoise)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
