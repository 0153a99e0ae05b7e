#pragma once
// The depth histogram's pieces as its bodies share them, inside the composition core: the
// portable bodies (frame_composition_histogram.cpp), the SSE2 ones
// (frame_composition_histogram_sse2.cpp) and the AVX2 ones (frame_composition_histogram_avx2.cpp,
// compiled with -mavx2). The vector files are built only on x86-64, where CMake sets
// SALTIRO_CPU_X86_BODIES to 1; BuildDepthHistogram chooses on each call through cpu::Uses.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "viewer/frame_composition.h"

namespace histogram {

// Every depth beyond the entries shares the last slot.
inline constexpr unsigned BEYOND = DEPTH_HISTOGRAM_SIZE;
inline constexpr unsigned SLOTS = DEPTH_HISTOGRAM_SIZE + 1;

inline unsigned Slot(unsigned nDepth) {
    return std::min(nDepth, BEYOND);
}

// Per-pixel counts, sixteen per slot: the eight pixels of a block go to eight of them, those of
// the next counted block to the other eight. Neighbours of one depth, and pixels of one depth a
// few apart (a camera's depth changes from pixel to pixel but keeps coming back to the same few
// values), so do not wait on each other's increment. The sixteen counts of a slot share 32
// bytes, so that the few slots a frame uses most stay in the first-level cache. 16-bit counts,
// added into 32-bit totals before they can overflow: each lane takes at most one pixel of every
// two blocks, and a chunk's last pixels. All zero between frames: each frame clears the slots it
// used, not the whole table.
inline constexpr int LANES = 16;
inline constexpr size_t CHUNK_PIXELS = LANES * size_t{UINT16_MAX - 1};
struct LaneCounts {
    alignas(64) uint16_t an[SLOTS * LANES] = {};
};

LaneCounts& ThreadLaneCounts();

// The lowest and highest slot a chunk's pixels fall in.
struct SlotRange {
    unsigned nLow = SLOTS;
    unsigned nHigh = 0;
    void Add(unsigned nSlot) {
        nLow = std::min(nLow, nSlot);
        nHigh = std::max(nHigh, nSlot);
    }
    void Add(SlotRange other) {
        nLow = std::min(nLow, other.nLow);
        nHigh = std::max(nHigh, other.nHigh);
    }
};

// Adds the lanes of the slots in `range` to `pCounts` and clears them; the SSE2 body skips
// empty slots four at a time.
void DrainLanes(LaneCounts& lanes, SlotRange range, uint32_t* pCounts);
void DrainLanesSse2(LaneCounts& lanes, SlotRange range, uint32_t* pCounts);

// Counts the pixels of each depth into `pCounts`: blocks of eight pixels of one depth (a wall, a
// floor row) go into a running count in a register, added to the totals when the depth
// changes; the other pixels go into the lanes.
class PixelCounter {
public:
    // The vector bodies as the caller allows them (cpu::Uses, asked once per frame).
    PixelCounter(uint32_t* pCounts, bool bSse2, bool bAvx2)
        : pCounts_(pCounts), bSse2_(bSse2), bAvx2_(bAvx2) {}

    void Count(const uint16_t* pDepth, size_t nPixels);

    // The lowest and highest slot counted into: every other slot's total is still 0, but for
    // slot 0, where the run count starts.
    SlotRange Touched() const { return touched_; }

private:
    static constexpr int BLOCK = 8;
    static constexpr size_t STRETCH_PIXELS = 64 * BLOCK;

    void CountRun(unsigned nSlot);
    // The whole blocks of [i, nEnd), i a multiple of eight; returns where they end.
    size_t CountBlocks(const uint16_t* pDepth, size_t i, size_t nEnd, SlotRange& range);
    // The same with SSE2 (and AVX2 for long runs, where bAvx2_).
    size_t CountBlocksSse2(const uint16_t* pDepth, size_t i, size_t nEnd, SlotRange& range);

    LaneCounts& lanes_ = ThreadLaneCounts();
    uint32_t* pCounts_;
    bool bSse2_;
    bool bAvx2_;
    SlotRange touched_;
    unsigned nLaneHalf_ = 0;  // lanes 0 to 7 or 8 to 15, every other block counted
    unsigned nRunSlot_ = 0;
    uint32_t nRunCount_ = 0;
};

// How many of the `nPixels` depths at `pDepth`, 32 at a time, are one after the other `nRun`.
size_t RunLengthAvx2(const uint16_t* pDepth, size_t nPixels, uint16_t nRun);

// Four counts at a time from `nSlot` on, upwards (nStep 1) or downwards (-1), while all four are
// 0 and the next four lie inside the table: the slot where the search is to go on.
int NextCountedSse2(const uint32_t* pCounts, int nSlot, int nStep);

// Sets `n` floats at `p` to `f`; the SSE2 body four at a time, the AVX2 one eight.
void FillFloats(float* p, size_t n, float f);
void FillFloatsSse2(float* p, size_t n, float f);
void FillFloatsAvx2(float* p, size_t n, float f);

// The entries nFirst to nLast, the first of them counted, the running count kept in single
// precision from `fSum` (the count before nFirst): a depth that does not occur leaves the sum,
// and so the nearness, as it was.
void FillNearness(const uint32_t* pCounts, int nFirst, int nLast, double dCounted, float fSum,
                  float* pHistogram);
// The same from a sum of 0, for frames of fewer than 2^24 counted pixels.
void FillNearnessAvx2(const uint32_t* pCounts, int nFirst, int nLast, double dCounted,
                      float* pHistogram);

}  // namespace histogram
