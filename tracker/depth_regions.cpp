#include "tracker/depth_regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Bits of the row's pixels [from, to), at most 64, bit k for pixel from + k: in `in`, the
// mask's; in `joined`, those in the mask whose right neighbour is in it too and continuous.
void RowBitsPlain(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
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

#if defined(__x86_64__)
// The same for 32 pixels [i, i + 32), their right neighbours all in the row (i + 32 < w).
// The margin in the same single-precision steps as ContinuityMargin, so the same bits.
__attribute__((target("avx2"))) void RowBits32Avx2(const uint16_t* depth, const uint8_t* mask,
                                                   int i, uint32_t& in, uint32_t& joined) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i + 1));
    in = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, zero)));
    const uint32_t bothIn =
        in & ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(next, zero)));
    if (bothIn == 0) {
        joined = 0;
        return;
    }
    const __m256 scale = _mm256_set1_ps(4.0e-6f);
    const __m256i base = _mm256_set1_epi32(50);
    uint32_t continuous = 0;
    for (int k = 0; k < 4; ++k) {
        const __m256i d = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i + 8 * k)));
        const __m256i right = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i + 8 * k + 1)));
        const __m256 z = _mm256_cvtepi32_ps(d);
        const __m256i margin =
            _mm256_add_epi32(base, _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(scale, z), z)));
        const __m256i jump = _mm256_abs_epi32(_mm256_sub_epi32(right, d));
        const uint32_t bits = static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(margin, jump))));
        continuous |= bits << (8 * k);
    }
    joined = bothIn & continuous;
}

__attribute__((target("avx2"))) void RowBitsAvx2(const uint16_t* depth, const uint8_t* mask, int w,
                                                 int from, int to, uint64_t& in, uint64_t& joined) {
    in = joined = 0;
    int i = from;
    for (; i + 32 <= to && i + 32 < w; i += 32) {
        uint32_t chunkIn, chunkJoined;
        RowBits32Avx2(depth, mask, i, chunkIn, chunkJoined);
        in |= uint64_t{chunkIn} << (i - from);
        joined |= uint64_t{chunkJoined} << (i - from);
    }
    if (i < to) {
        uint64_t restIn, restJoined;
        if (to == w && w > 32) {
            // The row's last pixels: the 32 before the last one, shifted down to pixel i, and
            // the last one, which has no right neighbour.
            const int start = w - 33;
            uint32_t chunkIn, chunkJoined;
            RowBits32Avx2(depth, mask, start, chunkIn, chunkJoined);
            restIn = uint64_t{chunkIn} >> (i - start);
            restJoined = uint64_t{chunkJoined} >> (i - start);
            restIn |= uint64_t{mask[w - 1] != 0} << (w - 1 - i);
        } else {
            RowBitsPlain(depth, mask, w, i, to, restIn, restJoined);
        }
        in |= restIn << (i - from);
        joined |= restJoined << (i - from);
    }
}
#endif

void RowBits(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
             uint64_t& joined) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        RowBitsAvx2(depth, mask, w, from, to, in, joined);
        return;
    }
#endif
    RowBitsPlain(depth, mask, w, from, to, in, joined);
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
            RowBits(d, m, w, from, to, in, joined);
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
