#pragma once
// Sensor frames for the benchmarks, rendered from the demo scene.

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/frame_composition.h"

struct BenchFrame {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> depth_mm;
    std::vector<uint8_t> rgb;
    std::vector<uint16_t> labels;

    FrameMaps Maps() const;
};

// A few frames of width x height; `source` tells where they came from, or why there are none
// (then the result is empty). With `bNoisy` the depth and labels are what the scene sensor
// delivers with its structured-light noise on: depth that varies from pixel to pixel, as a
// real camera's does; otherwise the scene's exact depth.
std::vector<BenchFrame> LoadBenchFrames(int width, int height, bool bNoisy, std::string& source);

// The scene's exact depth.
inline std::vector<BenchFrame> LoadBenchFrames(int width, int height, std::string& source) {
    return LoadBenchFrames(width, height, false, source);
}
