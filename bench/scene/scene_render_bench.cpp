// Rendering cost of the scene sensor: one frame of the demo scene with both players in view,
// at the sensor's full and half resolution. The goal is under 5 ms per 640 x 480 frame on one
// core, a small part of a core at 30 frames per second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

// A demo frame in which both players stand in front of the sensor.
constexpr int kTwoPlayerFrame = 1330;

std::optional<scene::SceneDescription> LoadDemo() {
    scene::SceneDescription description;
    const scene::SceneLoadResult result = scene::LoadSceneFile(SALTIRO_DEMO_SCENE, description);
    if (!result.ok()) {
        std::cerr << result.message << "\n";
        return std::nullopt;
    }
    return description;
}

std::vector<scene::PlacedBody> BodiesAt(const scene::ScenePlayback& session, int frame) {
    std::vector<scene::PlacedBody> bodies;
    const scene::SceneDescription& description = session.scene();
    for (size_t index = 0; index < description.users.size(); ++index) {
        const scene::UserScript& user = description.users[index];
        if (frame >= user.enter && frame < user.exit) {
            bodies.push_back(
                {static_cast<uint16_t>(user.id), &user, session.UserAt(index, frame).pose});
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
