// The background model's AVX2 bodies. Compiled with -mavx2: nothing here but the entry points
// has external linkage, so that the linker can never take an AVX2 copy of a function for the
// portable code. The pixel update is this file's own copy (an unnamed namespace), and the one
// shared inline function it calls, BackgroundModel::ForegroundMargin, is a line of arithmetic
// that is always inlined.

#include <immintrin.h>

#include "tracker/background_model_kernels.h"

namespace tracker::background_kernels {

// The same, sixteen pixels at a time in 16-bit lanes. The margin's 32-bit product
// (d * d * 3, wrapping as uint32_t does) is built from the 16-bit halves of d * d:
// 3 d^2 = (3 hi + carry) 2^16 + (3 lo mod 2^16), carry = (3 lo) >> 16, so its bits from the
// 20th up are ((3 hi + carry) mod 2^16) >> 4. "known - d > margin" is "known > d + margin", the
// sum saturating at 0xffff, which no known background exceeds.
void ClassifyPixelsAvx2(const uint16_t* depth, uint16_t* background, uint8_t* frames, uint8_t* out,
                        size_t pixels, int learning) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i three = _mm256_set1_epi16(3);
    const __m256i base = _mm256_set1_epi16(45);
    const __m128i one = _mm_set1_epi8(1);
    const __m256i teaching = _mm256_set1_epi16(static_cast<int16_t>(learning ? 0 : -1));
    size_t p = 0;
    for (; p + 16 <= pixels; p += 16) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(background + p));
        const __m256i hi = _mm256_mulhi_epu16(d, d);
        const __m256i lo = _mm256_mullo_epi16(d, d);
        const __m256i carry = _mm256_mulhi_epu16(lo, three);
        const __m256i upper = _mm256_add_epi16(_mm256_mullo_epi16(hi, three), carry);
        const __m256i margin = _mm256_add_epi16(_mm256_srli_epi16(upper, 4), base);
        const __m256i known = _mm256_or_si256(b, _mm256_cmpeq_epi16(b, zero));
        const __m256i limit = _mm256_adds_epu16(d, margin);
        // all ones where known > limit, d > 0 and the background is learned
        const __m256i nearer = _mm256_andnot_si256(
            _mm256_cmpeq_epi16(_mm256_subs_epu16(known, limit), zero), teaching);
        const __m256i fore = _mm256_andnot_si256(_mm256_cmpeq_epi16(d, zero), nearer);
        const __m256i keep =
            _mm256_andnot_si256(_mm256_cmpeq_epi16(_mm256_subs_epu16(known, d), zero), fore);
        // A background of 0 keeps its 0 once learning is over.
        const __m256i unknownKept = _mm256_and_si256(_mm256_cmpeq_epi16(b, zero), teaching);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(background + p),
                            _mm256_andnot_si256(unknownKept, _mm256_max_epu16(d, b)));
        const __m128i foreBytes =
            _mm_packs_epi16(_mm256_castsi256_si128(fore), _mm256_extracti128_si256(fore, 1));
        const __m128i keepBytes =
            _mm_packs_epi16(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), _mm_and_si128(foreBytes, one));
        __m128i* candidate = reinterpret_cast<__m128i*>(frames + p);
        _mm_storeu_si128(candidate, _mm_and_si128(_mm_loadu_si128(candidate), keepBytes));
    }
    ClassifyPixels(p, depth, background, frames, out, pixels, learning);
}

// The same, 32 pixels at a time: most foreground is users', whose candidates are cleared in
// vector code; the few pixels of no user that lie nearer than the background go one by one.
void UpdatePixelsAvx2(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                      uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    const __m256i zero = _mm256_setzero_si256();
    size_t p = 0;
    for (; p + 32 <= pixels; p += 32) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fore + p));
        if (_mm256_testz_si256(f, f)) {
            continue;
        }
        // Per pixel, all ones where foreground; and where no user's and nearer than the
        // background (unsigned d < b).
        const __m256i isFore = _mm256_xor_si256(_mm256_cmpeq_epi8(f, zero), _mm256_set1_epi8(-1));
        __m256i free[2];
        for (int half = 0; half < 2; ++half) {
            const size_t q = p + 16 * half;
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(users + q));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + q));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(background + q));
            const __m256i known = _mm256_or_si256(b, _mm256_cmpeq_epi16(b, zero));
            const __m256i notNearer = _mm256_cmpeq_epi16(_mm256_subs_epu16(known, d), zero);
            free[half] = _mm256_andnot_si256(notNearer, _mm256_cmpeq_epi16(u, zero));
        }
        // 16-bit lanes to bytes, in pixel order again
        const __m256i freeBytes =
            _mm256_permute4x64_epi64(_mm256_packs_epi16(free[0], free[1]), 0xd8);
        const __m256i reset = _mm256_andnot_si256(freeBytes, isFore);
        uint32_t oneByOne =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(freeBytes, isFore)));
        __m256i* counts = reinterpret_cast<__m256i*>(frames + p);
        _mm256_storeu_si256(counts, _mm256_andnot_si256(reset, _mm256_loadu_si256(counts)));
        while (oneByOne != 0) {
            const size_t at = p + static_cast<size_t>(__builtin_ctz(oneByOne));
            oneByOne &= oneByOne - 1;
            UpdatePixel(at, depth, users, background, candidate, frames, pixels);
        }
    }
    UpdatePixels(p, depth, fore, users, background, candidate, frames, pixels);
}

}  // namespace tracker::background_kernels
