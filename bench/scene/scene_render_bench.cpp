// Rendering cost of the scene sensor: one frame of the demo scene with both players in view,
// at the sensor's full and half resolution, clean, with the sensor noise and with a real
// camera's every artefact on (the registered camera's preset and a tilted sensor); and a frame
// of fifteen players. Goals on one core at 640 x 480: two players with every artefact under
// 3 ms, fifteen players with every artefact under 8 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "scene/camera_artefacts.h"
#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

// A demo frame in which both players stand in front of the sensor.
constexpr int kTwoPlayerFrame = 1330;

std::optional<scene::SceneDescription> LoadScene(const char* path) {
    scene::SceneDescription description;
    const scene::SceneLoadResult result = scene::LoadSceneFile(path, description);
    if (!result.ok()) {
        std::cerr << result.message << "\n";
        return std::nullopt;
    }
    return description;
}

std::optional<scene::SceneDescription> LoadDemo() {
    return LoadScene(SALTIRO_DEMO_SCENE);
}

std::vector<scene::PlacedBody> BodiesAt(const scene::ScenePlayback& session, int frame) {
    std::vector<scene::PlacedBody> bodies;
    const scene::SceneDescription& description = session.scene();
    for (size_t index = 0; index < description.users.size(); ++index) {
        const scene::UserScript& user = description.users[index];
        if (frame >= user.enter && frame < user.exit) {
            bodies.push_back({static_cast<uint16_t>(user.id), &user,
                              session.UserAt(index, frame).pose,
                              session.UserAt(index, frame).yaw_deg});
        }
    }
    return bodies;
}

void RenderDemoFrame(benchmark::State& state) {
    std::optional<scene::SceneDescription> description = LoadDemo();
    if (!description) {
        state.SkipWithError("the demo scene does not load");
        return;
    }
    const scene::ScenePlayback session(std::move(*description));
    const std::vector<scene::PlacedBody> bodies = BodiesAt(session, kTwoPlayerFrame);
    if (bodies.size() != 2) {
        state.SkipWithError("the demo frame does not show two players");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    scene::FrameRenderer renderer(session.scene());
    scene::SceneFrame frame;
    renderer.Render(bodies, width, height, frame);  // the still background is drawn once
    for (auto _ : state) {
        renderer.Render(bodies, width, height, frame);
        benchmark::DoNotOptimize(frame.depth_mm.data());
        benchmark::DoNotOptimize(frame.rgb.data());
        benchmark::DoNotOptimize(frame.labels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RenderDemoFrame)->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);

// What the sensor's depth goes through after rendering.
enum Measurement { kClean, kNoise, kEveryArtefact };

void Measure(scene::SceneDescription& description, int measurement) {
    if (measurement == kNoise) {
        description.sensor.noise = true;
    } else if (measurement == kEveryArtefact) {
        scene::ApplyCameraPreset("kinect-registered", description.sensor);
        description.sensor.artefacts.tilt_pitch_deg = 4.0f;
        description.sensor.artefacts.tilt_roll_deg = 2.0f;
    }
}

// A frame as the sensor delivers it: rendered, then (unless clean) its depth and labels copied
// and measured, as the module does every frame.
void RenderMeasured(benchmark::State& state, const char* path, int frameIndex, size_t players) {
    std::optional<scene::SceneDescription> description = LoadScene(path);
    if (!description) {
        state.SkipWithError("the scene does not load");
        return;
    }
    Measure(*description, static_cast<int>(state.range(2)));
    const scene::ScenePlayback session(std::move(*description));
    const std::vector<scene::PlacedBody> bodies = BodiesAt(session, frameIndex);
    if (bodies.size() != players) {
        state.SkipWithError("the frame does not show the players it should");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    scene::FrameRenderer renderer(session.scene());
    scene::SensorEffects effects(session.scene().sensor);
    const scene::CameraProjection projection = renderer.ProjectionFor(width, height);
    scene::SceneFrame frame, measured;
    renderer.Render(bodies, width, height, frame);
    for (auto _ : state) {
        renderer.Render(bodies, width, height, frame);
        if (effects.active()) {
            measured.depth_mm = frame.depth_mm;
            measured.labels = frame.labels;
            effects.Apply(projection, frameIndex, renderer.hairPixels(), measured.depth_mm,
                          measured.labels);
            benchmark::DoNotOptimize(measured.depth_mm.data());
        }
        benchmark::DoNotOptimize(frame.depth_mm.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Args: width, height, what the depth goes through (clean 0, noise 1, every artefact 2).
void RenderDemoFrameMeasured(benchmark::State& state) {
    RenderMeasured(state, SALTIRO_DEMO_SCENE, kTwoPlayerFrame, 2);
}
BENCHMARK(RenderDemoFrameMeasured)
    ->Args({640, 480, kNoise})
    ->Args({640, 480, kEveryArtefact})
    ->Args({320, 240, kEveryArtefact})
    ->Unit(benchmark::kMillisecond);

void RenderFifteenPlayers(benchmark::State& state) {
    RenderMeasured(state, SALTIRO_FIFTEEN_PLAYERS_SCENE, 0, 15);
}
BENCHMARK(RenderFifteenPlayers)
    ->Args({640, 480, kClean})
    ->Args({640, 480, kNoise})
    ->Args({640, 480, kEveryArtefact})
    ->Unit(benchmark::kMillisecond);

// One tick of the sensor's clock as the module runs it: poses, rendering and tracking.
void AdvanceDemo(benchmark::State& state) {
    std::optional<scene::SceneDescription> description = LoadDemo();
    if (!description) {
        state.SkipWithError("the demo scene does not load");
        return;
    }
    scene::ScenePlayback session(std::move(*description));
    for (auto _ : state) {
        session.Advance();
        benchmark::DoNotOptimize(session.depthFrame().depth_mm.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvanceDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
