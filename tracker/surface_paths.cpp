#include "tracker/surface_paths.h"

#include <algorithm>

namespace tracker {
namespace {

// Distances are ordered into buckets this wide (millimetres), about one grid step along a
// body, counted from the nearest start. Paths are settled a bucket at a time, and within one
// a point reached again by a shorter path is taken up again. A step never shortens a path, so
// once a bucket is done its distances are final: the same as a priority queue gives, which
// costs more per point. Distances past the last bucket share it; it is worked through the same
// way until nothing gets shorter, which ends with the same distances too, only later.
constexpr float kBucketMm = 8.0f;
constexpr size_t kBuckets = 1 << 14;

struct Entry {
    float distance;
    int32_t point;
};

// Reused from call to call (and per thread): the lists keep their capacity.
struct Buckets {
    std::vector<std::vector<Entry>> lists;
    std::vector<Entry> starts;
    float base = 0;
    bool inUse = false;  // still set at the start of a call: the last one was cut short

    size_t Index(float distance) const {
        return std::min(kBuckets - 1, static_cast<size_t>((distance - base) * (1.0f / kBucketMm)));
    }
    void Add(size_t index, Entry entry) {
        if (index >= lists.size()) {
            lists.resize(index + 1);
        }
        lists[index].push_back(entry);
    }
};

}  // namespace

void SurfaceDistances(const SampledPoints& sampled, const std::vector<uint8_t>& member,
                      float maxStep_mm, std::vector<float>& distance) {
    thread_local Buckets buckets;
    if (buckets.inUse) {
        for (std::vector<Entry>& list : buckets.lists) {
            list.clear();
        }
    }
    std::vector<Entry>& starts = buckets.starts;
    starts.clear();
    for (size_t p = 0; p < distance.size(); ++p) {
        if (distance[p] >= 0) {
            starts.push_back({distance[p], static_cast<int32_t>(p)});
        }
    }
    if (starts.empty()) {
        return;
    }
    buckets.base = starts[0].distance;
    for (const Entry& start : starts) {
        buckets.base = std::min(buckets.base, start.distance);
    }
    buckets.inUse = true;
    size_t highest = 0;
    for (const Entry& start : starts) {
        const size_t index = buckets.Index(start.distance);
        buckets.Add(index, start);
        highest = std::max(highest, index);
    }
    const int w = sampled.gridWidth, h = sampled.gridHeight;
    const int32_t* grid = sampled.grid.data();
    const Point3* points = sampled.points.data();
    for (size_t bucket = 0; bucket <= highest; ++bucket) {
        // The list grows while it is worked through: points reached within the bucket.
        for (size_t k = 0; k < buckets.lists[bucket].size(); ++k) {
            const Entry entry = buckets.lists[bucket][k];
            const float d = entry.distance;
            const int32_t p = entry.point;
            if (d > distance[p]) {
                continue;  // reached by a shorter path meanwhile
            }
            const int cell = sampled.cells[p];
            const int row = cell / w, column = cell - row * w;
            const Point3 from = points[p];
            auto reach = [&](int32_t q) {
                // A point already as near as this one gets no nearer through it.
                if (q < 0 || !member[q] || (distance[q] >= 0 && distance[q] <= d)) {
                    return;
                }
                const float step = Length(points[q] - from);
                if (step >= maxStep_mm) {  // a jump in depth
                    return;
                }
                const float reached = d + step;
                if (distance[q] < 0 || reached < distance[q]) {
                    distance[q] = reached;
                    // Never an earlier bucket than this one: reached >= d.
                    const size_t index = std::max(bucket, buckets.Index(reached));
                    buckets.Add(index, {reached, q});
                    highest = std::max(highest, index);
                }
            };
            if (row > 0 && row + 1 < h && column > 0 && column + 1 < w) {
                // Inside the grid's border (most points): the eight neighbours need no bounds,
                // taken in the same order as below.
                const int32_t* around = grid + cell;
                reach(around[-w - 1]);
                reach(around[-w]);
                reach(around[-w + 1]);
                reach(around[-1]);
                reach(around[1]);
                reach(around[w - 1]);
                reach(around[w]);
                reach(around[w + 1]);
                continue;
            }
            for (int dj = -1; dj <= 1; ++dj) {
                const int r = row + dj;
                if (r < 0 || r >= h) {
                    continue;
                }
                for (int di = -1; di <= 1; ++di) {
                    const int c = column + di;
                    if ((di == 0 && dj == 0) || c < 0 || c >= w) {
                        continue;
                    }
                    reach(grid[static_cast<size_t>(r) * w + c]);
                }
            }
        }
        buckets.lists[bucket].clear();
    }
    buckets.inUse = false;
}

}  // namespace tracker
