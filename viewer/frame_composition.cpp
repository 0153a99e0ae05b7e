#include "viewer/frame_composition.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/display_mode.h"
#include "common/frame_buffer.h"
#include "common/skeleton_state.h"
#include "viewer/frame_composition_histogram.h"

float g_afDepthHistogram[DEPTH_HISTOGRAM_SIZE];
bool g_bCompositionVectors = true;

const float g_aUserColors[USER_COLOR_COUNT][3] = {
    {0.0f, 1.0f, 1.0f},  // yellow
    {0.0f, 0.0f, 1.0f},  // red
    {0.0f, 1.0f, 0.0f},  // green
    {1.0f, 1.0f, 0.0f},  // cyan
    {1.0f, 0.0f, 0.0f},  // blue
    {1.0f, 0.5f, 0.0f},  // azure
    {0.5f, 1.0f, 0.0f},  // spring green
    {0.0f, 0.5f, 1.0f},  // orange
    {0.5f, 0.0f, 1.0f},  // rose
    {1.0f, 1.0f, 0.5f},  // light cyan
};

namespace {

// Which camera pixels the image pass copies, decided once per frame.
enum class ImagePass {
    Skipped,
    NearOrWithoutDepth,  // depth 0, or nearness at least the image threshold
    UsersOnly,           // Labeling in DISPLAY_IMAGE: label not 0
};

ImagePass ChooseImagePass(const FrameMaps& maps, const CompositionSettings& settings) {
    const int nMode = settings.nDisplayMode;
    if (nMode != DISPLAY_IMAGE_DEPTH && nMode != DISPLAY_IMAGE) {
        return ImagePass::Skipped;
    }
    if (settings.bLabeling && nMode == DISPLAY_IMAGE) {
        // Without label data there is no user to show.
        return maps.labels != nullptr ? ImagePass::UsersOnly : ImagePass::Skipped;
    }
    return ImagePass::NearOrWithoutDepth;
}

// What the depth pass paints on the pixels with a histogram entry: the first rule that
// applies, decided once per frame since it hangs on the settings and the user state alone.
enum class DepthPass {
    Skipped,
    CalibrationRed,  // a user is being calibrated: red, in every mode
    Grey,            // the effect modes
    UserColours,     // Labeling: users in their colour, other pixels unchanged
    InvertedDepth,   // near is dark, down to the depth threshold
};

DepthPass ChooseDepthPass(const FrameMaps& maps, const CompositionSettings& settings,
                          int nSkeletonState) {
    const int nMode = settings.nDisplayMode;
    const bool bRuns = settings.bLabeling || nMode == DISPLAY_IMAGE_DEPTH ||
                       nMode == DISPLAY_DEPTH || nMode == DISPLAY_DIFF ||
                       nMode == DISPLAY_LAPLACIAN || nSkeletonState == SKELETON_STATE_CALIBRATING;
    if (!bRuns) {
        return DepthPass::Skipped;
    }
    if (nSkeletonState == SKELETON_STATE_CALIBRATING) {
        return DepthPass::CalibrationRed;
    }
    if (nMode == DISPLAY_DIFF || nMode == DISPLAY_LAPLACIAN) {
        return DepthPass::Grey;
    }
    if (settings.bLabeling && nMode != DISPLAY_IMAGE) {
        // Every label 0 leaves every pixel unchanged.
        return maps.labels != nullptr ? DepthPass::UserColours : DepthPass::Skipped;
    }
    if (nMode == DISPLAY_IMAGE_DEPTH || nMode == DISPLAY_DEPTH) {
        return DepthPass::InvertedDepth;
    }
    return DepthPass::Skipped;
}

struct Bgr {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
};

inline void Put(uint8_t* pPixel, Bgr pixel) {
    pPixel[0] = pixel.b;
    pPixel[1] = pixel.g;
    pPixel[2] = pixel.r;
}

// What the walk needs besides the maps.
struct WalkContext {
    const FrameMaps& maps;
    const float* pHistogram;
    DepthRange depths;  // the only depths with an entry that the walk meets
    uint8_t* pBottomRow;
    int nStride;
    int nImageColumns;  // the part of the image that lies inside the depth map
    int nImageRows;
    float fImageThreshold;
    int nDepthThreshold;
};

// Depths of 8000 and beyond have no histogram entry; the image pass takes them as a nearness
// of 0, the value of the farthest depth, so their camera pixel shows only with an image
// threshold of 0 or less.
template <ImagePass kImage>
inline bool ImagePassCopies(unsigned nDepth, unsigned nLabel, const WalkContext& c) {
    if constexpr (kImage == ImagePass::UsersOnly) {
        return nLabel != 0;
    } else {
        const float fNearness = HasHistogramEntry(nDepth) ? c.pHistogram[nDepth] : 0.0f;
        return nDepth == 0 || fNearness >= c.fImageThreshold;
    }
}

// The colour of user `nLabel` at nearness v: each factor times v, truncated.
inline Bgr UserColour(int v, unsigned nLabel) {
    const float* pFactors = g_aUserColors[nLabel % USER_COLOR_COUNT];
    const float fNearness = static_cast<float>(v);
    return {static_cast<uint8_t>(fNearness * pFactors[0]),
            static_cast<uint8_t>(fNearness * pFactors[1]),
            static_cast<uint8_t>(fNearness * pFactors[2])};
}

// Paints a pixel with a histogram entry and nearness v, 1 to 255; false when the pixel is
// left as it is.
template <DepthPass kDepth>
inline bool DepthPassPaints(int v, unsigned nLabel, const WalkContext& c, Bgr& pixel) {
    const auto nByte = static_cast<uint8_t>(v);
    if constexpr (kDepth == DepthPass::CalibrationRed) {
        pixel = {0, 0, nByte};
        return true;
    } else if constexpr (kDepth == DepthPass::Grey) {
        pixel = {nByte, nByte, nByte};
        return true;
    } else if constexpr (kDepth == DepthPass::UserColours) {
        if (nLabel == 0) {
            return false;  // no user
        }
        pixel = UserColour(v, nLabel);
        return true;
    } else if constexpr (kDepth == DepthPass::InvertedDepth) {
        if (v < c.nDepthThreshold) {
            return false;
        }
        // The very nearest (v = 255) comes out black and so transparent.
        const auto nInverted = static_cast<uint8_t>(255 - v);
        pixel = {nInverted, nInverted, nInverted};
        return true;
    } else {
        return false;
    }
}

// The image pass and then the depth pass over the cleared frame, in one walk: each pixel
// takes the image pass's result and then the depth pass's, as two passes in a row would
// leave it, and is stored at most once. Map row y (top first) is stored row H - 1 - y of the
// bottom-up frame.
// The walk through the slot table needs the camera image to cover the depth map wherever the
// image pass runs.
bool WalksFromTable(ImagePass image, const WalkContext& c) {
    return image == ImagePass::Skipped ||
           (c.nImageColumns == c.maps.width && c.nImageRows == c.maps.height);
}

template <ImagePass kImage, DepthPass kDepth>
void ComposeRowsFromTable(const WalkContext& c);

template <ImagePass kImage, DepthPass kDepth>
void ComposeRows(const WalkContext& c) {
    if (WalksFromTable(kImage, c)) {
        ComposeRowsFromTable<kImage, kDepth>(c);
        return;
    }
    constexpr bool bReadsLabels =
        kImage == ImagePass::UsersOnly || kDepth == DepthPass::UserColours;
    // Locals, so that the stores into the frame do not make the compiler read them again.
    const int nWidth = c.maps.width;
    const int nHeight = c.maps.height;
    const uint16_t* const pDepthMap = c.maps.depth_mm;
    const uint16_t* const pLabelMap = c.maps.labels;
    const uint8_t* const pImage = c.maps.rgb;
    const size_t nImageRowBytes = static_cast<size_t>(c.maps.imageWidth) * 3;
    for (int y = 0; y < nHeight; ++y) {
        const size_t nRowStart = static_cast<size_t>(y) * nWidth;
        const uint16_t* pDepth = pDepthMap + nRowStart;
        const uint16_t* pLabel = bReadsLabels ? pLabelMap + nRowStart : nullptr;
        const bool bImageRow = y < c.nImageRows;
        const uint8_t* pRgb = pImage + (bImageRow ? y * nImageRowBytes : 0);
        const int nCameraColumns = bImageRow ? c.nImageColumns : 0;
        uint8_t* pPixel = c.pBottomRow + static_cast<size_t>(nHeight - 1 - y) * c.nStride;
        for (int x = 0; x < nWidth; ++x, pPixel += 3) {
            const unsigned nDepth = pDepth[x];
            const unsigned nLabel = bReadsLabels ? pLabel[x] : 0;
            Bgr pixel;
            bool bChanged = false;
            if constexpr (kImage != ImagePass::Skipped) {
                if (x < nCameraColumns && ImagePassCopies<kImage>(nDepth, nLabel, c)) {
                    const uint8_t* pCamera = pRgb + 3 * static_cast<size_t>(x);
                    pixel = {pCamera[2], pCamera[1], pCamera[0]};
                    bChanged = true;
                }
            }
            if constexpr (kDepth != DepthPass::Skipped) {
                // Users' colours leave pixels without a user as they are: skip them early.
                const bool bMayPaint = kDepth != DepthPass::UserColours || nLabel != 0;
                if (bMayPaint && HasHistogramEntry(nDepth)) {
                    // A nearness of 0 is raised to 1: the farthest pixels drawn stay visible.
                    const int v = std::max(static_cast<int>(c.pHistogram[nDepth]), 1);
                    bChanged |= DepthPassPaints<kDepth>(v, nLabel, c, pixel);
                }
            }
            if (bChanged) {
                Put(pPixel, pixel);
            }
        }
    }
}

// The fast walk, for frames whose camera image covers the depth map (the sensor set-up makes
// them the same size): every rule that hangs on the depth alone is looked up in a table of one
// word per depth slot, built once per frame from the histogram, and every pixel is written
// whole, so the frame needs no clearing first.
//
// A slot's word: bits 0 to 23 the depth pass's colour (blue, green, red; the nearness alone for
// the users' colours, which also hang on the label), kPaints when the depth pass paints, and
// kCopiesCamera when the image pass copies the camera pixel.
constexpr unsigned DEPTH_SLOTS = DEPTH_HISTOGRAM_SIZE + 1;  // the last one: every depth beyond
constexpr uint32_t kPaints = 1u << 24;
constexpr uint32_t kCopiesCamera = 1u << 31;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

inline uint32_t PackBgr(Bgr pixel) {
    return pixel.b | (uint32_t{pixel.g} << 8) | (uint32_t{pixel.r} << 16);
}

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx2();
template <ImagePass kImage, DepthPass kDepth>
__attribute__((target("avx2"))) void FillSlotRangeAvx2(const WalkContext& c, uint32_t* pSlots);
#endif

// Only the slots of depths that occur are looked up: 0, the range of the frame, and the
// one of every depth beyond. The others are left as they are.
template <ImagePass kImage, DepthPass kDepth>
void BuildSlotTable(const WalkContext& c, uint32_t* pSlots) {
    const auto Fill = [&](unsigned nSlot) {
        uint32_t nWord = 0;
        if constexpr (kImage == ImagePass::NearOrWithoutDepth) {
            if (ImagePassCopies<kImage>(nSlot, 0, c)) {
                nWord |= kCopiesCamera;
            }
        }
        if constexpr (kDepth != DepthPass::Skipped) {
            if (HasHistogramEntry(nSlot)) {
                const int v = std::max(static_cast<int>(c.pHistogram[nSlot]), 1);
                Bgr pixel;
                if constexpr (kDepth == DepthPass::UserColours) {
                    nWord |= kPaints | static_cast<uint32_t>(v);
                } else if (DepthPassPaints<kDepth>(v, 0, c, pixel)) {
                    nWord |= kPaints | PackBgr(pixel);
                }
            }
        }
        pSlots[nSlot] = nWord;
    };
    Fill(0);
    Fill(DEPTH_SLOTS - 1);
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        FillSlotRangeAvx2<kImage, kDepth>(c, pSlots);
        return;
    }
#endif
    for (int d = c.depths.nFirst; d <= c.depths.nLast; ++d) {
        Fill(static_cast<unsigned>(d));
    }
}

// The users' colours of every nearness 0 to 255, row by row of g_aUserColors, as the depth
// pass computes them.
const uint32_t* UserColourTable() {
    static const auto* pTable = [] {
        auto* pColours = new uint32_t[USER_COLOR_COUNT * 256];
        for (int nRow = 0; nRow < USER_COLOR_COUNT; ++nRow) {
            for (int v = 0; v < 256; ++v) {
                pColours[nRow * 256 + v] = PackBgr(UserColour(v, static_cast<unsigned>(nRow)));
            }
        }
        return pColours;
    }();
    return pTable;
}

// The camera pixel at `pRgb` (red, green, blue) as a packed blue, green, red word; reads a
// fourth byte, so not for the last pixel of the image.
inline uint32_t CameraWord(const uint8_t* pRgb) {
    uint32_t nWord;
    std::memcpy(&nWord, pRgb, 4);
    return __builtin_bswap32(nWord) >> 8;
}

inline uint32_t LastCameraWord(const uint8_t* pRgb) {
    return PackBgr({pRgb[2], pRgb[1], pRgb[0]});
}

template <ImagePass kImage, DepthPass kDepth>
inline uint32_t SlotPixel(uint32_t nWord, unsigned nLabel, uint32_t nCamera,
                          const uint32_t* pUserColours) {
    uint32_t nPixel = 0;
    if constexpr (kImage == ImagePass::NearOrWithoutDepth) {
        nPixel = nCamera & (0u - (nWord >> 31));
    } else if constexpr (kImage == ImagePass::UsersOnly) {
        nPixel = nLabel != 0 ? nCamera : 0;
    }
    if constexpr (kDepth == DepthPass::UserColours) {
        if (nLabel != 0 && (nWord & kPaints) != 0) {
            nPixel = pUserColours[(nLabel % USER_COLOR_COUNT) * 256 + (nWord & 0xFF)];
        }
    } else if constexpr (kDepth != DepthPass::Skipped) {
        if ((nWord & kPaints) != 0) {
            nPixel = nWord & kColourBits;
        }
    }
    return nPixel;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_COMPOSITION_AVX2 1
#define SALTIRO_AVX2 __attribute__((target("avx2")))

SALTIRO_AVX2 inline __m256i BothLanes(__m128i half) {
    return _mm256_broadcastsi128_si256(half);
}

// Four pixels into each 128-bit lane: of the 32 bytes at `p`, bytes 0 to 15 into the low one
// and 12 to 27 into the high one.
SALTIRO_AVX2 inline __m256i LoadFourPixelPairs(const uint8_t* p) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                       _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
}

// The first 12 bytes of each lane to the 24 bytes at `p`, in one store of 32 bytes: the last 8
// are the high lane's bytes 12 to 15 twice over.
SALTIRO_AVX2 inline void StoreFourPixelPairs(uint8_t* p, __m256i value) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(p),
        _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7)));
}

// As LoadFourPixelPairs, for the last eight pixels of a row: the 24 bytes that end at `pEnd`,
// read with the 8 before them, so that nothing after the row is read.
SALTIRO_AVX2 inline __m256i LoadLastFourPixelPairs(const uint8_t* pEnd) {
    return _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pEnd - 32)),
        _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7));
}

// As StoreFourPixelPairs, for the last eight pixels of a row: nothing past the 24 bytes at `p`
// is written. The low lane's store of 16 bytes is partly written over by the high lane's.
SALTIRO_AVX2 inline void StoreLastFourPixelPairs(uint8_t* p, __m256i value) {
    const __m128i high = _mm256_extracti128_si256(value, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(value));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
    const auto nLast = static_cast<uint32_t>(_mm_extract_epi32(high, 2));
    std::memcpy(p + 20, &nLast, 4);
}

// The users' colours as masks for the vector walk: for each row of g_aUserColors, the bytes
// (blue, green, red of a packed word) whose factor is 1 and those whose factor is 1/2, so that
// a colour is (v in every byte & the first) | (v / 2 in every byte & the second). Null when a
// factor is any other number: the vector walk then leaves user colours to the portable code.
struct UserColourMasks {
    alignas(32) uint32_t anWhole[16] = {};
    alignas(32) uint32_t anHalf[16] = {};
};

const UserColourMasks* VectorUserColourMasks() {
    static const UserColourMasks* pMasks = []() -> const UserColourMasks* {
        static UserColourMasks masks;
        for (int nRow = 0; nRow < USER_COLOR_COUNT; ++nRow) {
            for (int nByte = 0; nByte < 3; ++nByte) {
                const float fFactor = g_aUserColors[nRow][nByte];
                const uint32_t nBits = 0xFFu << (8 * nByte);
                if (fFactor == 1.0f) {
                    masks.anWhole[nRow] |= nBits;
                } else if (fFactor == 0.5f) {
                    masks.anHalf[nRow] |= nBits;
                } else if (fFactor != 0.0f) {
                    return nullptr;
                }
            }
        }
        return &masks;
    }();
    return pMasks;
}

// Whether the eight depths at `pDepth` are all the same.
SALTIRO_AVX2 __attribute__((always_inline)) inline bool IsEvenBlock(const uint16_t* pDepth) {
    const __m128i depths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDepth));
    const __m128i first = _mm_set1_epi16(static_cast<short>(pDepth[0]));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(depths, first)) == 0xFFFF;
}

// The slot word of the pixel at `pDepth`; without `kBeyond`, the frame has no depth beyond the
// histogram's, and so every depth is its own slot.
template <bool kBeyond>
inline uint32_t SlotWord(const uint16_t* pDepth, const uint32_t* pSlots) {
    return pSlots[kBeyond ? std::min<unsigned>(*pDepth, DEPTH_SLOTS - 1) : *pDepth];
}

// The slot words of eight pixels, one plain load each (the CPU's gather instructions are
// slower).
template <bool kBeyond>
SALTIRO_AVX2 __attribute__((always_inline)) inline __m256i SlotWords(const uint16_t* pDepth,
                                                                     const uint32_t* pSlots) {
    const auto Slot = [&](int i) {
        return static_cast<int>(SlotWord<kBeyond>(pDepth + i, pSlots));
    };
    return _mm256_setr_epi32(Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), Slot(5), Slot(6),
                             Slot(7));
}

// 8 labels as 32-bit lanes.
SALTIRO_AVX2 inline __m256i LoadLabels(const uint16_t* pLabel) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pLabel)));
}

// Entry `row` (0 to 15) of a table of 16 words, for eight rows at once.
SALTIRO_AVX2 inline __m256i LookUp16(const uint32_t* pTable, __m256i row) {
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable + 8));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, row),
                              _mm256_permutevar8x32_epi32(high, row),
                              _mm256_cmpgt_epi32(row, _mm256_set1_epi32(7)));
}

// The users' colours of eight pixels from their labels and slot words (nearness in byte 0).
SALTIRO_AVX2 inline __m256i UserColours(__m256i label, __m256i word, const UserColourMasks& m) {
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
SALTIRO_AVX2 int ComposeRowAvx2(const uint16_t* pDepth, const uint16_t* pLabel, const uint8_t* pRgb,
                                uint8_t* pRow, int nWidth, const uint32_t* pSlots,
                                const UserColourMasks* pUserMasks, unsigned nCopyLimit,
                                bool& bRuns) {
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
    const auto Camera = [&]<typename kLast>(int x, kLast)
        __attribute__((always_inline, target("avx2"))) {
        const __m256i pairs = kLast::value ? LoadLastFourPixelPairs(pRgb + 3 * x + 3 * STEP)
                                           : LoadFourPixelPairs(pRgb + 3 * x);
        return _mm256_shuffle_epi8(pairs, toWords);
    };
    const auto Store = [&]<typename kLast>(int x, __m256i pixel, kLast)
        __attribute__((always_inline, target("avx2"))) {
        const __m256i bytes = _mm256_shuffle_epi8(pixel, toBytes);
        if constexpr (kLast::value) {
            StoreLastFourPixelPairs(pRow + 3 * x, bytes);
        } else {
            StoreFourPixelPairs(pRow + 3 * x, bytes);
        }
    };
    const auto Step = [&]<typename kLast>(int x, __m256i word, kLast last)
        __attribute__((always_inline, target("avx2"))) {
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
            __attribute__((always_inline, target("avx2"))) {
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
    const auto LeavesBlack = [&]<typename kLast>(int x, kLast last)
        __attribute__((always_inline, target("avx2"))) {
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

// Whether the walk takes the vector steps: the CPU has them, and for the users' colours, their
// factors can be had as masks.
bool UsesAvx2(DepthPass depth) {
    return HasAvx2() && (depth != DepthPass::UserColours || VectorUserColourMasks() != nullptr);
}

bool HasAvx2() {
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    return bAvx2 && g_bCompositionVectors;
}

// The slots of the depths nFirst to nLast, all with a histogram entry, as BuildSlotTable fills
// them, eight at a time.
template <ImagePass kImage, DepthPass kDepth>
SALTIRO_AVX2 void FillSlotRangeAvx2(const WalkContext& c, uint32_t* pSlots) {
    const __m256 imageThreshold = _mm256_set1_ps(c.fImageThreshold);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i greyBytes = _mm256_set1_epi32(0x010101);
    const __m256i paints = _mm256_set1_epi32(static_cast<int>(kPaints));
    const __m256i belowThreshold = _mm256_set1_epi32(c.nDepthThreshold);
    const auto Words = [&](__m256 nearness) __attribute__((always_inline, target("avx2"))) {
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

// The image pass's rule as a limit: since the nearness never grows with the depth, it copies
// the camera pixel just where the depth is at most the limit (depth 0 always; 0xFFFF, every
// depth, when the threshold is met by the nearness 0 of the depths beyond).
unsigned CopyLimit(const WalkContext& c) {
    if (0.0f >= c.fImageThreshold) {
        return 0xFFFF;
    }
    // The last depth of 1 to 7999 whose nearness meets the threshold, or 0.
    int nLow = 0;                      // meets it (depth 0 stands for "none")
    int nHigh = DEPTH_HISTOGRAM_SIZE;  // fails it (7999 + 1 stands for "all meet it")
    while (nHigh - nLow > 1) {
        const int nMiddle = (nLow + nHigh) / 2;
        if (c.pHistogram[nMiddle] >= c.fImageThreshold) {
            nLow = nMiddle;
        } else {
            nHigh = nMiddle;
        }
    }
    return static_cast<unsigned>(nLow);
}
#endif

template <ImagePass kImage, DepthPass kDepth>
void ComposeRowsFromTable(const WalkContext& c) {
    constexpr bool bReadsLabels =
        kImage == ImagePass::UsersOnly || kDepth == DepthPass::UserColours;
    constexpr bool bReadsCamera = kImage != ImagePass::Skipped;
    alignas(64) uint32_t anSlots[DEPTH_SLOTS];
    BuildSlotTable<kImage, kDepth>(c, anSlots);
    const uint32_t* const pUserColours = bReadsLabels ? UserColourTable() : nullptr;

    const int nWidth = c.maps.width;
    const int nHeight = c.maps.height;
    const size_t nImageRowBytes = static_cast<size_t>(c.maps.imageWidth) * 3;
    const size_t nRowBytes = 3 * static_cast<size_t>(nWidth);
#ifdef SALTIRO_COMPOSITION_AVX2
    const bool bVectors = UsesAvx2(kDepth);
    bool bRuns = true;  // whether the row before was mostly blocks of one depth
    const UserColourMasks* const pUserMasks = VectorUserColourMasks();
    const unsigned nCopyLimit = CopyLimit(c);
#endif
    const size_t nPadding = c.nStride - nRowBytes;
    for (int y = 0; y < nHeight; ++y) {
        const size_t nRowStart = static_cast<size_t>(y) * nWidth;
        const uint16_t* const pDepth = c.maps.depth_mm + nRowStart;
        const uint16_t* const pLabel = bReadsLabels ? c.maps.labels + nRowStart : nullptr;
        const uint8_t* const pRgb = c.maps.rgb + y * nImageRowBytes;
        uint8_t* const pRow = c.pBottomRow + static_cast<size_t>(nHeight - 1 - y) * c.nStride;
        const auto PixelAt = [&](int x, uint32_t nCamera) {
            const uint32_t nWord = anSlots[std::min<unsigned>(pDepth[x], DEPTH_SLOTS - 1)];
            const unsigned nLabel = bReadsLabels ? pLabel[x] : 0;
            return SlotPixel<kImage, kDepth>(nWord, nLabel, nCamera, pUserColours);
        };
        // Four bytes per pixel, the fourth overwritten by the next pixel; the last pixel of
        // the row is written and read with three, so that nothing outside the row is touched.
        const int nLast = nWidth - 1;
        int x = 0;
#ifdef SALTIRO_COMPOSITION_AVX2
        if (bVectors) {
            x = c.depths.bBeyond
                    ? ComposeRowAvx2<kImage, kDepth, true>(pDepth, pLabel, pRgb, pRow, nWidth,
                                                           anSlots, pUserMasks, nCopyLimit, bRuns)
                    : ComposeRowAvx2<kImage, kDepth, false>(pDepth, pLabel, pRgb, pRow, nWidth,
                                                            anSlots, pUserMasks, nCopyLimit, bRuns);
        }
#endif
        if (x < nWidth) {
            for (; x < nLast; ++x) {
                const uint32_t nCamera = bReadsCamera ? CameraWord(pRgb + 3 * x) : 0;
                const uint32_t nPixel = PixelAt(x, nCamera);
                std::memcpy(pRow + 3 * x, &nPixel, 4);
            }
            const uint32_t nCamera = bReadsCamera ? LastCameraWord(pRgb + 3 * nLast) : 0;
            const uint32_t nPixel = PixelAt(nLast, nCamera);
            Put(pRow + 3 * nLast, {static_cast<uint8_t>(nPixel), static_cast<uint8_t>(nPixel >> 8),
                                   static_cast<uint8_t>(nPixel >> 16)});
        }
        if (nPadding != 0) {
            std::memset(pRow + nRowBytes, 0, nPadding);
        }
    }
}

template <ImagePass kImage>
void ComposeRowsFor(DepthPass depth, const WalkContext& c) {
    switch (depth) {
        case DepthPass::Skipped:
            return ComposeRows<kImage, DepthPass::Skipped>(c);
        case DepthPass::CalibrationRed:
            return ComposeRows<kImage, DepthPass::CalibrationRed>(c);
        case DepthPass::Grey:
            return ComposeRows<kImage, DepthPass::Grey>(c);
        case DepthPass::UserColours:
            return ComposeRows<kImage, DepthPass::UserColours>(c);
        case DepthPass::InvertedDepth:
            return ComposeRows<kImage, DepthPass::InvertedDepth>(c);
    }
}

}  // namespace

bool ComposeFramePixels(const FrameMaps& maps, const CompositionSettings& settings,
                        int nSkeletonState, std::span<float, DEPTH_HISTOGRAM_SIZE> afDepthHistogram,
                        BITMAPINFOHEADER* pFrame) {
    if (maps.depth_mm == nullptr || maps.rgb == nullptr || maps.width <= 0 || maps.height <= 0) {
        return false;
    }
    // The effects of the previous frame may have halved the header.
    SetFrameHeader(pFrame, maps.width, maps.height);
    const DepthRange depths = BuildDepthHistogram(
        maps.depth_mm, static_cast<size_t>(maps.width) * maps.height, afDepthHistogram.data());

    const ImagePass image = ChooseImagePass(maps, settings);
    const DepthPass depth = ChooseDepthPass(maps, settings, nSkeletonState);
    const WalkContext context{maps,
                              afDepthHistogram.data(),
                              depths,
                              FramePixels(pFrame),
                              FrameStride(pFrame),
                              std::min(maps.width, std::max(maps.imageWidth, 0)),
                              std::min(maps.height, std::max(maps.imageHeight, 0)),
                              static_cast<float>(settings.nImageThreshold),
                              settings.nDepthThreshold};
    const bool bPainted = image != ImagePass::Skipped || depth != DepthPass::Skipped;
    if (!bPainted || !WalksFromTable(image, context)) {
        std::memset(FramePixels(pFrame), 0, pFrame->biSizeImage);
    }
    if (!bPainted) {
        return true;
    }
    switch (image) {
        case ImagePass::Skipped:
            ComposeRowsFor<ImagePass::Skipped>(depth, context);
            break;
        case ImagePass::NearOrWithoutDepth:
            ComposeRowsFor<ImagePass::NearOrWithoutDepth>(depth, context);
            break;
        case ImagePass::UsersOnly:
            ComposeRowsFor<ImagePass::UsersOnly>(depth, context);
            break;
    }
    return true;
}
