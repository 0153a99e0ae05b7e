#pragma once
// The depth histogram of a frame: how near each depth is, as the share of the frame's pixels
// with a depth that lie farther away.

#include <cstddef>
#include <cstdint>

#include "viewer/frame_composition.h"

// A depth with a histogram entry, 1 to DEPTH_HISTOGRAM_SIZE - 1 (0 wraps around to the top).
inline bool HasHistogramEntry(unsigned nDepth) {
    return nDepth - 1u < static_cast<unsigned>(DEPTH_HISTOGRAM_SIZE - 1);
}

// The depths with a histogram entry that occur in the frame: first to last, or first > last
// when none does.
struct DepthRange {
    int nFirst = DEPTH_HISTOGRAM_SIZE;
    int nLast = 0;
    bool bBeyond = false;  // some pixel's depth is DEPTH_HISTOGRAM_SIZE or more
};

// Fills all DEPTH_HISTOGRAM_SIZE entries of `pHistogram` from the `nPixels` depths at `pDepth`:
// entry 0 is 0; entry d is the nearness 256 * (1 - pixels of depth 1 to d / pixels of depth 1
// to 7999), truncated to a whole number, the running count kept in single precision; with no
// such pixel every entry is 0.
DepthRange BuildDepthHistogram(const uint16_t* pDepth, size_t nPixels, float* pHistogram);
