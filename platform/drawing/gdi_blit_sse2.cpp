// The SSE2 bodies of gdi_blit_kernels.h, four pixels at a time.

#include <emmintrin.h>

#include "platform/drawing/gdi_blit_kernels.h"

namespace platform::gdi::blit_kernels {

// A blend of the target's pixel into the keyed lanes: SSE2 has no byte blend, so and, andnot
// and or.
void CopyUnlessKeySse2(const uint32_t* source, uint32_t* target, size_t count, uint32_t key) {
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(pixels, colourBits), keys);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, pixels)));
    }
    CopyUnlessKeyPortable(source + i, target + i, count - i, key);
}

}  // namespace platform::gdi::blit_kernels
