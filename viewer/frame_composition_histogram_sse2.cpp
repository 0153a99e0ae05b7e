// The depth histogram's SSE2 bodies (x86-64's baseline, so built with the tree's own flags).

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "viewer/frame_composition_histogram_kernels.h"

namespace histogram {

void DrainLanesSse2(LaneCounts& lanes, SlotRange range, uint32_t* pCounts) {
    for (unsigned nSlot = range.nLow; nSlot <= range.nHigh; ++nSlot) {
        uint16_t* const pLanes = lanes.an + nSlot * LANES;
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
    }
}

size_t PixelCounter::CountBlocksSse2(const uint16_t* pDepth, size_t i, size_t nEnd,
                                     SlotRange& range) {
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
    // A local, so that the stores into the counts are not taken to change it.
    const bool bAvx2 = bAvx2_;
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
                        if (bAvx2) {
                            nPixels +=
                                RunLengthAvx2(pDepth + i + nPixels, nStretchEnd - i - nPixels,
                                              static_cast<uint16_t>(_mm_cvtsi128_si32(run)));
                        }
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
                    CountMixed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + i + j)));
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

int NextCountedSse2(const uint32_t* pCounts, int nSlot, int nStep) {
    // Four counts at a time, [nSlot, nSlot + 3] upwards or [nSlot - 3, nSlot] downwards, while
    // all four are 0 and the next four lie inside the table.
    const int nFirstOfFour = nStep > 0 ? 0 : -3;
    while (nSlot + nFirstOfFour >= 0 && nSlot + nFirstOfFour + 3 < static_cast<int>(SLOTS)) {
        const __m128i counts =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCounts + nSlot + nFirstOfFour));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(counts, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        nSlot += 4 * nStep;
    }
    return nSlot;
}

void FillFloatsSse2(float* p, size_t n, float f) {
    const __m128 value = _mm_set1_ps(f);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(p + i, value);
    }
    FillFloats(p + i, n - i, f);
}

}  // namespace histogram
