#include "tracker/depth_regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tracker {
namespace {

int32_t Root(std::vector<int32_t>& parent, int32_t p) {
    while (parent[p] != p) {
        parent[p] = parent[parent[p]];
        p = parent[p];
    }
    return p;
}

void Union(std::vector<int32_t>& parent, int32_t a, int32_t b) {
    a = Root(parent, a);
    b = Root(parent, b);
    if (a != b) {
        // The smaller index stays root: roots are met first in scan order.
        if (a < b) {
            parent[b] = a;
        } else {
            parent[a] = b;
        }
    }
}

}  // namespace

void DepthRegions::Find(const uint16_t* depth, const uint8_t* mask, int w, int h) {
    runs_.clear();
    rowRuns_.assign(static_cast<size_t>(h) + 1, 0);
    for (int j = 0; j < h; ++j) {
        rowRuns_[j] = static_cast<int32_t>(runs_.size());
        const size_t row = static_cast<size_t>(j) * w;
        int i = 0;
        while (i < w) {
            if (!mask[row + i]) {
                // The mask is mostly empty: whole words of it are skipped.
                uint64_t word;
                if (i + 8 <= w && (std::memcpy(&word, mask + row + i, sizeof word), word == 0)) {
                    i += 8;
                } else {
                    ++i;
                }
                continue;
            }
            const int first = i;
            while (i + 1 < w && mask[row + i + 1] &&
                   std::abs(depth[row + i + 1] - depth[row + i]) <
                       ContinuityMargin(depth[row + i])) {
                ++i;
            }
            const int32_t index = static_cast<int32_t>(runs_.size());
            runs_.push_back(DepthRun{j, first, i, index});
            ++i;
        }
    }
    rowRuns_[h] = static_cast<int32_t>(runs_.size());

    parent_.resize(runs_.size());
    for (size_t k = 0; k < runs_.size(); ++k) {
        parent_[k] = static_cast<int32_t>(k);
    }
    for (int j = 1; j < h; ++j) {
        int32_t above = rowRuns_[j - 1];
        const int32_t aboveEnd = rowRuns_[j];
        const size_t row = static_cast<size_t>(j) * w;
        for (int32_t k = rowRuns_[j]; k < rowRuns_[j + 1]; ++k) {
            const DepthRun& run = runs_[k];
            while (above < aboveEnd && runs_[above].last < run.first) {
                ++above;
            }
            for (int32_t q = above; q < aboveEnd && runs_[q].first <= run.last; ++q) {
                const int from = std::max(run.first, runs_[q].first);
                const int to = std::min(run.last, runs_[q].last);
                for (int i = from; i <= to; ++i) {
                    const int d = depth[row + i];
                    if (std::abs(depth[row - w + i] - d) < ContinuityMargin(d)) {
                        Union(parent_, q, k);
                        break;
                    }
                }
            }
        }
    }
    // A parent never comes after its child (the smaller index stays root), so one pass in
    // order takes every run straight to its root, and roots are numbered as they come.
    regionCount_ = 0;
    for (size_t k = 0; k < runs_.size(); ++k) {
        const int32_t root = parent_[parent_[k]];
        parent_[k] = root;
        runs_[k].region = root == static_cast<int32_t>(k) ? regionCount_++ : runs_[root].region;
    }
}

}  // namespace tracker
