// The depth histogram's AVX2 bodies. Compiled with -mavx2: nothing here but the entry points
// has external linkage, and no inline function of a shared header is used, so that the linker
// can never take an AVX2 copy of one for the portable code.

#include <immintrin.h>

#include "viewer/frame_composition_histogram_kernels.h"

namespace histogram {

// How many of the `nPixels` depths at `pDepth`, 32 at a time, are one after the other `nRun`: a
// wall's or a floor row's run, once its first blocks are known.
size_t RunLengthAvx2(const uint16_t* pDepth, size_t nPixels, uint16_t nRun) {
    const __m256i depth = _mm256_set1_epi16(static_cast<short>(nRun));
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

// FillNearness four entries at a time, without its branches, for frames of fewer than 2^24
// counted pixels: there every running count is a whole number that single precision holds
// exactly, so the sum of whole counts is the float sum, and a depth that does not occur gives
// the nearness of the one before since the sum is the same.
void FillNearnessAvx2(const uint32_t* pCounts, int nFirst, int nLast, double dCounted,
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
    FillNearness(pCounts, d, nLast, dCounted,
                 static_cast<float>(static_cast<uint32_t>(_mm_cvtsi128_si32(sum))), pHistogram);
}

void FillFloatsAvx2(float* p, size_t n, float f) {
    const __m256 value = _mm256_set1_ps(f);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_ps(p + i, value);
    }
    FillFloats(p + i, n - i, f);
}

}  // namespace histogram
