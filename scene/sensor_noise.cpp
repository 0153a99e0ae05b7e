#include "scene/sensor_noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cpu/features.h"
#include "scene/noise_hash.h"
#include "scene/sensor_noise_kernel.h"

namespace scene {
namespace {

// The portable body; the AVX2 one is the same template compiled for AVX2.
void MeasureRow(const NoiseRow& row) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            avx2::MeasureRow(row);
            return;
        }
    }
    MeasureRowBody<false>(row);
}

}  // namespace

void ApplySensorNoise(const CameraProjection& projection, int frame,
                      std::vector<uint16_t>& depth_mm, std::vector<uint16_t>& labels,
                      double shadowShare, const std::vector<ColumnRange>* kept) {
    const bool partialShadow = shadowShare < 1.0;
    bool inShadow = false;
    const int w = projection.width(), h = projection.height();
    if (w <= 0 || h <= 0 || depth_mm.size() < static_cast<size_t>(w) * h) {
        return;  // not a map of this projection
    }
    if (kept != nullptr && kept->size() != static_cast<size_t>(h)) {
        kept = nullptr;  // not ranges of this map: every pixel is measured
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
        int first = 0, end = w;
        if (kept != nullptr) {
            first = std::clamp((*kept)[j].first, 0, w);
            end = std::clamp((*kept)[j].end, first, w);
            if (first == end) {
                continue;  // the caller clears the whole row
            }
        }
        MeasureRow(NoiseRow{above + first, current + first, below + first, end - first, first, seed,
                            static_cast<uint32_t>(row + first), shiftPerInverseMm, values + first,
                            shiftKey + first, litKey + first, edge + first});
        // The pixels the caller clears before the kept ones still cast shadow on them: their
        // keys as the kernel makes them. Those after the kept ones matter to none.
        auto keysOf = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                const double z = static_cast<double>(current[i] + (current[i] == 0));
                const double shifted = static_cast<double>(i) + shiftPerInverseMm / z;
                shiftKey[i] = current[i] != 0 ? std::bit_cast<int64_t>(shifted) : 0;
                litKey[i] = std::bit_cast<int64_t>(shifted + 0.5);
            }
        };
        keysOf(0, first);
        uint16_t* out = depth_mm.data() + row;
        // The projector's shadow: scanning from the projector's side, a pixel is lit only if
        // no pixel before it, shifted by its own disparity, lands beyond it.
        int64_t front = 0;
        int stripStart = 0;  // with part of the shadow kept: where the strip began, how wide
        double stripWidth = 0;
        for (int i = 0; i < end; ++i) {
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
