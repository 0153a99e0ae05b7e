#pragma once
// Sensor frames for the benchmarks: rendered from the demo scene where the scene sensor's
// renderer is built in, else a synthetic room of the same make-up.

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

// A few consecutive frames of width x height; `source` tells where they came from.
std::vector<BenchFrame> LoadBenchFrames(int width, int height, std::string& source);
