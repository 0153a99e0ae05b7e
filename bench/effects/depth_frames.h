#pragma once
// Consecutive depth maps for the effect benchmarks.

#include <cstdint>
#include <string>
#include <vector>

struct DepthMap {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> depth_mm;  // row 0 at the top, 0 = no depth
};

// `count` consecutive maps of width x height; `source` says where they come from. Empty when
// they cannot be had.
std::vector<DepthMap> LoadDepthMaps(int width, int height, int count, std::string& source);
