// Per-frame cost of the body-parts forest: the demo scene's noisy depth with two players in
// view at 640 x 480, one core; both players' pixels classified and their joints proposed. The
// argument is the stride: 1 classifies every pixel of the users, 2 every other one in both
// directions (a quarter of them), 4 every fourth (a sixteenth): proposing joints needs few.

#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>

#include "bench/tracker/parts_frames.h"
#include "tracker/body_parts_forest.h"

namespace {

// Both demo players stand in view from here on (as the tracker's own benchmark has it).
constexpr int kFirstTwoPlayerFrame = 1300;
constexpr int kFrames = 30;

struct Recorded {
    std::vector<scene::SceneFrame> frames;
    tracker::BodyPartsForest forest;
    bool ok = false;
};

const Recorded& Record() {
    static const Recorded recorded = [] {
        Recorded r;
        std::string error;
        if (!r.forest.Load(SALTIRO_PARTS_FOREST, error)) {
            std::cerr << error << "\n";
            return r;
        }
        saltiro_bench::PartsSceneFrames scene;
        if (!scene.Open(SALTIRO_DEMO_SCENE, true, error)) {
            std::cerr << error << "\n";
            return r;
        }
        for (int k = 0; k < kFrames; ++k) {
            r.frames.emplace_back();
            scene.Render(kFirstTwoPlayerFrame + 2 * k, r.frames.back());
        }
        r.ok = true;
        return r;
    }();
    return recorded;
}

void BM_PartsTwoPlayers(benchmark::State& state) {
    const Recorded& recorded = Record();
    if (!recorded.ok) {
        state.SkipWithError("no forest or scene");
        return;
    }
    const int stride = static_cast<int>(state.range(0));
    tracker::BodyPartPixels pixels;
    size_t frame = 0, classified = 0;
    for (auto _ : state) {
        const scene::SceneFrame& f = recorded.frames[frame++ % recorded.frames.size()];
        tracker::DepthFrame depth;
        depth.width = f.width;
        depth.height = f.height;
        depth.depth_mm = f.depth_mm.data();
        depth.fov_h_rad = f.fov_h_rad;
        depth.fov_v_rad = f.fov_v_rad;
        for (const scene::SceneUserSample& user : f.users) {
            recorded.forest.Classify(depth, f.labels.data(), user.id, pixels, stride);
            classified += pixels.pixel.size();
            benchmark::DoNotOptimize(recorded.forest.ProposeJoints(depth, pixels, stride));
        }
    }
    state.counters["px/frame"] = benchmark::Counter(static_cast<double>(classified) /
                                                    static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PartsTwoPlayers)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
