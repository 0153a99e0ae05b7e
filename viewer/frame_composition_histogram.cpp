#include "viewer/frame_composition_histogram.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cpu/features.h"
#include "viewer/frame_composition_histogram_kernels.h"

namespace histogram {

LaneCounts& ThreadLaneCounts() {
    thread_local const std::unique_ptr<LaneCounts> t_pCounts = std::make_unique<LaneCounts>();
    return *t_pCounts;
}

namespace {

inline void DrainSlot(uint16_t* pLanes, uint32_t& nCount) {
    for (int j = 0; j < LANES; ++j) {
        nCount += pLanes[j];
        pLanes[j] = 0;
    }
}

}  // namespace

void DrainLanes(LaneCounts& lanes, SlotRange range, uint32_t* pCounts) {
    for (unsigned nSlot = range.nLow; nSlot <= range.nHigh; ++nSlot) {
        DrainSlot(lanes.an + nSlot * LANES, pCounts[nSlot]);
    }
}

namespace {

// The totals of every slot, zero between frames as the lanes are: each frame clears only the
// slots it counted into.
struct SlotCounts {
    alignas(64) uint32_t an[SLOTS] = {};
};

SlotCounts& ThreadSlotCounts() {
    thread_local const std::unique_ptr<SlotCounts> t_pCounts = std::make_unique<SlotCounts>();
    return *t_pCounts;
}

// The nearness of one running count, as the entries hold it.
inline float Nearness(double dSum, double dCounted) {
    // In 0 to 256, where the conversion to int truncates toward zero.
    return static_cast<float>(static_cast<int>(256.0 * (1.0 - dSum / dCounted)));
}

// The first slot from `nSlot` on, upwards or downwards by `kStep`, whose count is not 0; there
// must be one.
template <int kStep>
int NextCounted(const uint32_t* pCounts, int nSlot) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Sse2)) {
            nSlot = NextCountedSse2(pCounts, nSlot, kStep);
        }
    }
    while (pCounts[nSlot] == 0) {
        nSlot += kStep;
    }
    return nSlot;
}

}  // namespace

void PixelCounter::Count(const uint16_t* pDepth, size_t nPixels) {
    for (size_t nChunk = 0; nChunk < nPixels; nChunk += CHUNK_PIXELS) {
        const size_t nEnd = std::min(nPixels, nChunk + CHUNK_PIXELS);
        SlotRange range;
        size_t i = CountBlocks(pDepth, nChunk, nEnd, range);
        for (; i < nEnd; ++i) {
            const unsigned nSlot = Slot(pDepth[i]);
            ++lanes_.an[nSlot * LANES + nLaneHalf_ + i % BLOCK];
            range.Add(nSlot);
        }
        bool bDrained = false;
        if constexpr (SALTIRO_CPU_X86_BODIES) {
            if (bSse2_) {
                DrainLanesSse2(lanes_, range, pCounts_);
                bDrained = true;
            }
        }
        if (!bDrained) {
            DrainLanes(lanes_, range, pCounts_);
        }
        touched_.Add(range);
    }
    pCounts_[nRunSlot_] += nRunCount_;
    nRunCount_ = 0;
}

void PixelCounter::CountRun(unsigned nSlot) {
    if (nSlot != nRunSlot_) {
        pCounts_[nRunSlot_] += nRunCount_;
        nRunSlot_ = nSlot;
        nRunCount_ = 0;
        touched_.Add(nSlot);
    }
    nRunCount_ += BLOCK;
}

// The whole blocks of [i, nEnd), i a multiple of eight; returns where they end.
size_t PixelCounter::CountBlocks(const uint16_t* pDepth, size_t i, size_t nEnd, SlotRange& range) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (bSse2_) {
            return CountBlocksSse2(pDepth, i, nEnd, range);
        }
    }
    uint16_t* const pLanes = lanes_.an;
    for (; i + BLOCK <= nEnd; i += BLOCK) {
        uint64_t nFirstHalf;
        uint64_t nSecondHalf;
        std::memcpy(&nFirstHalf, pDepth + i, 8);
        std::memcpy(&nSecondHalf, pDepth + i + 4, 8);
        if (nFirstHalf == nSecondHalf && nFirstHalf == pDepth[i] * 0x0001000100010001ull) {
            CountRun(Slot(pDepth[i]));
            continue;
        }
        for (int j = 0; j < BLOCK; ++j) {
            const unsigned nSlot = Slot(pDepth[i + j]);
            ++pLanes[nSlot * LANES + nLaneHalf_ + j];
            range.Add(nSlot);
        }
        nLaneHalf_ ^= BLOCK;
    }
    return i;
}

void FillFloats(float* p, size_t n, float f) {
    for (size_t i = 0; i < n; ++i) {
        p[i] = f;
    }
}

void FillNearness(const uint32_t* pCounts, int nFirst, int nLast, double dCounted, float fSum,
                  float* pHistogram) {
    float fNearness = Nearness(fSum, dCounted);
    for (int d = nFirst; d <= nLast; ++d) {
        const uint32_t nCount = pCounts[d];
        if (nCount != 0) {
            fSum += static_cast<float>(nCount);
            fNearness = Nearness(fSum, dCounted);
        }
        pHistogram[d] = fNearness;
    }
}

namespace {

void Fill(float* p, size_t n, float f) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            FillFloatsAvx2(p, n, f);
            return;
        }
        if (cpu::Uses(cpu::Tier::Sse2)) {
            FillFloatsSse2(p, n, f);
            return;
        }
    }
    FillFloats(p, n, f);
}

// Below this many counted pixels every running count is a whole number that single precision
// holds.
constexpr size_t EXACT_SUMS = size_t{1} << 24;

}  // namespace
}  // namespace histogram

DepthRange BuildDepthHistogram(const uint16_t* pDepth, size_t nPixels, float* pHistogram) {
    using namespace histogram;
    // The bodies the processor and the cap allow, for this frame.
    const bool bSse2 = cpu::Uses(cpu::Tier::Sse2);
    const bool bAvx2 = cpu::Uses(cpu::Tier::Avx2);
    // The totals are what adding 1.0 per pixel to a float entry gives, up to 2^24 per depth.
    uint32_t* const pCounts = ThreadSlotCounts().an;
    PixelCounter counter(pCounts, bSse2, bAvx2);
    counter.Count(pDepth, nPixels);
    const SlotRange touched = counter.Touched();
    const size_t nCounted = nPixels - pCounts[0] - pCounts[BEYOND];

    pHistogram[0] = 0.0f;
    DepthRange range;
    range.bBeyond = pCounts[BEYOND] != 0;
    if (nCounted == 0) {
        Fill(pHistogram + 1, DEPTH_HISTOGRAM_SIZE - 1, 0.0f);
    } else {
        // Some depth of 1 to 7999 is counted, and only slots inside the touched ones are, so
        // the searches start there and stop inside those entries.
        range.nFirst = NextCounted<1>(pCounts, static_cast<int>(std::max(touched.nLow, 1u)));
        range.nLast =
            NextCounted<-1>(pCounts, static_cast<int>(std::min(touched.nHigh, BEYOND - 1)));
        // The nearness is 256 before the first depth and that of the last one from it on.
        Fill(pHistogram + 1, static_cast<size_t>(range.nFirst - 1), 256.0f);
        const double dCounted = static_cast<double>(nCounted);
        bool bNearnessDone = false;
        if constexpr (SALTIRO_CPU_X86_BODIES) {
            if (bAvx2 && nCounted < EXACT_SUMS) {
                FillNearnessAvx2(pCounts, range.nFirst, range.nLast, dCounted, pHistogram);
                bNearnessDone = true;
            }
        }
        if (!bNearnessDone) {
            FillNearness(pCounts, range.nFirst, range.nLast, dCounted, 0.0f, pHistogram);
        }
        Fill(pHistogram + range.nLast + 1,
             static_cast<size_t>(DEPTH_HISTOGRAM_SIZE - 1 - range.nLast), pHistogram[range.nLast]);
    }
    // The slots without an entry are cleared whether touched or not: the run count starts
    // on the first one.
    pCounts[0] = 0;
    pCounts[BEYOND] = 0;
    if (touched.nLow <= touched.nHigh) {
        std::memset(pCounts + touched.nLow, 0,
                    (touched.nHigh - touched.nLow + 1) * sizeof(uint32_t));
    }
    return range;
}
