// The composition's AVX2 steps. Compiled with -mavx2: nothing here but the instances of the two
// entry points has external linkage, and no inline function of a shared header is used, so
// that the linker can never take an AVX2 copy of one for the portable code.

#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "viewer/frame_composition_kernels.h"

namespace composition {
namespace {

inline __m256i BothLanes(__m128i half) {
    return _mm256_broadcastsi128_si256(half);
}

// Four pixels into each 128-bit lane: of the 32 bytes at `p`, bytes 0 to 15 into the low one
// and 12 to 27 into the high one.
inline __m256i LoadFourPixelPairs(const uint8_t* p) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                       _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
}

// The first 12 bytes of each lane to the 24 bytes at `p`, in one store of 32 bytes: the last 8
// are the high lane's bytes 12 to 15 twice over.
inline void StoreFourPixelPairs(uint8_t* p, __m256i value) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(p),
        _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7)));
}

// As LoadFourPixelPairs, for the last eight pixels of a row: the 24 bytes that end at `pEnd`,
// read with the 8 before them, so that nothing after the row is read.
inline __m256i LoadLastFourPixelPairs(const uint8_t* pEnd) {
    return _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pEnd - 32)),
        _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7));
}

// As StoreFourPixelPairs, for the last eight pixels of a row: nothing past the 24 bytes at `p`
// is written. The low lane's store of 16 bytes is partly written over by the high lane's.
inline void StoreLastFourPixelPairs(uint8_t* p, __m256i value) {
    const __m128i high = _mm256_extracti128_si256(value, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(value));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
    const auto nLast = static_cast<uint32_t>(_mm_extract_epi32(high, 2));
    std::memcpy(p + 20, &nLast, 4);
}

// Whether the eight depths at `pDepth` are all the same.
__attribute__((always_inline)) inline bool IsEvenBlock(const uint16_t* pDepth) {
    const __m128i depths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth));
    const __m128i first = _mm_set1_epi16(static_cast<short>(pDepth[0]));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(depths, first)) == 0xFFFF;
}

// The slot word of the pixel at `pDepth`; without `kBeyond`, the frame has no depth beyond the
// histogram's, and so every depth is its own slot.
template <bool kBeyond>
inline uint32_t SlotWord(const uint16_t* pDepth, const uint32_t* pSlots) {
    const unsigned nDepth = *pDepth;
    return pSlots[kBeyond && nDepth > DEPTH_SLOTS - 1 ? DEPTH_SLOTS - 1 : nDepth];
}

// The slot words of eight pixels, one plain load each (the CPU's gather instructions are
// slower).
template <bool kBeyond>
__attribute__((always_inline)) inline __m256i SlotWords(const uint16_t* pDepth,
                                                        const uint32_t* pSlots) {
    const auto Slot = [&](int i) {
        return static_cast<int>(SlotWord<kBeyond>(pDepth + i, pSlots));
    };
    return _mm256_setr_epi32(Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), Slot(5), Slot(6),
                             Slot(7));
}

// 8 labels as 32-bit lanes.
inline __m256i LoadLabels(const uint16_t* pLabel) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pLabel)));
}

// Entry `row` (0 to 15) of a table of 16 words, for eight rows at once.
inline __m256i LookUp16(const uint32_t* pTable, __m256i row) {
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable + 8));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, row),
                              _mm256_permutevar8x32_epi32(high, row),
                              _mm256_cmpgt_epi32(row, _mm256_set1_epi32(7)));
}

// The users' colours of eight pixels from their labels and slot words (nearness in byte 0).
inline __m256i UserColours(__m256i label, __m256i word, const UserColourMasks& m) {
    // label % 10 as label - 10 * (label * 52429 >> 19), exact for 16-bit labels.
    const __m256i tenth =
        _mm256_srli_epi32(_mm256_mullo_epi32(label, _mm256_set1_epi32(52429)), 19);
    const __m256i row =
        _mm256_sub_epi32(label, _mm256_mullo_epi32(tenth, _mm256_set1_epi32(USER_COLOR_COUNT)));
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
    const __m256i whole = _mm256_shuffle_epi8(word, spread);  // v in bytes 0 to 2
    const __m256i half = _mm256_and_si256(_mm256_srli_epi32(whole, 1), _mm256_set1_epi32(0x7F7F7F));
    return _mm256_or_si256(_mm256_and_si256(whole, LookUp16(m.anWhole, row)),
                           _mm256_and_si256(half, LookUp16(m.anHalf, row)));
}

}  // namespace

// The walk of SlotPixel over a row, eight pixels per vector step: the slot words looked up a
// segment of the row at a time, then for eight pixels at once the camera pixels turned into
// packed words, the rules applied and the words packed back into 24 bytes. Each step reads
// and writes 32 bytes for its eight pixels, the last eight of them belonging to the next two
// pixels, which the next step or the portable code writes again; so the steps stop where the
// last read or write would leave the row. Rows of 11 pixels or more end in one more step over
// their last eight pixels, with reads and writes that stay inside the row, so that the whole
// row is done; of shorter rows the steps leave the pixels from the one returned on to the
// portable code.
//
// Where the camera pixel's rule is the image threshold and the depth pass paints users only or
// nothing, the steps need no slot words but for the users' pixels: see CopyLimit.
template <ImagePass kImage, DepthPass kDepth, bool kBeyond>
int ComposeRowAvx2(const uint16_t* pDepth, const uint16_t* pLabel, const uint8_t* pRgb,
                   uint8_t* pRow, int nWidth, const uint32_t* pSlots,
                   const UserColourMasks* pUserMasks, unsigned nCopyLimit, bool& bRuns) {
    constexpr bool bReadsLabels =
        kImage == ImagePass::UsersOnly || kDepth == DepthPass::UserColours;
    constexpr bool bReadsSlots =
        kImage == ImagePass::NearOrWithoutDepth || kDepth != DepthPass::Skipped;
    constexpr int STEP = 8;
    // Red, green, blue bytes of four pixels to blue, green, red words, and back to 12 bytes.
    const __m256i toWords =
        BothLanes(_mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1));
    const __m256i toBytes =
        BothLanes(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i zero = _mm256_setzero_si256();
    // The steps start at every x with x + 11 <= width (3 x + 32 bytes read and written); the
    // last one, at width - 8, reads and writes only the row's own 24 bytes.
    const int nVectorEnd = nWidth >= 11 ? (nWidth - 11) / STEP * STEP + STEP : 0;
    const int nLastStep = nWidth >= 11 && nVectorEnd < nWidth ? nWidth - STEP : -1;
    // Where the steps stop more than eight pixels short of the end, one more inner step, the
    // last one that stays inside the row, covers the pixels in between.
    const int nGapStep = nLastStep >= 0 && nVectorEnd < nLastStep ? nWidth - 11 : -1;
    using Inner = std::false_type;
    using Last = std::true_type;
    // The camera's eight pixels from x on, as words; the frame's eight pixels from x on, stored.
    const auto Camera = [&]<typename kLast>(int x, kLast) __attribute__((always_inline)) {
        const __m256i pairs = kLast::value ? LoadLastFourPixelPairs(pRgb + 3 * x + 3 * STEP)
                                           : LoadFourPixelPairs(pRgb + 3 * x);
        return _mm256_shuffle_epi8(pairs, toWords);
    };
    const auto Store = [&]<typename kLast>(int x, __m256i pixel, kLast)
        __attribute__((always_inline)) {
        const __m256i bytes = _mm256_shuffle_epi8(pixel, toBytes);
        if constexpr (kLast::value) {
            StoreLastFourPixelPairs(pRow + 3 * x, bytes);
        } else {
            StoreFourPixelPairs(pRow + 3 * x, bytes);
        }
    };
    const auto Step = [&]<typename kLast>(int x, __m256i word, kLast last)
        __attribute__((always_inline)) {
        const __m256i user =
            bReadsLabels ? _mm256_xor_si256(_mm256_cmpeq_epi32(LoadLabels(pLabel + x), zero),
                                            _mm256_set1_epi32(-1))
                         : zero;
        __m256i pixel = zero;
        if constexpr (kImage != ImagePass::Skipped) {
            const __m256i copies =
                kImage == ImagePass::UsersOnly ? user : _mm256_srai_epi32(word, 31);
            pixel = _mm256_and_si256(Camera(x, last), copies);
        }
        if constexpr (kDepth != DepthPass::Skipped) {
            const __m256i painted = _mm256_srai_epi32(_mm256_slli_epi32(word, 7), 31);
            if constexpr (kDepth == DepthPass::UserColours) {
                // Most steps meet no user: their colours are skipped.
                const __m256i userPainted = _mm256_and_si256(painted, user);
                if (!_mm256_testz_si256(userPainted, userPainted)) {
                    pixel = _mm256_blendv_epi8(
                        pixel, UserColours(LoadLabels(pLabel + x), word, *pUserMasks), userPainted);
                }
            } else {
                pixel = _mm256_blendv_epi8(pixel, _mm256_and_si256(word, colourBits), painted);
            }
        }
        Store(x, pixel, last);
    };
    const int nDone = nLastStep >= 0 ? nWidth : nVectorEnd;
    if constexpr (kImage == ImagePass::NearOrWithoutDepth &&
                  (kDepth == DepthPass::Skipped || kDepth == DepthPass::UserColours)) {
        const __m128i limit = _mm_set1_epi16(static_cast<short>(nCopyLimit));
        const __m128i lastEntry = _mm_set1_epi16(DEPTH_HISTOGRAM_SIZE - 2);
        const __m128i one = _mm_set1_epi16(1);
        const __m128i zero128 = _mm_setzero_si128();
        const auto LimitStep = [&]<typename kLast>(int x, kLast last)
            __attribute__((always_inline)) {
            const __m128i depths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth + x));
            const __m128i copies = _mm_cmpeq_epi16(_mm_min_epu16(depths, limit), depths);
            __m256i pixel = _mm256_and_si256(Camera(x, last), _mm256_cvtepi16_epi32(copies));
            if constexpr (kDepth == DepthPass::UserColours) {
                const __m128i labels =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLabel + x));
                const __m128i below = _mm_sub_epi16(depths, one);
                const __m128i entry = _mm_cmpeq_epi16(_mm_min_epu16(below, lastEntry), below);
                const __m128i painted = _mm_andnot_si128(_mm_cmpeq_epi16(labels, zero128), entry);
                if (!_mm_testz_si128(painted, painted)) {
                    pixel = _mm256_blendv_epi8(
                        pixel,
                        UserColours(_mm256_cvtepu16_epi32(labels),
                                    SlotWords<kBeyond>(pDepth + x, pSlots), *pUserMasks),
                        _mm256_cvtepi16_epi32(painted));
                }
            }
            Store(x, pixel, last);
        };
        for (int x = 0; x < nVectorEnd; x += STEP) {
            LimitStep(x, Inner{});
        }
        if (nGapStep >= 0) {
            LimitStep(nGapStep, Inner{});
        }
        if (nLastStep >= 0) {
            LimitStep(nLastStep, Last{});
        }
        return nDone;
    }
    if constexpr (!bReadsSlots) {
        for (int x = 0; x < nVectorEnd; x += STEP) {
            Step(x, zero, Inner{});
        }
        if (nGapStep >= 0) {
            Step(nGapStep, zero, Inner{});
        }
        if (nLastStep >= 0) {
            Step(nLastStep, zero, Last{});
        }
        return nDone;
    }
    // Eight pixels of one depth (most of a wall or a floor row) take one look-up, where most
    // steps have them; in a camera's depth, which changes from pixel to pixel, the test's
    // mispredicted branches cost more than it saves. Each row takes the way that suited the one
    // before; in rows without the test, one step in four is tested to count.
    //
    // Where only the users' colours read the words, steps without a user need none: their
    // pixels stay black.
    constexpr bool bWordsForUsersOnly =
        kDepth == DepthPass::UserColours && kImage == ImagePass::Skipped;
    const auto LeavesBlack = [&]<typename kLast>(int x, kLast last) __attribute__((always_inline)) {
        if constexpr (bWordsForUsersOnly) {
            const __m128i labels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLabel + x));
            if (_mm_testz_si128(labels, labels)) {
                Store(x, zero, last);
                return true;
            }
        }
        return false;
    };
    int nEven = 0;
    if (bRuns) {
        for (int x = 0; x < nVectorEnd; x += STEP) {
            if (LeavesBlack(x, Inner{})) {
                continue;
            }
            if (IsEvenBlock(pDepth + x)) {
                ++nEven;
                Step(x, _mm256_set1_epi32(static_cast<int>(SlotWord<kBeyond>(pDepth + x, pSlots))),
                     Inner{});
            } else {
                Step(x, SlotWords<kBeyond>(pDepth + x, pSlots), Inner{});
            }
        }
    } else {
        for (int x = 0; x < nVectorEnd; x += STEP) {
            if (LeavesBlack(x, Inner{})) {
                continue;
            }
            if (x % (4 * STEP) == 0) {
                nEven += 4 * IsEvenBlock(pDepth + x);
            }
            Step(x, SlotWords<kBeyond>(pDepth + x, pSlots), Inner{});
        }
    }
    if (nGapStep >= 0 && !LeavesBlack(nGapStep, Inner{})) {
        Step(nGapStep, SlotWords<kBeyond>(pDepth + nGapStep, pSlots), Inner{});
    }
    if (nLastStep >= 0 && !LeavesBlack(nLastStep, Last{})) {
        Step(nLastStep, SlotWords<kBeyond>(pDepth + nLastStep, pSlots), Last{});
    }
    bRuns = 2 * nEven >= nVectorEnd / STEP;
    return nDone;
}

// The slots of the depths nFirst to nLast, all with a histogram entry, as BuildSlotTable fills
// them, eight at a time.
template <ImagePass kImage, DepthPass kDepth>
void FillSlotRangeAvx2(const WalkContext& c, uint32_t* pSlots) {
    const __m256 imageThreshold = _mm256_set1_ps(c.fImageThreshold);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i greyBytes = _mm256_set1_epi32(0x010101);
    const __m256i paints = _mm256_set1_epi32(static_cast<int>(kPaints));
    const __m256i belowThreshold = _mm256_set1_epi32(c.nDepthThreshold);
    const auto Words = [&](__m256 nearness) __attribute__((always_inline)) {
        __m256i word = _mm256_setzero_si256();
        if constexpr (kImage == ImagePass::NearOrWithoutDepth) {
            const __m256i copies =
                _mm256_castps_si256(_mm256_cmp_ps(nearness, imageThreshold, _CMP_GE_OQ));
            word = _mm256_and_si256(copies, _mm256_set1_epi32(static_cast<int>(kCopiesCamera)));
        }
        // A nearness of 0 is raised to 1; colours take its low byte.
        const __m256i v = _mm256_max_epi32(_mm256_cvttps_epi32(nearness), one);
        const __m256i nByte = _mm256_and_si256(v, bytes);
        if constexpr (kDepth == DepthPass::CalibrationRed) {
            word = _mm256_or_si256(word, _mm256_or_si256(paints, _mm256_slli_epi32(nByte, 16)));
        } else if constexpr (kDepth == DepthPass::Grey) {
            word = _mm256_or_si256(word,
                                   _mm256_or_si256(paints, _mm256_mullo_epi32(nByte, greyBytes)));
        } else if constexpr (kDepth == DepthPass::UserColours) {
            word = _mm256_or_si256(word, _mm256_or_si256(paints, v));
        } else if constexpr (kDepth == DepthPass::InvertedDepth) {
            const __m256i inverted =
                _mm256_and_si256(_mm256_sub_epi32(_mm256_set1_epi32(255), v), bytes);
            const __m256i painted =
                _mm256_or_si256(paints, _mm256_mullo_epi32(inverted, greyBytes));
            // v >= threshold, as not (threshold > v).
            const __m256i below = _mm256_cmpgt_epi32(belowThreshold, v);
            word = _mm256_or_si256(word, _mm256_andnot_si256(below, painted));
        }
        return word;
    };
    int d = c.depths.nFirst;
    for (; d + 8 <= c.depths.nLast + 1; d += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pSlots + d),
                            Words(_mm256_loadu_ps(c.pHistogram + d)));
    }
    for (; d <= c.depths.nLast; ++d) {
        alignas(32) uint32_t anWords[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(anWords),
                           Words(_mm256_set1_ps(c.pHistogram[d])));
        pSlots[d] = anWords[0];
    }
}

// Every walk the composition takes: each image pass with each depth pass, for frames with and
// without depths beyond the histogram's.
#define INSTANTIATE_WALK(kImage, kDepth)                                                      \
    template int ComposeRowAvx2<ImagePass::kImage, DepthPass::kDepth, true>(                  \
        const uint16_t*, const uint16_t*, const uint8_t*, uint8_t*, int, const uint32_t*,     \
        const UserColourMasks*, unsigned, bool&);                                             \
    template int ComposeRowAvx2<ImagePass::kImage, DepthPass::kDepth, false>(                 \
        const uint16_t*, const uint16_t*, const uint8_t*, uint8_t*, int, const uint32_t*,     \
        const UserColourMasks*, unsigned, bool&);                                             \
    template void FillSlotRangeAvx2<ImagePass::kImage, DepthPass::kDepth>(const WalkContext&, \
                                                                          uint32_t*);
#define INSTANTIATE_WALKS(kImage)            \
    INSTANTIATE_WALK(kImage, Skipped)        \
    INSTANTIATE_WALK(kImage, CalibrationRed) \
    INSTANTIATE_WALK(kImage, Grey)           \
    INSTANTIATE_WALK(kImage, UserColours)    \
    INSTANTIATE_WALK(kImage, InvertedDepth)
INSTANTIATE_WALKS(Skipped)
INSTANTIATE_WALKS(NearOrWithoutDepth)
INSTANTIATE_WALKS(UsersOnly)
#undef INSTANTIATE_WALKS
#undef INSTANTIATE_WALK

}  // namespace composition
