#pragma once
// The edge holes' row kernel, shared by its portable body (camera_artefacts.cpp) and its vector
// body (camera_artefacts_avx2.cpp, compiled for AVX2): one template, the same bytes.
// Internal linkage on purpose: the vector file's copy must never be the one the linker hands to
// portable code.

#include <cstdint>

#include "scene/sensor_noise.h"

namespace scene {
namespace {

// jump[i]: whether depth jumps by more than an edge's jump between pixels i and i + 1, both
// with depth, for i + 1 < w. Without branches, so that it becomes vector code.
inline void FindJumpsBody(const uint16_t* __restrict d, int w, uint8_t* __restrict jump) {
    for (int i = 0; i + 1 < w; ++i) {
        const int a = d[i], b = d[i + 1];
        const int difference = a - b;
        jump[i] = static_cast<uint8_t>(static_cast<int>(a != 0) & static_cast<int>(b != 0) &
                                       (static_cast<int>(difference > SensorNoise::kEdgeJumpMm) |
                                        static_cast<int>(difference < -SensorNoise::kEdgeJumpMm)));
    }
}

}  // namespace

namespace avx2 {
// FindJumpsBody as AVX2 code; only where cpu::Uses(cpu::Tier::Avx2).
void FindJumps(const uint16_t* d, int w, uint8_t* jump);
}  // namespace avx2

}  // namespace scene
