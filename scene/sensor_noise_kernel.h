#pragma once
// The sensor noise's row kernel, shared by its portable body (sensor_noise.cpp) and its vector
// body (sensor_noise_avx2.cpp, compiled for AVX2). Both are this one template, so they give the
// same bytes: every operation is a correctly rounded double operation, none fused.
//
// Everything here but the row's plain struct has internal linkage on purpose: the vector file's
// copy of a helper must never be the one the linker hands to portable code. The body calls no
// inline function of another header for the same reason, but noise_hash.h's, which are internal
// too.

#include <bit>
#include <cmath>
#include <cstdint>

#include "scene/noise_hash.h"
#include "scene/sensor_noise.h"

namespace scene {

// The depth each pixel of a row would measure if lit: quantised to a disparity step after the
// frame's jitter, exactly as one pixel at a time (a depth of 0 gives a value nobody uses). No
// branches and no tables: most of what the noise costs, as vector code.
// Also the keys of the projector's shadow: the order of positive doubles is that of their bits,
// so the scan that follows compares integers. `shiftKey`: where the pixel's pattern lands (0 for
// a pixel without depth, below every landing place); `litKey`: where a pattern must land beyond
// to shadow it.
// Then which pixels are edges: a neighbour more than a jump away in depth (neighbours of 0 do
// not count; `depth` carries a 0 on either side).
struct NoiseRow {
    const uint16_t* above;
    const uint16_t* depth;
    const uint16_t* below;
    int count;
    int firstColumn;  // of the row's first pixel here: where the shift starts from
    uint32_t seed, firstPixel;
    double shiftPerInverseMm;
    uint16_t* measured;
    int64_t* shiftKey;
    int64_t* litKey;
    uint8_t* edge;
};

namespace {

// std::round and std::lround (halves away from zero) of an x of at least 1 and below 2^31, as
// selects rather than library calls or branches, so that the loop becomes vector code. With a
// floor instruction, floor(x + 0.5): x + 0.5 is exact for 1 <= x < 2^51. Without one, the whole
// part and a select: x minus its whole part is exact.
template <bool kHasFloor>
inline double RoundAtLeastOne(double x) {
    if constexpr (kHasFloor) {
        return __builtin_floor(x + 0.5);
    } else {
        const double whole = static_cast<double>(static_cast<int32_t>(x));
        return x - whole >= 0.5 ? whole + 1.0 : whole;
    }
}

template <bool kHasFloor>
inline void MeasureRowBody(const NoiseRow& row) {
    const uint16_t* __restrict depth = row.depth;
    const int count = row.count, firstColumn = row.firstColumn;
    const uint32_t seed = row.seed, firstPixel = row.firstPixel;
    const double shiftPerInverseMm = row.shiftPerInverseMm;
    uint16_t* __restrict measured = row.measured;
    int64_t* __restrict shiftKey = row.shiftKey;
    int64_t* __restrict litKey = row.litKey;
    const uint32_t seedA = seed * 2, seedB = seed * 2 + 1;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = firstPixel + static_cast<uint32_t>(i);
        const int32_t zi = depth[i] + (depth[i] == 0);
        const double z = static_cast<double>(zi);
        // Uniform() of two draws: 24-bit integers, exact in a double.
        const double a = static_cast<double>(static_cast<int32_t>(Mix(seedA, p) >> 8));
        const double b = static_cast<double>(static_cast<int32_t>(Mix(seedB, p) >> 8));
        const double sum = a * (1.0 / 16777216.0) + b * (1.0 / 16777216.0);
        const double jitter = (sum - 1.0) * 2.449489742783178;
        // At least 4.6: the jitter moves at most 0.74 of a step, the smallest disparity is 5.3.
        // The quotient of a step is at least 1 as long as depths of 1 mm measure (a step
        // below 350000).
        const double disparity =
            SensorNoise::kDisparityScale / z + SensorNoise::kJitterSteps * jitter;
        const double rounded = RoundAtLeastOne<kHasFloor>(disparity);
        const double step = rounded < 1.0 ? 1.0 : rounded;
        const double depthOfStep = RoundAtLeastOne<kHasFloor>(SensorNoise::kDisparityScale / step);
        const double clamped = depthOfStep > 65535.0 ? 65535.0 : depthOfStep;
        measured[i] = static_cast<uint16_t>(static_cast<int32_t>(clamped));
        // Positive: the column and the shift are.
        const double shifted = static_cast<double>(firstColumn + i) + shiftPerInverseMm / z;
        shiftKey[i] = depth[i] != 0 ? std::bit_cast<int64_t>(shifted) : 0;
        litKey[i] = std::bit_cast<int64_t>(shifted + 0.5);
    }
    const uint16_t* __restrict above = row.above;
    const uint16_t* __restrict below = row.below;
    uint8_t* __restrict edge = row.edge;
    for (int i = 0; i < count; ++i) {
        const int z = depth[i];
        auto jump = [z](int other) {
            const int difference = other - z;
            return static_cast<int>(other != 0) &
                   (static_cast<int>(difference > SensorNoise::kEdgeJumpMm) |
                    static_cast<int>(difference < -SensorNoise::kEdgeJumpMm));
        };
        edge[i] = static_cast<uint8_t>(jump(depth[i - 1]) | jump(depth[i + 1]) | jump(above[i]) |
                                       jump(below[i]));
    }
}

}  // namespace

namespace avx2 {
// MeasureRowBody as AVX2 code; only where cpu::Uses(cpu::Tier::Avx2).
void MeasureRow(const NoiseRow& row);
}  // namespace avx2

}  // namespace scene
