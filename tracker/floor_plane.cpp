#include "tracker/floor_plane.h"

#include <array>

namespace tracker {
namespace {

constexpr int kBinMm = 20;
constexpr int kLowestMm = -3000, kHighestMm = -200;  // the sensor stands above the floor
constexpr int kBins = (kHighestMm - kLowestMm) / kBinMm;
constexpr int kStep = 4;  // every 4th pixel of every 4th row is ample

}  // namespace

std::optional<float> FindFloorHeight(const DepthFrame& frame,
                                     const std::vector<uint16_t>& background) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (background.size() != pixels || frame.width <= 0) {
        return std::nullopt;
    }
    const FrameProjection projection(frame);
    std::array<int, kBins> bins{};
    int samples = 0;
    for (int j = frame.height / 2; j < frame.height; j += kStep) {
        for (int i = 0; i < frame.width; i += kStep) {
            const uint16_t z = background[static_cast<size_t>(j) * frame.width + i];
            ++samples;
            if (z == 0) {
                continue;
            }
            const float y = projection.ToWorld(i, j, z).y;
            const int bin = static_cast<int>((y - kLowestMm) / kBinMm);
            if (bin >= 0 && bin < kBins) {
                ++bins[bin];
            }
        }
    }
    // The lowest height that many samples share: walls spread over all heights, a floor
    // gathers in one or two bins.
    const int enough = samples / 20;
    for (int bin = 0; bin < kBins; ++bin) {
        const int pair = bins[bin] + (bin + 1 < kBins ? bins[bin + 1] : 0);
        if (pair >= enough && enough > 0) {
            const float weighted =
                static_cast<float>(bins[bin]) * (bin + 0.5f) +
                (bin + 1 < kBins ? static_cast<float>(bins[bin + 1]) * (bin + 1.5f) : 0.0f);
            return kLowestMm + weighted / pair * kBinMm;
        }
    }
    return std::nullopt;
}

}  // namespace tracker
