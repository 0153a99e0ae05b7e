// Per-frame cost of the user tracker: the demo scene's depth with two players in view, both
// calibrated and tracked, at 640 x 480, one core. The goal is under 3 ms per frame.
// Two rows: the scene's clean depth, and the same frames with the sensor noise on (quantised,
// jittering, with the projector's shadow and dropped edge pixels), as a real camera gives them.
// Then the cost's bounds whatever the depth holds, a room learned first: uniform noise (a
// camera facing sunlight, glass or black surfaces), checkerboards of near and far squares, and
// one player before a back wall at 4.6 m and at 4.7 m (where the floor's far end breaks into
// small pieces of foreground, or does not); these must not cost more than a few milliseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/tracker/tracker_driving.h"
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

// `wallZ` > 0 moves the back wall there; `players` > 0 keeps only that many of the scene's.
// The frames from `first` on are measured; the tracker sees the `warmUp` frames before them.
bool RecordDemo(bool noise, RecordedDepth& recorded, tracker::DepthTracker& tracker,
                float wallZ = 0, size_t players = 0, const char* path = SALTIRO_DEMO_SCENE,
                int first = kFirstTwoPlayerFrame, int warmUp = kWarmUpFrames) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    if (!loaded.ok()) {
        std::cerr << loaded.message << "\n";
        return false;
    }
    description.sensor.noise = noise;
    if (wallZ > 0) {
        description.background.has_wall = true;
        description.background.wall_z = wallZ;
    }
    if (players > 0 && description.users.size() > players) {
        description.users.resize(players);
    }
    scene::ScenePlayback playback(std::move(description));
    recorded.fovH = scene::DegreesToRadians(playback.scene().sensor.fov_h_deg);
    recorded.fovV = scene::DegreesToRadians(playback.scene().sensor.fov_v_deg);
    for (int k = 0; k < first + kMeasuredFrames; ++k) {
        const bool needed = k >= first - warmUp;
        playback.Advance(needed);
        if (!needed) {
            continue;
        }
        const scene::SceneFrame& frame = playback.depthFrame();
        recorded.width = frame.width;
        recorded.height = frame.height;
        if (k >= first) {
            recorded.frames.push_back(frame.depth_mm);
            continue;
        }
        tracker::DepthFrame depth{frame.width,   frame.height,  frame.depth_mm.data(),
                                  recorded.fovH, recorded.fovV, false};
        saltiro_bench::AnswerEvents(tracker, tracker.ProcessFrame(depth));
    }
    return true;
}

void Track(benchmark::State& state, bool noise, float wallZ = 0, size_t players = 0,
           const char* path = SALTIRO_DEMO_SCENE, int first = kFirstTwoPlayerFrame,
           int warmUp = kWarmUpFrames) {
    RecordedDepth recorded;
    tracker::DepthTracker tracker;
    if (!RecordDemo(noise, recorded, tracker, wallZ, players, path, first, warmUp)) {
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

void TrackOnePlayerBeforeBackWall(benchmark::State& state) {
    Track(state, true, static_cast<float>(state.range(0)), 1);
}
BENCHMARK(TrackOnePlayerBeforeBackWall)
    ->Arg(4600)
    ->Arg(4700)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// Six players side by side at 3.7 m, all in view and tracked, some of them playing (the
// tuning scene's last frames).
void TrackSixPlayers(benchmark::State& state) {
    static const std::string path = [] {
        const std::string here = __FILE__;
        return here.substr(0, here.find_last_of('/')) + "/tuning2/six_side_by_side.json";
    }();
    Track(state, true, 0, 0, path.c_str(), 560, 560);  // seen walking in
}
BENCHMARK(TrackSixPlayers)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// Depth that is no scene at all, after an empty room (a wall at 4 m above a floor) was learned.
constexpr int kWidth = 640, kHeight = 480;
constexpr double kFovH = 58.0 * 3.14159265358979323846 / 180.0;
constexpr double kFovV = 45.0 * 3.14159265358979323846 / 180.0;

std::vector<uint16_t> EmptyRoom() {
    std::vector<uint16_t> room(static_cast<size_t>(kWidth) * kHeight);
    const double rayStep = 2.0 * std::tan(kFovV / 2.0) / kHeight;
    for (int j = 0; j < kHeight; ++j) {
        const double ry = (kHeight / 2.0 - (j + 0.5)) * rayStep;
        const double z = ry < 0 ? std::min(4000.0, -900.0 / ry) : 4000.0;
        std::fill_n(room.begin() + static_cast<ptrdiff_t>(j) * kWidth, kWidth,
                    static_cast<uint16_t>(z));
    }
    return room;
}

void TrackOddDepth(benchmark::State& state, const std::vector<std::vector<uint16_t>>& frames) {
    tracker::DepthTracker tracker;
    const std::vector<uint16_t> room = EmptyRoom();
    for (int k = 0; k < 30; ++k) {
        tracker.ProcessFrame({kWidth, kHeight, room.data(), kFovH, kFovV, false});
    }
    size_t next = 0, users = 0;
    for (auto _ : state) {
        const auto events =
            tracker.ProcessFrame({kWidth, kHeight, frames[next].data(), kFovH, kFovV, false});
        benchmark::DoNotOptimize(events);
        next = (next + 1) % frames.size();
        users = std::max(users, tracker.Users().size());
    }
    state.counters["users"] = static_cast<double>(users);  // none is made of noise
}

// Every pixel an independent depth from 0.5 to 4.5 m, a few of them 0.
void TrackUniformNoise(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> depth(500, 4500);
    std::vector<std::vector<uint16_t>> frames(8);
    for (auto& frame : frames) {
        frame.resize(static_cast<size_t>(kWidth) * kHeight);
        for (uint16_t& d : frame) {
            const int z = depth(random);
            d = static_cast<uint16_t>(z < 600 ? 0 : z);
        }
    }
    TrackOddDepth(state, frames);
}
BENCHMARK(TrackUniformNoise)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// Squares of `range(0)` pixels, at 1.5 m and 2.5 m in turn, shifting by a pixel a frame.
void TrackCheckerboard(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<std::vector<uint16_t>> frames(8);
    for (size_t k = 0; k < frames.size(); ++k) {
        auto& frame = frames[k];
        frame.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                const bool near = (((i + static_cast<int>(k)) / side) + (j / side)) % 2 == 0;
                frame[static_cast<size_t>(j) * kWidth + i] = near ? 1500 : 2500;
            }
        }
    }
    TrackOddDepth(state, frames);
}
BENCHMARK(TrackCheckerboard)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
