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
// (then the result is empty).
std::vector<BenchFrame> LoadBenchFrames(int width, int height, std::string& source);
