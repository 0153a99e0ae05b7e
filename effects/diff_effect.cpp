#include "effects/diff_effect.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/byte_lanes.h"
#include "effects/frame_layout.h"

bool g_bDiffEffectVectors = true;

namespace {

// A grey value that moved by at most this much counts as still.
constexpr int kStillDifference = 20;
constexpr uint8_t kStill = 255;
constexpr uint8_t kChanged = 1;

// As the larger minus the smaller value, which vectorises to byte minimum and maximum.
inline bool IsStill(uint8_t current, uint8_t previous) {
    const uint8_t larger = current > previous ? current : previous;
    const uint8_t smaller = current > previous ? previous : current;
    return static_cast<uint8_t>(larger - smaller) <= kStillDifference;
}

// One pixel of any layout: compares byte 0, writes bytes 0 to 2, remembers byte 0.
inline void DiffPixel(uint8_t* pixel, uint8_t* slot) {
    const uint8_t current = pixel[0];
    const uint8_t value = IsStill(current, slot[0]) ? kStill : kChanged;
    pixel[0] = value;
    pixel[1] = value;
    pixel[2] = value;
    slot[0] = current;
}

// kStill is kChanged with more bits set: the still lanes carry the difference.
constexpr auto kStillLanes = FirstLanes(kStill ^ kChanged);
static_assert((kStill & kChanged) == kChanged);

// kRunPixels pixels of a 24-bit row. Every lane is compared, but only the first lane of each
// pixel is kept and spread over the pixel; the store takes the frame's first bytes and keeps
// its own other bytes. Both results are gathered in the run's own arrays first: the compiler
// cannot tell that the frame and the store do not overlap, and vectorises only passes that
// write memory they cannot share.
void DiffRun24(uint8_t* pixels, uint8_t* slots) {
    FirstLaneRun still;
    alignas(16) uint8_t remembered[kRunBytes];
    for (int j = 0; j < kRunBytes; ++j) {
        const uint8_t current = pixels[j];
        const uint8_t previous = slots[j];
        const uint8_t stillMask = IsStill(current, previous) ? 0xFF : 0;
        still[j] = stillMask & kStillLanes[j];
        remembered[j] = previous ^ ((previous ^ current) & kFirstByteLanes[j]);
    }
    for (int j = 0; j < kRunBytes; ++j) {
        pixels[j] = still.SpreadAt(j) | kChanged;
    }
    std::memcpy(slots, remembered, kRunBytes);
}

// The last pixels of a 24-bit row, fewer than a run: through zero-filled copies.
void DiffShortRun24(uint8_t* pixels, uint8_t* slots, int count) {
    alignas(16) uint8_t pixelCopy[kRunBytes] = {};
    alignas(16) uint8_t slotCopy[kRunBytes] = {};
    std::memcpy(pixelCopy, pixels, 3 * count);
    std::memcpy(slotCopy, slots, 3 * count);
    DiffRun24(pixelCopy, slotCopy);
    std::memcpy(pixels, pixelCopy, 3 * count);
    std::memcpy(slots, slotCopy, 3 * count);
}

void DiffRow24(uint8_t* pixels, uint8_t* slots, int width) {
    int x = 0;
    for (; x + kRunPixels <= width; x += kRunPixels) {
        DiffRun24(pixels + 3 * x, slots + 3 * x);
    }
    if (x < width) {
        DiffShortRun24(pixels + 3 * x, slots + 3 * x, width - x);
    }
}

void DiffRows24Portable(uint8_t* pixels, uint8_t* slots, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        DiffRow24(pixels + static_cast<size_t>(y) * stride, slots + static_cast<size_t>(y) * stride,
                  width);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SALTIRO_DIFF_AVX2 1

#define SALTIRO_AVX2 __attribute__((target("avx2")))

SALTIRO_AVX2 inline __m256i Both(__m128i half) {
    return _mm256_broadcastsi128_si256(half);
}

// Bytes 0 to 15 into the low lane, 48 to 63 into the high one.
SALTIRO_AVX2 inline __m256i Load(const uint8_t* p) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 48),
                               reinterpret_cast<const __m128i*>(p));
}

SALTIRO_AVX2 inline void Store(uint8_t* p, __m256i value) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(p + 48), reinterpret_cast<__m128i*>(p), value);
}

// 32 pixels, 96 bytes, per step, as two halves of 16 pixels, one in each 128-bit lane (byte
// shuffles do not cross lanes): the first bytes of the 16 pixels gathered into one vector,
// compared all at once, and the result spread back over the three bytes of each pixel.
SALTIRO_AVX2 int DiffRowAvx2(uint8_t* pixels, uint8_t* slots, int width) {
    // Lane j of the gathered vector takes byte 3j of the 48: the first 16 bytes hold pixels 0
    // to 5, the next 16 pixels 6 to 10, the last 16 pixels 11 to 15 (-1: no byte).
    const __m256i gather0 =
        Both(_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i gather1 =
        Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1));
    const __m256i gather2 =
        Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13));
    // Byte k of the 48 takes lane k / 3.
    const __m256i spread0 = Both(_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
    const __m256i spread1 = Both(_mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
    const __m256i spread2 =
        Both(_mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
    // The first byte of each pixel among the 48.
    const __m256i first0 =
        Both(_mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1));
    const __m256i first1 = Both(_mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0));
    const __m256i first2 = Both(_mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0));
    const __m256i stillLimit = _mm256_set1_epi8(kStillDifference);
    const __m256i changed = _mm256_set1_epi8(kChanged);
    const __m256i stillBits = _mm256_set1_epi8(static_cast<char>(kStill ^ kChanged));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        uint8_t* p = pixels + 3 * x;
        uint8_t* s = slots + 3 * x;
        const __m256i p0 = Load(p);
        const __m256i p1 = Load(p + 16);
        const __m256i p2 = Load(p + 32);
        const __m256i s0 = Load(s);
        const __m256i s1 = Load(s + 16);
        const __m256i s2 = Load(s + 32);
        const __m256i current = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(p0, gather0), _mm256_shuffle_epi8(p1, gather1)),
            _mm256_shuffle_epi8(p2, gather2));
        const __m256i previous = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(s0, gather0), _mm256_shuffle_epi8(s1, gather1)),
            _mm256_shuffle_epi8(s2, gather2));
        const __m256i difference = _mm256_or_si256(_mm256_subs_epu8(current, previous),
                                                   _mm256_subs_epu8(previous, current));
        // At most the limit exactly when the smaller of the two is the difference.
        const __m256i still =
            _mm256_cmpeq_epi8(_mm256_min_epu8(difference, stillLimit), difference);
        const __m256i value = _mm256_or_si256(_mm256_and_si256(still, stillBits), changed);
        Store(p, _mm256_shuffle_epi8(value, spread0));
        Store(p + 16, _mm256_shuffle_epi8(value, spread1));
        Store(p + 32, _mm256_shuffle_epi8(value, spread2));
        Store(s, _mm256_blendv_epi8(s0, p0, first0));
        Store(s + 16, _mm256_blendv_epi8(s1, p1, first1));
        Store(s + 32, _mm256_blendv_epi8(s2, p2, first2));
    }
    return x;
}

// The vector steps, then the last pixels of the row one by one.
SALTIRO_AVX2 void DiffRows24Avx2(uint8_t* pixels, uint8_t* slots, int width, int height,
                                 int stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        uint8_t* rowSlots = slots + static_cast<size_t>(y) * stride;
        for (int x = DiffRowAvx2(row, rowSlots, width); x < width; ++x) {
            DiffPixel(row + 3 * x, rowSlots + 3 * x);
        }
    }
}
#endif

}  // namespace

int DiffEffect(BITMAPINFOHEADER* pFrame, uint8_t* pPrevStore) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return 0;
    }
    uint8_t* pixels = FramePixels(pFrame);
    if (layout.pixelBytes == 3) {
#ifdef SALTIRO_DIFF_AVX2
        static const bool bAvx2 = __builtin_cpu_supports("avx2");
        if (bAvx2 && g_bDiffEffectVectors) {
            DiffRows24Avx2(pixels, pPrevStore, layout.width, layout.height, layout.stride);
            return 0;
        }
#endif
        DiffRows24Portable(pixels, pPrevStore, layout.width, layout.height, layout.stride);
        return 0;
    }
    for (int y = 0; y < layout.height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * layout.stride;
        uint8_t* slots = pPrevStore + static_cast<size_t>(y) * layout.stride;
        for (int x = 0; x < layout.width; ++x) {
            DiffPixel(row + x * layout.pixelBytes, slots + x * layout.pixelBytes);
        }
    }
    return 0;
}
