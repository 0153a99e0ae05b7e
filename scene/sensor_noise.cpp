#include "scene/sensor_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scene {
namespace {

// A hash of frame and pixel: the same frame always gets the same noise.
inline uint32_t Mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Uniform in [0, 1).
inline double Uniform(uint32_t h) {
    return (h >> 8) * (1.0 / 16777216.0);
}

// Mean 0 and deviation 1, bell-shaped enough: the sum of two uniforms, scaled.
inline double Jitter(uint32_t frame, uint32_t pixel) {
    const double sum = Uniform(Mix(frame * 2, pixel)) + Uniform(Mix(frame * 2 + 1, pixel));
    return (sum - 1.0) * 2.449489742783178;
}

}  // namespace

void ApplySensorNoise(const CameraProjection& projection, int frame, std::vector<uint16_t>& depth_mm,
                      std::vector<uint16_t>& labels) {
    const int w = projection.width(), h = projection.height();
    const uint32_t seed = static_cast<uint32_t>(frame);
    const double shiftPerInverseMm = projection.focalX() * SensorNoise::kBaselineMm;
    std::vector<uint16_t> measured(depth_mm.size(), 0);
    for (int j = 0; j < h; ++j) {
        const size_t row = static_cast<size_t>(j) * w;
        // The projector's shadow: scanning from the projector's side, a pixel is lit only if
        // no pixel before it, shifted by its own disparity, lands beyond it.
        double front = -1e9;
        for (int i = 0; i < w; ++i) {
            const size_t p = row + i;
            const int z = depth_mm[p];
            if (z == 0) {
                continue;
            }
            const double shifted = i + shiftPerInverseMm / z;
            const bool shadowed = front > shifted + 0.5;
            front = std::max(front, shifted);
            if (shadowed) {
                continue;
            }
            // Edges: a neighbour more than a jump away in depth.
            const bool edge =
                (i > 0 && depth_mm[p - 1] != 0 && std::abs(depth_mm[p - 1] - z) > SensorNoise::kEdgeJumpMm) ||
                (i + 1 < w && depth_mm[p + 1] != 0 && std::abs(depth_mm[p + 1] - z) > SensorNoise::kEdgeJumpMm) ||
                (j > 0 && depth_mm[p - w] != 0 && std::abs(depth_mm[p - w] - z) > SensorNoise::kEdgeJumpMm) ||
                (j + 1 < h && depth_mm[p + w] != 0 && std::abs(depth_mm[p + w] - z) > SensorNoise::kEdgeJumpMm);
            if (edge && Uniform(Mix(seed ^ 0x5bd1e995u, static_cast<uint32_t>(p))) <
                            SensorNoise::kEdgeDropShare) {
                continue;
            }
            const double disparity = SensorNoise::kDisparityScale / z +
                                     SensorNoise::kJitterSteps * Jitter(seed, static_cast<uint32_t>(p));
            const double step = std::max(1.0, std::round(disparity));
            measured[p] = static_cast<uint16_t>(
                std::clamp(std::lround(SensorNoise::kDisparityScale / step), 0L, 65535L));
        }
    }
    depth_mm.swap(measured);
    for (size_t p = 0; p < labels.size() && p < depth_mm.size(); ++p) {
        if (depth_mm[p] == 0) {
            labels[p] = 0;
        }
    }
}

}  // namespace scene
