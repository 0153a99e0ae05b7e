#pragma once
// One axis of a nearest-neighbour copy, clipped to both pictures; for the layer's own sources.
//
// Destination offset k (0 <= k < dstLength) takes source index
// srcStart + k * srcLength / dstLength, in integer division: a stretch repeats source rows or
// columns, a shrink drops them, and no two are ever blended. The mapping only grows with k, so
// the offsets whose destination and source both lie inside their pictures form one range.

#include <algorithm>
#include <cstdint>

namespace platform::gdi {

struct NearestSpan {
    int64_t first = 0;  // first usable offset k
    int64_t end = 0;    // one past the last
    bool Empty() const { return first >= end; }
};

inline int64_t NearestSource(int64_t k, int64_t srcStart, int64_t srcLength, int64_t dstLength) {
    // One to one, without the division, which costs more than copying a row of pixels.
    if (srcLength == dstLength) {
        return srcStart + k;
    }
    return srcStart + k * srcLength / dstLength;
}

// The smallest k >= 0 whose source index reaches `target`, or dstLength when none does.
inline int64_t FirstOffsetReaching(int64_t target, int64_t srcStart, int64_t srcLength,
                                   int64_t dstLength) {
    const int64_t steps = target - srcStart;
    if (steps <= 0) {
        return 0;
    }
    if (steps >= srcLength) {
        return dstLength;
    }
    return (steps * dstLength + srcLength - 1) / srcLength;
}

// Offsets k whose destination dstStart + k lies in [0, dstLimit) and whose source lies in
// [0, srcLimit). Lengths must be positive.
inline NearestSpan ClipNearestSpan(int64_t dstStart, int64_t dstLength, int64_t dstLimit,
                                   int64_t srcStart, int64_t srcLength, int64_t srcLimit) {
    NearestSpan span;
    span.first =
        std::max({int64_t{0}, -dstStart, FirstOffsetReaching(0, srcStart, srcLength, dstLength)});
    span.end = std::min({dstLength, dstLimit - dstStart,
                         FirstOffsetReaching(srcLimit, srcStart, srcLength, dstLength)});
    return span;
}

}  // namespace platform::gdi
