// The diff effect's AVX2 row body. Compiled with -mavx2: nothing here but the entry point has
// external linkage, and no inline function of a shared header is used, so that the linker can
// never take an AVX2 copy of one for the portable code.

#include <immintrin.h>

#include "effects/diff_effect_kernels.h"

namespace diff_effect {
namespace {

__m256i Both(__m128i half) {
    return _mm256_broadcastsi128_si256(half);
}

// Bytes 0 to 15 into the low lane, 48 to 63 into the high one.
__m256i Load(const uint8_t* p) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 48),
                               reinterpret_cast<const __m128i*>(p));
}

void Store(uint8_t* p, __m256i value) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(p + 48), reinterpret_cast<__m128i*>(p), value);
}

}  // namespace

// 32 pixels, 96 bytes, per step, as two halves of 16 pixels, one in each 128-bit lane (byte
// shuffles do not cross lanes): the first bytes of the 16 pixels gathered into one vector,
// compared all at once, and the result spread back over the three bytes of each pixel.
void DiffRow24Avx2(uint8_t* pixels, uint8_t* slots, int width) {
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
    DiffRow24(pixels + 3 * x, slots + 3 * x, width - x);
}

}  // namespace diff_effect
