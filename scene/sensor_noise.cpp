#include "scene/sensor_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/noise_hash.h"

namespace scene {
namespace {

// Mean 0 and deviation 1, bell-shaped enough: the sum of two uniforms, scaled.
inline double Jitter(uint32_t frame, uint32_t pixel) {
    const double sum = Uniform(Mix(frame * 2, pixel)) + Uniform(Mix(frame * 2 + 1, pixel));
    return (sum - 1.0) * 2.449489742783178;
}

// Quotients the pass needs for every depth, computed once per projection: divisions are most
// of what the pass would otherwise cost. Each entry is exactly the quotient it replaces.
struct NoiseTables {
    double focalX = 0;
    std::vector<double> shift;        // per depth: the projector's shift in pixels
    std::vector<double> disparity;    // per depth: disparity units
    std::vector<uint16_t> stepDepth;  // per whole disparity step: the depth it stands for

    static constexpr int kSteps = 4096;  // steps of depths down to about 86 mm

    void Build(double focal) {
        focalX = focal;
        const double shiftPerInverseMm = focal * SensorNoise::kBaselineMm;
        shift.assign(65536, 0.0);
        disparity.assign(65536, 0.0);
        for (int z = 1; z < 65536; ++z) {
            shift[z] = shiftPerInverseMm / z;
            disparity[z] = SensorNoise::kDisparityScale / z;
        }
        stepDepth.assign(kSteps, 0);
        for (int step = 1; step < kSteps; ++step) {
            stepDepth[step] = DepthOfStep(step);
        }
    }

    static uint16_t DepthOfStep(double step) {
        return static_cast<uint16_t>(
            std::clamp(std::lround(SensorNoise::kDisparityScale / step), 0L, 65535L));
    }
};

const NoiseTables& TablesFor(double focalX) {
    thread_local NoiseTables tables;
    if (tables.shift.empty() || tables.focalX != focalX) {
        tables.Build(focalX);
    }
    return tables;
}

}  // namespace

void ApplySensorNoise(const CameraProjection& projection, int frame,
                      std::vector<uint16_t>& depth_mm, std::vector<uint16_t>& labels) {
    const int w = projection.width(), h = projection.height();
    const uint32_t seed = static_cast<uint32_t>(frame);
    const NoiseTables& tables = TablesFor(projection.focalX());
    const double* shiftOf = tables.shift.data();
    const double* disparityOf = tables.disparity.data();
    const uint16_t* stepDepth = tables.stepDepth.data();
    // The pass runs in place: the row above and this row are kept as they were read, the row
    // below is not written yet.
    thread_local std::vector<uint16_t> rows;
    rows.assign(static_cast<size_t>(w) * 2, 0);
    uint16_t* above = rows.data();
    uint16_t* current = rows.data() + w;
    for (int j = 0; j < h; ++j) {
        const size_t row = static_cast<size_t>(j) * w;
        std::swap(above, current);
        std::copy(depth_mm.begin() + row, depth_mm.begin() + row + w, current);
        const uint16_t* below = j + 1 < h ? depth_mm.data() + row + w : nullptr;
        const bool hasAbove = j > 0;
        uint16_t* out = depth_mm.data() + row;
        // The projector's shadow: scanning from the projector's side, a pixel is lit only if
        // no pixel before it, shifted by its own disparity, lands beyond it.
        double front = -1e9;
        for (int i = 0; i < w; ++i) {
            const size_t p = row + i;
            const int z = current[i];
            uint16_t measured = 0;
            if (z != 0) {
                const double shifted = i + shiftOf[z];
                const bool shadowed = front > shifted + 0.5;
                front = std::max(front, shifted);
                if (!shadowed) {
                    // Edges: a neighbour more than a jump away in depth.
                    auto jump = [z](int other) {
                        return other != 0 && std::abs(other - z) > SensorNoise::kEdgeJumpMm;
                    };
                    const bool edge = (i > 0 && jump(current[i - 1])) ||
                                      (i + 1 < w && jump(current[i + 1])) ||
                                      (hasAbove && jump(above[i])) || (below && jump(below[i]));
                    if (!edge || Uniform(Mix(seed ^ 0x5bd1e995u, static_cast<uint32_t>(p))) >=
                                     SensorNoise::kEdgeDropShare) {
                        const double disparity =
                            disparityOf[z] +
                            SensorNoise::kJitterSteps * Jitter(seed, static_cast<uint32_t>(p));
                        const double step = std::max(1.0, std::round(disparity));
                        measured = step < NoiseTables::kSteps ? stepDepth[static_cast<int>(step)]
                                                              : NoiseTables::DepthOfStep(step);
                    }
                }
            }
            out[i] = measured;
            if (measured == 0 && p < labels.size()) {
                labels[p] = 0;
            }
        }
    }
}

}  // namespace scene
