// The SSSE3 bodies of gdi_stretch_kernels.h: four pixels from 12 bytes by one byte shuffle.

#include <tmmintrin.h>

#include "platform/drawing/gdi_stretch_kernels.h"

namespace platform::gdi::stretch_kernels {
namespace {

// Four pixels from 12 bytes; the fourth byte of each becomes the opaque alpha.
inline __m128i FourPixels(const uint8_t* bgr) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    return _mm_or_si128(_mm_shuffle_epi8(bytes, spread),
                        _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

}  // namespace

// Each step reads 16 bytes for 12, so the last pixels go by the portable body.
void ConvertRowSsse3(const uint8_t* bgr, uint32_t* pixels, size_t count) {
    size_t i = 0;
    for (; i + 6 <= count; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), FourPixels(bgr + 3 * i));
    }
    ConvertRowPortable(bgr + 3 * i, pixels + i, count - i);
}

// Four source pixels, each twice, per step, while 12 pixels are left: the step reads 16 bytes
// for 12.
void DoubleRowSsse3(const uint8_t* bgr, uint32_t* pixels, size_t count) {
    const size_t steps = count >= 12 ? (count - 12) / 8 + 1 : 0;
    for (size_t step = 0; step < steps; ++step) {
        const __m128i four = FourPixels(bgr + 12 * step);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 8 * step),
                         _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 8 * step + 4),
                         _mm_unpackhi_epi32(four, four));
    }
    DoubleRowPortable(bgr + 12 * steps, pixels + 8 * steps, count - 8 * steps);
}

}  // namespace platform::gdi::stretch_kernels
