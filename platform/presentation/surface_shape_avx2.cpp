// The AVX2 bodies of surface_shape_kernels.h: eight pixels per compare, 64 to a word of bits.

#include <immintrin.h>

#include "platform/presentation/surface_shape_kernels.h"

namespace platform::shape_kernels {
namespace {

constexpr uint32_t kColourBits = 0x00FFFFFFu;

// The eight compares of a word are unrolled, so that each mask goes to its place by a fixed
// shift. Black, the key of the window's shape, has a variant of its own that compares with a
// zeroed register: it measured some 4% quicker on the shape's benchmark than the same loop with
// a broadcast key of 0.
template <bool kBlack>
void KeyBitsOf(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits) {
    const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i keys = kBlack ? _mm256_setzero_si256() : _mm256_set1_epi32(static_cast<int>(key));
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        uint64_t value = 0;
#pragma GCC unroll 8
        for (int group = 0; group < 8; ++group) {
            const __m256i eight =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x + 8 * group));
            const __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(eight, colourBits), keys);
            const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(keyed)));
            value |= uint64_t{mask} << (8 * group);
        }
        bits[x / 64] = value;
    }
    if (x < width) {
        KeyBitsPortable(pixels + x, width - x, kBlack ? 0 : key, bits + x / 64);
    }
}

}  // namespace

void KeyBitsAvx2(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits) {
    if (key == 0) {
        KeyBitsOf<true>(pixels, width, 0, bits);
    } else {
        KeyBitsOf<false>(pixels, width, key, bits);
    }
}

// As memcpy of the row and the black bits of the copy, in one pass.
void CopyBlackBitsAvx2(const uint32_t* source, uint32_t* target, int width, uint64_t* bits) {
    const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        uint64_t value = 0;
#pragma GCC unroll 8
        for (int group = 0; group < 8; ++group) {
            const __m256i eight =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + 8 * group));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x + 8 * group), eight);
            const __m256i black = _mm256_cmpeq_epi32(_mm256_and_si256(eight, colourBits), zero);
            const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(black)));
            value |= uint64_t{mask} << (8 * group);
        }
        bits[x / 64] = value;
    }
    if (x < width) {
        CopyBlackBitsPortable(source + x, target + x, width - x, bits + x / 64);
    }
}

}  // namespace platform::shape_kernels
