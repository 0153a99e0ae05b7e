// Regions of a mask over a depth map against the plain definition: pixels in the mask joined
// to their four neighbours where the depth is continuous, numbered by their first pixel in
// the scan, on maps of many widths (the scan goes many pixels at a time).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

#include "tests/support/cpu_tiers.h"
#include "tracker/depth_regions.h"

namespace {

using tracker::ContinuityMargin;
using tracker::DepthRegions;
using tracker::DepthRun;

// On every body this machine has, the portable one first: each under a cap that allows its
// tier and none above.
class DepthRegionsTest : public TierTest {};

INSTANTIATE_TEST_SUITE_P(Tiers, DepthRegionsTest, testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

// Per pixel its region by a flood fill, -1 outside the mask.
std::vector<int> FloodRegions(const std::vector<uint16_t>& depth, const std::vector<uint8_t>& mask,
                              int w, int h) {
    std::vector<int> region(depth.size(), -1);
    int next = 0;
    for (size_t start = 0; start < depth.size(); ++start) {
        if (!mask[start] || region[start] >= 0) {
            continue;
        }
        std::queue<size_t> open;
        region[start] = next;
        open.push(start);
        while (!open.empty()) {
            const size_t p = open.front();
            open.pop();
            const int i = static_cast<int>(p % w), j = static_cast<int>(p / w);
            // Along a row the left pixel's margin counts, across rows the lower one's.
            auto join = [&](size_t q, int marginDepth) {
                if (mask[q] && region[q] < 0 &&
                    std::abs(depth[q] - depth[p]) < ContinuityMargin(marginDepth)) {
                    region[q] = next;
                    open.push(q);
                }
            };
            if (i + 1 < w) {
                join(p + 1, depth[p]);
            }
            if (i > 0) {
                join(p - 1, depth[p - 1]);
            }
            if (j + 1 < h) {
                join(p + w, depth[p + w]);
            }
            if (j > 0) {
                join(p - w, depth[p]);
            }
        }
        ++next;
    }
    return region;
}

TEST_P(DepthRegionsTest, MatchFloodFillOnMapsOfManyWidths) {
    std::mt19937 random(7);
    for (const int w : {1, 5, 31, 32, 33, 63, 64, 65, 97, 130, 640}) {
        for (const int density : {5, 50, 95}) {  // share of the mask, percent
            SCOPED_TRACE(testing::Message() << "width " << w << ", mask " << density << " %");
            const int h = 24;
            std::vector<uint16_t> depth(static_cast<size_t>(w) * h);
            std::vector<uint8_t> mask(depth.size());
            // Surfaces at all distances that slope a little, with jumps between them (some
            // just at the margin), and holes of no depth.
            int z = 2000;
            for (size_t p = 0; p < depth.size(); ++p) {
                const int roll = static_cast<int>(random() % 100);
                if (roll < 4) {
                    z = static_cast<int>(random() % 60000) + 1;
                } else if (roll < 12) {
                    // a step just within or just past the margin
                    const int step = ContinuityMargin(z) - 1 + static_cast<int>(random() % 2);
                    z = z + step <= 65535 ? z + step : z - step;
                } else {
                    z = std::clamp(z + static_cast<int>(random() % 41) - 20, 1, 65535);
                }
                depth[p] = roll == 4 ? 0 : static_cast<uint16_t>(z);
                mask[p] = static_cast<int>(random() % 100) < density ? 1 : 0;
            }
            DepthRegions regions;
            regions.Find(depth.data(), mask.data(), w, h);
            const std::vector<int> expected = FloodRegions(depth, mask, w, h);

            std::vector<int> found(depth.size(), -1);
            int lastRow = -1, lastEnd = -1;
            for (const DepthRun& run : regions.runs()) {
                ASSERT_TRUE(run.row > lastRow || (run.row == lastRow && run.first > lastEnd))
                    << "runs in scan order";
                ASSERT_LE(run.first, run.last);
                ASSERT_GE(run.first, 0);
                ASSERT_LT(run.last, w);
                for (int i = run.first; i <= run.last; ++i) {
                    found[static_cast<size_t>(run.row) * w + i] = run.region;
                }
                lastRow = run.row;
                lastEnd = run.last;
            }
            int expectedCount = 0;
            for (int r : expected) {
                expectedCount = std::max(expectedCount, r + 1);
            }
            EXPECT_EQ(regions.regionCount(), expectedCount);
            EXPECT_EQ(found, expected);
            // A run is as long as continuity goes: its neighbours along the row are not
            // joined to it.
            for (const DepthRun& run : regions.runs()) {
                const size_t row = static_cast<size_t>(run.row) * w;
                if (run.last + 1 < w && mask[row + run.last + 1]) {
                    EXPECT_GE(std::abs(depth[row + run.last + 1] - depth[row + run.last]),
                              ContinuityMargin(depth[row + run.last]));
                }
            }
        }
    }
}

}  // namespace
