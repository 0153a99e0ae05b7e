#include "tracker/surface_paths.h"

#include <functional>
#include <queue>
#include <utility>

namespace tracker {

void SurfaceDistances(const SampledPoints& sampled, const std::vector<uint8_t>& member,
                      float maxStep_mm, std::vector<float>& distance) {
    using Entry = std::pair<float, int32_t>;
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
        if (d > distance[p]) {
            continue;  // reached by a shorter path meanwhile
        }
        const int cell = sampled.cells[p];
        const int column = cell % w, row = cell / w;
        for (int dj = -1; dj <= 1; ++dj) {
            for (int di = -1; di <= 1; ++di) {
                const int c = column + di, r = row + dj;
                if ((di == 0 && dj == 0) || c < 0 || c >= w || r < 0 || r >= h) {
                    continue;
                }
                const int32_t q = sampled.grid[static_cast<size_t>(r) * w + c];
                if (q < 0 || !member[q]) {
                    continue;
                }
                const float step = Length(sampled.points[q] - sampled.points[p]);
                if (step >= maxStep_mm) {  // a jump in depth
                    continue;
                }
                if (distance[q] < 0 || d + step < distance[q]) {
                    distance[q] = d + step;
                    open.push({d + step, q});
                }
            }
        }
    }
}

}  // namespace tracker
