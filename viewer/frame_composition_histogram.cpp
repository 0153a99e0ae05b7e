#include "viewer/frame_composition_histogram.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define SALTIRO_HISTOGRAM_SSE2 1
#if defined(__GNUC__)
#include <immintrin.h>
#define SALTIRO_HISTOGRAM_AVX2 1
#define SALTIRO_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace {

// Every depth beyond the entries shares the last slot.
constexpr unsigned BEYOND = DEPTH_HISTOGRAM_SIZE;
constexpr unsigned SLOTS = DEPTH_HISTOGRAM_SIZE + 1;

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
constexpr int LANES = 16;
constexpr size_t CHUNK_PIXELS = LANES * size_t{UINT16_MAX - 1};
struct LaneCounts {
    alignas(64) uint16_t an[SLOTS * LANES] = {};
};

LaneCounts& ThreadLaneCounts() {
    thread_local const std::unique_ptr<LaneCounts> t_pCounts = std::make_unique<LaneCounts>();
    return *t_pCounts;
}

// The totals of every slot, zero between frames as the lanes are: each frame clears only the
// slots it counted into.
struct SlotCounts {
    alignas(64) uint32_t an[SLOTS] = {};
};

SlotCounts& ThreadSlotCounts() {
    thread_local const std::unique_ptr<SlotCounts> t_pCounts = std::make_unique<SlotCounts>();
    return *t_pCounts;
}

#ifdef SALTIRO_HISTOGRAM_AVX2
bool HasAvx2() {
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    return bAvx2 && g_bCompositionVectors;
}
#endif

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

inline void DrainSlot(uint16_t* pLanes, uint32_t& nCount) {
    for (int j = 0; j < LANES; ++j) {
        nCount += pLanes[j];
        pLanes[j] = 0;
    }
}

// Adds the lanes of the slots in `range` to `pCounts` and clears them.
void DrainLanes(LaneCounts& lanes, SlotRange range, uint32_t* pCounts) {
    for (unsigned nSlot = range.nLow; nSlot <= range.nHigh; ++nSlot) {
        uint16_t* const pLanes = lanes.an + nSlot * LANES;
#ifdef SALTIRO_HISTOGRAM_SSE2
        if (!g_bCompositionVectors) {
            DrainSlot(pLanes, pCounts[nSlot]);
            continue;
        }
        const __m128i zero = _mm_setzero_si128();
        // Most slots of a range hold depths the frame does not: four of them at a time.
        if (nSlot + 3 <= range.nHigh) {
            const auto* pFour = reinterpret_cast<const __m128i*>(pLanes);
            const __m128i any = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_load_si128(pFour), _mm_load_si128(pFour + 1)),
                             _mm_or_si128(_mm_load_si128(pFour + 2), _mm_load_si128(pFour + 3))),
                _mm_or_si128(_mm_or_si128(_mm_load_si128(pFour + 4), _mm_load_si128(pFour + 5)),
                             _mm_or_si128(_mm_load_si128(pFour + 6), _mm_load_si128(pFour + 7))));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) {
                nSlot += 3;
                continue;
            }
        }
        const __m128i counts = _mm_load_si128(reinterpret_cast<const __m128i*>(pLanes));
        const __m128i moreCounts = _mm_load_si128(reinterpret_cast<const __m128i*>(pLanes + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(counts, moreCounts), zero)) == 0xFFFF) {
            continue;
        }
        __m128i sum = _mm_add_epi32(
            _mm_add_epi32(_mm_unpacklo_epi16(counts, zero), _mm_unpackhi_epi16(counts, zero)),
            _mm_add_epi32(_mm_unpacklo_epi16(moreCounts, zero),
                          _mm_unpackhi_epi16(moreCounts, zero)));
        sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
        sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
        pCounts[nSlot] += static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
        _mm_store_si128(reinterpret_cast<__m128i*>(pLanes), zero);
        _mm_store_si128(reinterpret_cast<__m128i*>(pLanes + 8), zero);
#else
        DrainSlot(pLanes, pCounts[nSlot]);
#endif
    }
}

#ifdef SALTIRO_HISTOGRAM_AVX2
// How many of the `nPixels` depths at `pDepth`, 32 at a time, are one after the other the depth
// in every lane of `run`: a wall's or a floor row's run, once its first blocks are known.
SALTIRO_AVX2 size_t RunLengthAvx2(const uint16_t* pDepth, size_t nPixels, __m128i run) {
    const __m256i depth = _mm256_broadcastsi128_si256(run);
    size_t i = 0;
    for (; i + 32 <= nPixels; i += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDepth + i));
        const __m256i second =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDepth + i + 16));
        const __m256i same =
            _mm256_and_si256(_mm256_cmpeq_epi16(first, depth), _mm256_cmpeq_epi16(second, depth));
        if (_mm256_movemask_epi8(same) != -1) {
            break;
        }
    }
    return i;
}
#endif

// Counts the pixels of each depth into `pCounts`: blocks of eight pixels of one depth (a wall, a
// floor row) go into a running count in a register, added to the totals when the depth
// changes; the other pixels go into the lanes.
class PixelCounter {
public:
    explicit PixelCounter(uint32_t* pCounts) : pCounts_(pCounts) {}

    void Count(const uint16_t* pDepth, size_t nPixels) {
        for (size_t nChunk = 0; nChunk < nPixels; nChunk += CHUNK_PIXELS) {
            const size_t nEnd = std::min(nPixels, nChunk + CHUNK_PIXELS);
            SlotRange range;
            size_t i = CountBlocks(pDepth, nChunk, nEnd, range);
            for (; i < nEnd; ++i) {
                const unsigned nSlot = Slot(pDepth[i]);
                ++lanes_.an[nSlot * LANES + nLaneHalf_ + i % BLOCK];
                range.Add(nSlot);
            }
            DrainLanes(lanes_, range, pCounts_);
            touched_.Add(range);
        }
        pCounts_[nRunSlot_] += nRunCount_;
        nRunCount_ = 0;
    }

    // The lowest and highest slot counted into: every other slot's total is still 0, but for
    // slot 0, where the run count starts.
    SlotRange Touched() const { return touched_; }

private:
    static constexpr int BLOCK = 8;
    static constexpr size_t STRETCH_PIXELS = 64 * BLOCK;

    void CountRun(unsigned nSlot) {
        if (nSlot != nRunSlot_) {
            pCounts_[nRunSlot_] += nRunCount_;
            nRunSlot_ = nSlot;
            nRunCount_ = 0;
            touched_.Add(nSlot);
        }
        nRunCount_ += BLOCK;
    }

    // The whole blocks of [i, nEnd), i a multiple of eight; returns where they end.
    size_t CountBlocks(const uint16_t* pDepth, size_t i, size_t nEnd, SlotRange& range) {
#ifdef SALTIRO_HISTOGRAM_SSE2
        if (g_bCompositionVectors) {
            return CountBlocksSse2(pDepth, i, nEnd, range);
        }
#endif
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

#ifdef SALTIRO_HISTOGRAM_SSE2
    size_t CountBlocksSse2(const uint16_t* pDepth, size_t i, size_t nEnd, SlotRange& range) {
        uint16_t* const pLanes = lanes_.an;
        // Unsigned minimum and maximum from the signed ones, with the top bit flipped.
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i beyond = _mm_set1_epi16(static_cast<short>(BEYOND ^ 0x8000));
        __m128i low = _mm_set1_epi16(0x7FFF);
        __m128i high = flip;
        const __m128i firstLanes = _mm_setr_epi32(0, 2, 4, 6);
        const __m128i lastLanes = _mm_setr_epi32(8, 10, 12, 14);
        const auto CountMixed = [&](__m128i depths) __attribute__((always_inline)) {
            const __m128i slots = _mm_min_epi16(_mm_xor_si128(depths, flip), beyond);
            low = _mm_min_epi16(low, slots);
            high = _mm_max_epi16(high, slots);
            // Byte offsets of the eight counts: slot * 32 + 2 * lane, two to each 64 bits.
            static_assert(LANES * sizeof(uint16_t) == 32);
            const __m128i index = _mm_xor_si128(slots, flip);
            const __m128i zero = _mm_setzero_si128();
            const __m128i firstFour =
                _mm_add_epi32(_mm_slli_epi32(_mm_unpacklo_epi16(index, zero), 5), firstLanes);
            const __m128i lastFour =
                _mm_add_epi32(_mm_slli_epi32(_mm_unpackhi_epi16(index, zero), 5), lastLanes);
            const auto n01 = static_cast<uint64_t>(_mm_cvtsi128_si64(firstFour));
            const auto n23 =
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(firstFour, firstFour)));
            const auto n45 = static_cast<uint64_t>(_mm_cvtsi128_si64(lastFour));
            const auto n67 =
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lastFour, lastFour)));
            char* const p = reinterpret_cast<char*>(pLanes + nLaneHalf_);
            const auto Increment = [p](uint64_t nOffset) __attribute__((always_inline)) {
                ++*reinterpret_cast<uint16_t*>(p + nOffset);
            };
            Increment(n01 & 0xFFFFFFFF);
            Increment(n01 >> 32);
            Increment(n23 & 0xFFFFFFFF);
            Increment(n23 >> 32);
            Increment(n45 & 0xFFFFFFFF);
            Increment(n45 >> 32);
            Increment(n67 & 0xFFFFFFFF);
            Increment(n67 >> 32);
            nLaneHalf_ ^= BLOCK;
        };
        const auto IsEven = [](__m128i depths) __attribute__((always_inline)) {
            const __m128i first = _mm_shufflelo_epi16(depths, 0);
            return _mm_movemask_epi8(_mm_cmpeq_epi16(depths, _mm_unpacklo_epi64(first, first))) ==
                   0xFFFF;
        };
        // The test for a block of one depth pays where most blocks pass it; where few do (a
        // camera's depth, which changes from pixel to pixel) its mispredicted branches cost
        // more than it saves, so each stretch of blocks takes the way that suited the one before.
        bool bRuns = true;
#ifdef SALTIRO_HISTOGRAM_AVX2
        const bool bAvx2 = HasAvx2();
#endif
        while (i + BLOCK <= nEnd) {
            const size_t nStretchEnd = std::min(nEnd, i + STRETCH_PIXELS);
            unsigned nEven = 0;
            unsigned nBlocks = 0;
            if (bRuns) {
                // Two blocks of the depth of the run at once. The run's slot and count stay in
                // registers here: the stores into the counts could otherwise be taken to change
                // them.
                unsigned nRunSlot = nRunSlot_;
                uint32_t nRunCount = nRunCount_;
                __m128i run = _mm_set1_epi16(static_cast<short>(nRunSlot));
                while (i + BLOCK <= nStretchEnd) {
                    const __m128i depths =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i));
                    if (i + 2 * BLOCK <= nStretchEnd) {
                        const __m128i more =
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i + BLOCK));
                        const __m128i same =
                            _mm_and_si128(_mm_cmpeq_epi16(depths, run), _mm_cmpeq_epi16(more, run));
                        if (_mm_movemask_epi8(same) == 0xFFFF) {
                            size_t nPixels = 2 * BLOCK;
#ifdef SALTIRO_HISTOGRAM_AVX2
                            if (bAvx2) {
                                nPixels += RunLengthAvx2(pDepth + i + nPixels,
                                                         nStretchEnd - i - nPixels, run);
                            }
#endif
                            nRunCount += static_cast<uint32_t>(nPixels);
                            nEven += static_cast<unsigned>(nPixels / BLOCK);
                            nBlocks += static_cast<unsigned>(nPixels / BLOCK);
                            i += nPixels;
                            continue;
                        }
                    }
                    if (IsEven(depths)) {
                        const unsigned nSlot = Slot(pDepth[i]);
                        if (nSlot != nRunSlot) {
                            pCounts_[nRunSlot] += nRunCount;
                            nRunSlot = nSlot;
                            nRunCount = 0;
                            touched_.Add(nSlot);
                        }
                        run = _mm_shufflelo_epi16(depths, 0);
                        run = _mm_unpacklo_epi64(run, run);
                        nRunCount += BLOCK;
                        ++nEven;
                    } else {
                        CountMixed(depths);
                    }
                    ++nBlocks;
                    i += BLOCK;
                }
                nRunSlot_ = nRunSlot;
                nRunCount_ = nRunCount;
            } else {
                // Four blocks at a time, the first of them standing for all four in the count.
                for (; i + 4 * BLOCK <= nStretchEnd; i += 4 * BLOCK, nBlocks += 4) {
                    const __m128i depths =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i));
                    nEven += 4 * IsEven(depths);
                    CountMixed(depths);
                    for (size_t j = BLOCK; j < 4 * BLOCK; j += BLOCK) {
                        CountMixed(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i + j)));
                    }
                }
                for (; i + BLOCK <= nStretchEnd; i += BLOCK, ++nBlocks) {
                    CountMixed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i)));
                }
            }
            bRuns = 2 * nEven >= nBlocks;
        }
        low = _mm_min_epi16(low, _mm_srli_si128(low, 8));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 8));
        low = _mm_min_epi16(low, _mm_srli_si128(low, 4));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 4));
        low = _mm_min_epi16(low, _mm_srli_si128(low, 2));
        high = _mm_max_epi16(high, _mm_srli_si128(high, 2));
        const unsigned nLow = static_cast<unsigned>(_mm_cvtsi128_si32(low) ^ 0x8000) & 0xFFFF;
        const unsigned nHigh = static_cast<unsigned>(_mm_cvtsi128_si32(high) ^ 0x8000) & 0xFFFF;
        if (nLow <= nHigh) {
            range.Add(nLow);
            range.Add(nHigh);
        }
        return i;
    }
#endif

    LaneCounts& lanes_ = ThreadLaneCounts();
    uint32_t* pCounts_;
    SlotRange touched_;
    unsigned nLaneHalf_ = 0;  // lanes 0 to 7 or 8 to 15, every other block counted
    unsigned nRunSlot_ = 0;
    uint32_t nRunCount_ = 0;
};

// Sets `n` floats at `p` to `f`, four at a time where the CPU has the vectors.
void FillFloats(float* p, size_t n, float f) {
    size_t i = 0;
#ifdef SALTIRO_HISTOGRAM_SSE2
    const __m128 value = _mm_set1_ps(f);
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(p + i, value);
    }
#endif
    for (; i < n; ++i) {
        p[i] = f;
    }
}

// The first slot from `nSlot` on, upwards or downwards by `kStep`, whose count is not 0; there
// must be one.
template <int kStep>
int NextCounted(const uint32_t* pCounts, int nSlot) {
#ifdef SALTIRO_HISTOGRAM_SSE2
    // Four counts at a time, [nSlot, nSlot + 3] upwards or [nSlot - 3, nSlot] downwards, while
    // all four are 0 and the next four lie inside the table.
    const int nFirstOfFour = kStep > 0 ? 0 : -3;
    while (nSlot + nFirstOfFour >= 0 && nSlot + nFirstOfFour + 3 < static_cast<int>(SLOTS)) {
        const __m128i counts =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCounts + nSlot + nFirstOfFour));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(counts, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        nSlot += 4 * kStep;
    }
#endif
    while (pCounts[nSlot] == 0) {
        nSlot += kStep;
    }
    return nSlot;
}

// The nearness of one running count, as the entries hold it.
inline float Nearness(double dSum, double dCounted) {
    // In 0 to 256, where the conversion to int truncates toward zero.
    return static_cast<float>(static_cast<int>(256.0 * (1.0 - dSum / dCounted)));
}

// The entries nFirst to nLast, the first of them counted, the running count kept in single
// precision: a depth that does not occur leaves the sum, and so the nearness, as it was.
void FillNearness(const uint32_t* pCounts, int nFirst, int nLast, double dCounted,
                  float* pHistogram) {
    float fSum = 0.0f;
    float fNearness = 256.0f;
    for (int d = nFirst; d <= nLast; ++d) {
        const uint32_t nCount = pCounts[d];
        if (nCount != 0) {
            fSum += static_cast<float>(nCount);
            fNearness = Nearness(fSum, dCounted);
        }
        pHistogram[d] = fNearness;
    }
}

#ifdef SALTIRO_HISTOGRAM_AVX2
// FillNearness four entries at a time, without its branches, for frames of fewer than 2^24
// counted pixels: there every running count is a whole number that single precision holds
// exactly, so the sum of whole counts is the float sum, and a depth that does not occur gives
// the nearness of the one before since the sum is the same.
SALTIRO_AVX2 void FillNearnessAvx2(const uint32_t* pCounts, int nFirst, int nLast, double dCounted,
                                   float* pHistogram) {
    const __m256d counted = _mm256_set1_pd(dCounted);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d full = _mm256_set1_pd(256.0);
    __m128i sum = _mm_setzero_si128();  // the running count before d, in every lane
    int d = nFirst;
    for (; d + 4 <= nLast + 1; d += 4) {
        __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCounts + d));
        sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 4));
        sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
        sums = _mm_add_epi32(sums, sum);
        sum = _mm_shuffle_epi32(sums, 0xFF);
        const __m256d share = _mm256_div_pd(_mm256_cvtepi32_pd(sums), counted);
        const __m256d nearness = _mm256_mul_pd(full, _mm256_sub_pd(one, share));
        _mm_storeu_ps(pHistogram + d, _mm_cvtepi32_ps(_mm256_cvttpd_epi32(nearness)));
    }
    auto nSum = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
    for (; d <= nLast; ++d) {
        nSum += pCounts[d];
        pHistogram[d] = Nearness(nSum, dCounted);
    }
}

SALTIRO_AVX2 void FillFloatsAvx2(float* p, size_t n, float f) {
    const __m256 value = _mm256_set1_ps(f);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_ps(p + i, value);
    }
    for (; i < n; ++i) {
        p[i] = f;
    }
}
#endif

void Fill(float* p, size_t n, float f) {
#ifdef SALTIRO_HISTOGRAM_AVX2
    if (HasAvx2()) {
        FillFloatsAvx2(p, n, f);
        return;
    }
#endif
    FillFloats(p, n, f);
}

// Below this many counted pixels every running count is a whole number that single precision
// holds.
constexpr size_t EXACT_SUMS = size_t{1} << 24;

}  // namespace

DepthRange BuildDepthHistogram(const uint16_t* pDepth, size_t nPixels, float* pHistogram) {
    // The totals are what adding 1.0 per pixel to a float entry gives, up to 2^24 per depth.
    uint32_t* const pCounts = ThreadSlotCounts().an;
    PixelCounter counter(pCounts);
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
#ifdef SALTIRO_HISTOGRAM_AVX2
        if (HasAvx2() && nCounted < EXACT_SUMS) {
            FillNearnessAvx2(pCounts, range.nFirst, range.nLast, dCounted, pHistogram);
        } else {
            FillNearness(pCounts, range.nFirst, range.nLast, dCounted, pHistogram);
        }
#else
        FillNearness(pCounts, range.nFirst, range.nLast, dCounted, pHistogram);
#endif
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
