#include "bench_frames.h"

#include "scene/scene_file_frame.h"

namespace {

constexpr int FRAME_COUNT = 8;

}  // namespace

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

std::vector<BenchFrame> LoadBenchFrames(int width, int height, std::string& source) {
    std::vector<BenchFrame> frames;
    std::string error;
    for (int nFrame = 0; nFrame < FRAME_COUNT; ++nFrame) {
        scene::SceneFrame scene;
        // Every second from the fourth on, when the players stand in view.
        if (!scene::RenderSceneFrame(SALTIRO_DEMO_SCENE, 60 + 15 * nFrame, width, height, scene,
                                     error)) {
            source = "demo scene, failed: " + error;
            return {};
        }
        BenchFrame frame;
        frame.width = scene.width;
        frame.height = scene.height;
        frame.depth_mm.assign(scene.depth_mm.begin(), scene.depth_mm.end());
        frame.rgb.assign(scene.rgb.begin(), scene.rgb.end());
        frame.labels.assign(scene.labels.begin(), scene.labels.end());
        frames.push_back(std::move(frame));
    }
    source = "demo scene";
    return frames;
}
