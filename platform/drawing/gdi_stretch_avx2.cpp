// The AVX2 body of gdi_stretch_kernels.h: eight pixels from two 12-byte groups by one byte
// shuffle.

#include <immintrin.h>

#include "platform/drawing/gdi_stretch_kernels.h"

namespace platform::gdi::stretch_kernels {
namespace {

// Eight pixels, four from 12 of the 16 bytes each 128-bit lane reads: the low lane's at `low`,
// the high lane's at `high`; `spread` picks each lane's 12 bytes and makes room for the alpha.
inline __m256i EightPixels(const uint8_t* low, const uint8_t* high, __m256i spread) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                                              reinterpret_cast<const __m128i*>(low));
    return _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread),
                           _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// One pixel, kept in this file: a call out of the row would save the vector registers first.
inline uint32_t OnePixel(const uint8_t* bgr) {
    return 0xFF000000u | (static_cast<uint32_t>(bgr[2]) << 16) |
           (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
}

}  // namespace

// Eight pixels per step, four steps at a time, the stores on 32-byte boundaries: a store across
// two cache lines costs about twice one inside a line, and a picture's rows start 16 bytes into
// a line. The first eight pixels are stored before the first boundary and the last eight after
// the last step, over pixels already stored, the last from loads that end at the row's last
// byte; a lane reads 16 bytes for 12, so the steps stop short of the end. Rows shorter than ten
// pixels go by the SSSE3 body, which AVX2 includes.
void ConvertRowAvx2(const uint8_t* bgr, uint32_t* pixels, size_t count) {
    if (count < 10) {
        ConvertRowSsse3(bgr, pixels, count);
        return;
    }
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), EightPixels(bgr, bgr + 12, spread));
    size_t i = (32 - reinterpret_cast<uintptr_t>(pixels) % 32) % 32 / sizeof(uint32_t);
    for (; i + 34 <= count; i += 32) {
        const uint8_t* step = bgr + 3 * i;
        auto* target = reinterpret_cast<__m256i*>(pixels + i);
        _mm256_storeu_si256(target, EightPixels(step, step + 12, spread));
        _mm256_storeu_si256(target + 1, EightPixels(step + 24, step + 36, spread));
        _mm256_storeu_si256(target + 2, EightPixels(step + 48, step + 60, spread));
        _mm256_storeu_si256(target + 3, EightPixels(step + 72, step + 84, spread));
    }
    for (; i + 10 <= count; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                            EightPixels(bgr + 3 * i, bgr + 3 * i + 12, spread));
    }
    // Up to nine pixels are left: one by itself, eight by the last step.
    if (count - i > 8) {
        pixels[i] = OnePixel(bgr + 3 * i);
    }
    const __m256i lastSpread = _mm256_setr_epi8(
        0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,       // the 16 bytes at 3 (count - 8)
        4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);  // the 16 before the end
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + count - 8),
                        EightPixels(bgr + 3 * (count - 8), bgr + 3 * count - 16, lastSpread));
}

}  // namespace platform::gdi::stretch_kernels
