#include "scene/sensor_noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "scene/noise_hash.h"

namespace scene {
namespace {

// std::round and std::lround (halves away from zero) of an x of at least 1 and below 2^31, as
// selects rather than library calls or branches, so that the loop below becomes vector code.
// With a floor instruction, floor(x + 0.5): x + 0.5 is exact for 1 <= x < 2^51. Without one,
// the whole part and a select: x minus its whole part is exact.
template <bool kHasFloor>
inline double RoundAtLeastOne(double x) {
    if constexpr (kHasFloor) {
        return std::floor(x + 0.5);
    } else {
        const double whole = static_cast<double>(static_cast<int32_t>(x));
        return x - whole >= 0.5 ? whole + 1.0 : whole;
    }
}

// The depth each pixel of a row would measure if lit: quantised to a disparity step after the
// frame's jitter, exactly as one pixel at a time (a depth of 0 gives a value nobody uses). No
// branches and no tables: most of what the noise costs, as vector code.
// Also the keys of the projector's shadow: the order of positive doubles is that of their bits,
// so the scan below compares integers. `shiftKey`: where the pixel's pattern lands (0 for a
// pixel without depth, below every landing place); `litKey`: where a pattern must land beyond
// to shadow it.
// Then which pixels are edges: a neighbour more than a jump away in depth (neighbours of 0 do
// not count; `depth` carries a 0 on either side).
struct NoiseRow {
    const uint16_t* above;
    const uint16_t* depth;
    const uint16_t* below;
    int count;
    uint32_t seed, firstPixel;
    double shiftPerInverseMm;
    uint16_t* measured;
    int64_t* shiftKey;
    int64_t* litKey;
    uint8_t* edge;
};

template <bool kHasFloor>
inline void MeasureRowBody(const NoiseRow& row) {
    const uint16_t* __restrict depth = row.depth;
    const int count = row.count;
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
        // Positive: i >= 0 and the shift is.
        const double shifted = static_cast<double>(i) + shiftPerInverseMm / z;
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

__attribute__((target("avx2"))) void MeasureRowAvx2(const NoiseRow& row) {
    MeasureRowBody<true>(row);
}

void MeasureRowBaseline(const NoiseRow& row) {
    MeasureRowBody<false>(row);
}

using MeasureRow = void (*)(const NoiseRow&);

MeasureRow ChooseMeasureRow() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? MeasureRowAvx2 : MeasureRowBaseline;
}

}  // namespace

void ApplySensorNoise(const CameraProjection& projection, int frame,
                      std::vector<uint16_t>& depth_mm, std::vector<uint16_t>& labels,
                      double shadowShare) {
    const bool partialShadow = shadowShare < 1.0;
    bool inShadow = false;
    static const MeasureRow measureRow = ChooseMeasureRow();
    const int w = projection.width(), h = projection.height();
    if (w <= 0 || h <= 0 || depth_mm.size() < static_cast<size_t>(w) * h) {
        return;  // not a map of this projection
    }
    const uint32_t seed = static_cast<uint32_t>(frame);
    const double shiftPerInverseMm = projection.focalX() * SensorNoise::kBaselineMm;
    // The pass runs in place: the row above and this row are kept as they were read, the row
    // below is not written yet. Rows carry a 0 on either side, which no jump can come from.
    thread_local std::vector<uint16_t> rows;
    thread_local std::vector<uint8_t> edges;
    const size_t stride = static_cast<size_t>(w) + 2;
    rows.assign(stride * 3 + w, 0);
    edges.assign(static_cast<size_t>(w), 0);
    uint16_t* above = rows.data() + 1;
    uint16_t* current = rows.data() + stride + 1;
    uint16_t* following = rows.data() + 2 * stride + 1;  // the row below, or 0s under the last
    uint16_t* values = rows.data() + 3 * stride;
    uint8_t* edge = edges.data();
    thread_local std::vector<int64_t> keys;
    keys.assign(static_cast<size_t>(w) * 2, 0);
    int64_t* shiftKey = keys.data();
    int64_t* litKey = keys.data() + w;
    const bool withLabels = labels.size() >= depth_mm.size();
    for (int j = 0; j < h; ++j) {
        const size_t row = static_cast<size_t>(j) * w;
        std::swap(above, current);
        std::copy(depth_mm.begin() + row, depth_mm.begin() + row + w, current);
        if (j == 0) {
            std::fill_n(above, w, 0);
        }
        const uint16_t* below = following;
        if (j + 1 < h) {
            below = depth_mm.data() + row + w;
        } else {
            std::fill_n(following, w, 0);
        }
        measureRow(NoiseRow{above, current, below, w, seed, static_cast<uint32_t>(row),
                            shiftPerInverseMm, values, shiftKey, litKey, edge});
        uint16_t* out = depth_mm.data() + row;
        // The projector's shadow: scanning from the projector's side, a pixel is lit only if
        // no pixel before it, shifted by its own disparity, lands beyond it.
        int64_t front = 0;
        int stripStart = 0;  // with part of the shadow kept: where the strip began, how wide
        double stripWidth = 0;
        for (int i = 0; i < w; ++i) {
            bool shadowed = front > litKey[i];
            if (partialShadow) {
                if (shadowed && (i == 0 || !inShadow)) {
                    stripStart = i;
                    stripWidth =
                        std::bit_cast<double>(front) - std::bit_cast<double>(litKey[i]) + 0.5;
                }
                inShadow = shadowed;
                // Only the part of the strip nearest the edge stays dark.
                shadowed = shadowed && i - stripStart < shadowShare * stripWidth;
            }
            front = std::max(front, shiftKey[i]);
            // Selects, not branches, but for edges, which are few: whether a pixel has depth
            // and is lit is as good as random along a body's outline.
            const bool lit = (current[i] != 0) & !shadowed;
            uint16_t measured = lit & (edge[i] == 0) ? values[i] : 0;
            if (edge[i] != 0 && lit &&
                Uniform(Mix(seed ^ 0x5bd1e995u, static_cast<uint32_t>(row + i))) >=
                    SensorNoise::kEdgeDropShare) {
                measured = values[i];
            }
            out[i] = measured;
        }
        if (withLabels) {
            uint16_t* rowLabels = labels.data() + row;
            for (int i = 0; i < w; ++i) {
                rowLabels[i] = out[i] != 0 ? rowLabels[i] : 0;
            }
        } else {
            for (int i = 0; i < w && row + i < labels.size(); ++i) {
                labels[row + i] = out[i] != 0 ? labels[row + i] : 0;
            }
        }
    }
}

}  // namespace scene
