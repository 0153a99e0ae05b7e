// The row bits' AVX2 body. Compiled with -mavx2: nothing here but the entry point has external
// linkage, and no inline function of a shared header is used, so that the linker can never take
// an AVX2 copy of one for the portable code.

#include <immintrin.h>

#include "tracker/depth_regions_kernels.h"

namespace tracker::region_kernels {
namespace {

// The same for 32 pixels [i, i + 32), their right neighbours all in the row (i + 32 < w).
// The margin in the same single-precision steps as ContinuityMargin, so the same bits.
void RowBits32Avx2(const uint16_t* depth, const uint8_t* mask, int i, uint32_t& in,
                   uint32_t& joined) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i + 1));
    in = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, zero)));
    const uint32_t bothIn =
        in & ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(next, zero)));
    if (bothIn == 0) {
        joined = 0;
        return;
    }
    const __m256 scale = _mm256_set1_ps(4.0e-6f);
    const __m256i base = _mm256_set1_epi32(50);
    uint32_t continuous = 0;
    for (int k = 0; k < 4; ++k) {
        const __m256i d = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i + 8 * k)));
        const __m256i right = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i + 8 * k + 1)));
        const __m256 z = _mm256_cvtepi32_ps(d);
        const __m256i margin =
            _mm256_add_epi32(base, _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(scale, z), z)));
        const __m256i jump = _mm256_abs_epi32(_mm256_sub_epi32(right, d));
        const uint32_t bits = static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(margin, jump))));
        continuous |= bits << (8 * k);
    }
    joined = bothIn & continuous;
}

}  // namespace

void RowBitsAvx2(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
                 uint64_t& joined) {
    in = joined = 0;
    int i = from;
    for (; i + 32 <= to && i + 32 < w; i += 32) {
        uint32_t chunkIn, chunkJoined;
        RowBits32Avx2(depth, mask, i, chunkIn, chunkJoined);
        in |= uint64_t{chunkIn} << (i - from);
        joined |= uint64_t{chunkJoined} << (i - from);
    }
    if (i < to) {
        uint64_t restIn, restJoined;
        if (to == w && w > 32) {
            // The row's last pixels: the 32 before the last one, shifted down to pixel i, and
            // the last one, which has no right neighbour.
            const int start = w - 33;
            uint32_t chunkIn, chunkJoined;
            RowBits32Avx2(depth, mask, start, chunkIn, chunkJoined);
            restIn = uint64_t{chunkIn} >> (i - start);
            restJoined = uint64_t{chunkJoined} >> (i - start);
            restIn |= uint64_t{mask[w - 1] != 0} << (w - 1 - i);
        } else {
            RowBits(depth, mask, w, i, to, restIn, restJoined);
        }
        in |= restIn << (i - from);
        joined |= restJoined << (i - from);
    }
}

}  // namespace tracker::region_kernels
