#include "tracker/depth_regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cpu/features.h"
#include "tracker/depth_regions_kernels.h"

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

// Neighbours i and i + 1 of a row lie on one surface.
inline bool Continuous(const uint16_t* depth, int i) {
    return std::abs(depth[i + 1] - depth[i]) < ContinuityMargin(depth[i]);
}

}  // namespace

namespace region_kernels {

void RowBits(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
             uint64_t& joined) {
    in = joined = 0;
    for (int i = from; i < to; ++i) {
        if (!mask[i]) {
            // The mask is mostly empty: whole words of it are skipped.
            uint64_t word;
            if (i + 8 <= to && (std::memcpy(&word, mask + i, sizeof word), word == 0)) {
                i += 7;
            }
            continue;
        }
        in |= uint64_t{1} << (i - from);
        if (i + 1 < w && mask[i + 1] && Continuous(depth, i)) {
            joined |= uint64_t{1} << (i - from);
        }
    }
}

}  // namespace region_kernels

namespace {

// The body of the row bits that the processor and the cap allow.
auto* ChooseRowBits() {
    auto* rowBits = region_kernels::RowBits;
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            rowBits = region_kernels::RowBitsAvx2;
        }
    }
    return rowBits;
}

}  // namespace

void DepthRegions::Find(const uint16_t* depth, const uint8_t* mask, int w, int h, bool dropSpecks) {
    // A lone pixel of row j at column i: joined neither above nor below (along its row it is
    // joined to nothing, being a run of one).
    auto speck = [&](int j, int i) {
        const size_t p = static_cast<size_t>(j) * w + i;
        const int d = depth[p];
        // Across rows the lower pixel's margin counts, as the joins below use it.
        if (j > 0 && mask[p - w] && std::abs(depth[p - w] - d) < ContinuityMargin(d)) {
            return false;
        }
        return !(j + 1 < h && mask[p + w] &&
                 std::abs(depth[p + w] - d) < ContinuityMargin(depth[p + w]));
    };
    runs_.clear();
    rowRuns_.assign(static_cast<size_t>(h) + 1, 0);
    const auto rowBits = ChooseRowBits();
    // A row's runs from the bits of 64 pixels at a time: a run starts at a mask pixel not
    // joined to its left neighbour, and ends at one not joined to its right neighbour.
    for (int j = 0; j < h; ++j) {
        rowRuns_[j] = static_cast<int32_t>(runs_.size());
        const size_t row = static_cast<size_t>(j) * w;
        const uint16_t* d = depth + row;
        const uint8_t* m = mask + row;
        bool open = false;        // a run goes on from the last 64 pixels
        uint64_t joinedLeft = 0;  // the last pixel before these 64 is joined to the first
        int first = 0;
        for (int from = 0; from < w; from += 64) {
            const int to = std::min(w, from + 64);
            uint64_t in, joined;
            rowBits(d, m, w, from, to, in, joined);
            uint64_t starts = in & ~((joined << 1) | joinedLeft);
            uint64_t ends = in & ~joined;
            joinedLeft = joined >> 63;
            while (true) {
                if (!open) {
                    if (starts == 0) {
                        break;
                    }
                    first = from + __builtin_ctzll(starts);
                    starts &= starts - 1;
                    open = true;
                }
                if (ends == 0) {
                    break;  // the run goes on into the next 64 pixels
                }
                const int last = from + __builtin_ctzll(ends);
                ends &= ends - 1;
                open = false;
                if (dropSpecks && first == last && speck(j, first)) {
                    continue;
                }
                const int32_t index = static_cast<int32_t>(runs_.size());
                runs_.push_back(DepthRun{j, first, last, index});
            }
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
