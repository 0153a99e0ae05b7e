// Distances along a sampled surface against the textbook shortest paths (a priority queue,
// nearest point first), to the last bit: on rough grids of points with jumps in depth,
// holes, points left out, several starts, and starts far apart.

#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "tracker/surface_paths.h"

namespace {

using tracker::Point3;
using tracker::SampledPoints;

// Reference answer by Dijkstra's algorithm. The distances come in by value: zero or more marks a
// start, negative a point not reached yet, and the filled copy goes back, so the caller's starts
// stay usable for the next step limit.
std::vector<float> QueueDistances(const SampledPoints& sampled, const std::vector<uint8_t>& member,
                                  float maxStep, std::vector<float> distance) {
    using Entry = std::pair<float, int32_t>;
    // std::greater puts the smallest distance on top; equal distances come out by point index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    for (size_t p = 0; p < distance.size(); ++p) {
        if (distance[p] >= 0) {
            open.push({distance[p], static_cast<int32_t>(p)});
        }
    }
    const int w = sampled.gridWidth, h = sampled.gridHeight;
    while (!open.empty()) {
        const auto [d, p] = open.top();
        open.pop();
        // A point is pushed again whenever its distance drops, and its older entries stay in the
        // queue. Pushed at 12 and then at 9, it is handled at 9, and the entry of 12 is dropped
        // here.
        if (d > distance[p]) {
            continue;
        }
        const int column = sampled.cells[p] % w, row = sampled.cells[p] / w;
        for (int dj = -1; dj <= 1; ++dj) {
            for (int di = -1; di <= 1; ++di) {
                const int c = column + di, r = row + dj;
                // The column needs its own check: c == w would otherwise index the first cell of
                // the next row, which is no neighbour.
                if ((di == 0 && dj == 0) || c < 0 || c >= w || r < 0 || r >= h) {
                    continue;
                }
                const int32_t q = sampled.grid[static_cast<size_t>(r) * w + c];
                if (q < 0 || !member[q]) {
                    continue;
                }
                const float step = tracker::Length(sampled.points[q] - sampled.points[p]);
                // Not reached is -1, so it has to be tested apart: no sum is less than that. A
                // step of exactly maxStep does not join.
                if (step < maxStep && (distance[q] < 0 || d + step < distance[q])) {
                    distance[q] = d + step;
                    open.push({d + step, q});
                }
            }
        }
    }
    return distance;
}

TEST(SurfaceDistances, SameAsNearestFirstToTheLastBit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        SampledPoints sampled;
        sampled.gridWidth = 1 + static_cast<int>(random() % 70);
        sampled.gridHeight = 1 + static_cast<int>(random() % 90);
        sampled.grid.assign(static_cast<size_t>(sampled.gridWidth) * sampled.gridHeight, -1);
        // A surface 2 to 3 m away, rough, with steps in depth; some cells hold no point.
        float z = 2500;
        for (int cell = 0; cell < static_cast<int>(sampled.grid.size()); ++cell) {
            if (unit(random) < 0.15f) {
                continue;
            }
            // One step in twenty jumps by up to 200 mm, which can break the limits of 15 and 60
            // below; the others change the depth by 4 mm at most.
            z += unit(random) < 0.05f ? (unit(random) - 0.5f) * 400.0f : (unit(random) - 0.5f) * 8;
            const int column = cell % sampled.gridWidth, row = cell / sampled.gridWidth;
            // Taken before the push, the size is the new point's index, so grid and cells stay
            // inverse to each other.
            sampled.grid[cell] = static_cast<int32_t>(sampled.points.size());
            sampled.cells.push_back(cell);
            sampled.points.push_back({column * 8.5f + unit(random), row * -8.5f, z});
        }
        const size_t n = sampled.points.size();
        std::vector<uint8_t> member(n);
        std::vector<float> start(n, -1.0f);
        for (size_t p = 0; p < n; ++p) {
            // Starts are drawn without regard to membership, so a start may lie on a point left
            // out. The reference still spreads from it, as it asks membership of the neighbour
            // only.
            member[p] = unit(random) < 0.9f;
            const float roll = unit(random);
            if (roll < 0.03f) {
                start[p] = unit(random) * 150.0f;  // starts around a joint
            } else if (roll < 0.032f) {
                // Near 1,000,000 neighbouring floats lie 0.0625 apart, so sums round coarsely
                // there and a different order of adding would show.
                start[p] = 1.0e6f * unit(random);  // and far off
            }
        }
        // The last limit is larger than any step on these grids, so there only holes and points
        // left out separate the surface.
        for (const float maxStep : {15.0f, 60.0f, 1.0e9f}) {
            std::vector<float> distance = start;
            tracker::SurfaceDistances(sampled, member, maxStep, distance);
            const std::vector<float> expected = QueueDistances(sampled, member, maxStep, start);
            ASSERT_EQ(distance.size(), expected.size());
            for (size_t p = 0; p < n; ++p) {
                // Bit for bit: the same sums in the same order.
                ASSERT_EQ(distance[p], expected[p]) << "point " << p << ", step " << maxStep;
            }
        }
    }
}

TEST(SurfaceDistances, NoStartReachesNothing) {
    SampledPoints sampled;
    sampled.gridWidth = 2;
    sampled.gridHeight = 1;
    sampled.grid = {0, 1};
    sampled.cells = {0, 1};
    sampled.points = {Point3{0, 0, 2000}, Point3{8, 0, 2000}};
    std::vector<float> distance = {-1.0f, -1.0f};
    // The points lie 8 mm apart, well within the limit of 60, so it is the lack of a start alone
    // that leaves both at -1.
    tracker::SurfaceDistances(sampled, {1, 1}, 60.0f, distance);
    EXPECT_EQ(distance, (std::vector<float>{-1.0f, -1.0f}));
}

}  // namespace
