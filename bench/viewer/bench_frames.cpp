#include "bench_frames.h"

#include <algorithm>
#include <cmath>

#ifdef SALTIRO_BENCH_WITH_SCENE
#include "scene/scene_frames.h"
#endif

namespace {

constexpr int FRAME_COUNT = 8;

// A floor rising to a wall 4 m away, and two capsule-shaped bodies (labels 1 and 2) that move
// a little from frame to frame; each body casts a strip without depth to its right, as a
// structured-light sensor's shadow.
BenchFrame SyntheticRoom(int width, int height, int nFrame) {
    BenchFrame frame;
    frame.width = width;
    frame.height = height;
    const size_t n = static_cast<size_t>(width) * height;
    frame.depth_mm.resize(n);
    frame.rgb.resize(3 * n);
    frame.labels.resize(n);

    struct Body {
        double cx, top, bottom, radius, depth_mm;
        uint16_t label;
        uint8_t r, g, b;
    };
    const Body bodies[2] = {
        {0.35 * width + nFrame, 0.20 * height, 0.85 * height, 0.07 * width, 1800, 1, 200, 40, 40},
        {0.68 * width - nFrame, 0.28 * height, 0.80 * height, 0.06 * width, 2600, 2, 40, 60, 190},
    };
    const double horizon = 0.45 * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            double depth = 4000;
            uint8_t r = 190, g = 180, b = 150;  // the wall
            if (y > horizon) {
                depth = std::min(4000.0, 900.0 * height / (y - horizon));
                const bool bTile = ((x / 16) + (y / 16)) % 2 == 0;
                r = g = b = bTile ? 120 : 90;
            }
            uint16_t label = 0;
            for (const Body& body : bodies) {
                const double dy =
                    y < body.top ? body.top - y : (y > body.bottom ? y - body.bottom : 0);
                const double dx = x - body.cx;
                const double dist2 = dx * dx + dy * dy;
                if (dist2 < body.radius * body.radius && body.depth_mm < depth) {
                    depth = body.depth_mm - std::sqrt(body.radius * body.radius - dist2) * 2;
                    label = body.label;
                    r = body.r;
                    g = body.g;
                    b = body.b;
                } else if (dy == 0 && dx >= body.radius && dx < body.radius + 0.015 * width &&
                           body.depth_mm < depth) {
                    depth = 0;  // shadow
                    label = 0;
                }
            }
            frame.depth_mm[i] = static_cast<uint16_t>(depth);
            frame.labels[i] = label;
            frame.rgb[3 * i] = r;
            frame.rgb[3 * i + 1] = g;
            frame.rgb[3 * i + 2] = b;
        }
    }
    return frame;
}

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
#ifdef SALTIRO_BENCH_WITH_SCENE
    std::string error;
    for (int nFrame = 0; nFrame < FRAME_COUNT; ++nFrame) {
        scene::SceneFrame scene;
        // Every second from the fourth on, when the players stand in view.
        if (!scene::RenderSceneFrame(SALTIRO_BENCH_SCENE_PATH, 60 + 15 * nFrame, width, height,
                                     scene, error)) {
            frames.clear();
            break;
        }
        BenchFrame frame;
        frame.width = scene.width;
        frame.height = scene.height;
        frame.depth_mm.assign(scene.depth_mm.begin(), scene.depth_mm.end());
        frame.rgb.assign(scene.rgb.begin(), scene.rgb.end());
        frame.labels.assign(scene.labels.begin(), scene.labels.end());
        frames.push_back(std::move(frame));
    }
    if (!frames.empty()) {
        source = "demo scene";
        return frames;
    }
    source = "synthetic room (demo scene failed: " + error + ")";
#else
    source = "synthetic room";
#endif
    for (int nFrame = 0; nFrame < FRAME_COUNT; ++nFrame) {
        frames.push_back(SyntheticRoom(width, height, nFrame));
    }
    return frames;
}
