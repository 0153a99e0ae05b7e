// The AVX2 bodies of gdi_blit_kernels.h, eight pixels at a time.

#include <immintrin.h>

#include "platform/drawing/gdi_blit_kernels.h"

namespace platform::gdi::blit_kernels {
namespace {

// Eight pixels: the keyed ones keep the target's pixel. Eight without the key are stored as
// they are and eight keyed ones left alone; only a mix reads the target, for a blend and a
// plain store (quicker than a masked store).
inline void CopyEightUnlessKeyed(__m256i pixels, __m256i keyed, uint32_t* target) {
    auto* targetPixels = reinterpret_cast<__m256i*>(target);
    const int keyedBytes = _mm256_movemask_epi8(keyed);
    if (keyedBytes == 0) {
        _mm256_storeu_si256(targetPixels, pixels);
    } else if (keyedBytes != -1) {
        _mm256_storeu_si256(targetPixels,
                            _mm256_blendv_epi8(pixels, _mm256_loadu_si256(targetPixels), keyed));
    }
}

inline __m256i LoadEight(const uint32_t* pixels) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// All ones in the lanes of the pixels whose colour, without the alpha byte, is the key.
inline __m256i KeyedLanes(__m256i pixels, uint32_t key) {
    return _mm256_cmpeq_epi32(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FFFFFF)),
                              _mm256_set1_epi32(static_cast<int>(key)));
}

}  // namespace

// Sixteen pixels per step where none of them is keyed (a picture's inside), eight at a time
// otherwise.
void CopyUnlessKeyAvx2(const uint32_t* source, uint32_t* target, size_t count, uint32_t key) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i first = LoadEight(source + i);
        const __m256i second = LoadEight(source + i + 8);
        const __m256i firstKeyed = KeyedLanes(first, key);
        const __m256i secondKeyed = KeyedLanes(second, key);
        const __m256i anyKeyed = _mm256_or_si256(firstKeyed, secondKeyed);
        if (_mm256_testz_si256(anyKeyed, anyKeyed)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8), second);
        } else {
            CopyEightUnlessKeyed(first, firstKeyed, target + i);
            CopyEightUnlessKeyed(second, secondKeyed, target + i + 8);
        }
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = LoadEight(source + i);
        CopyEightUnlessKeyed(pixels, KeyedLanes(pixels, key), target + i);
    }
    CopyUnlessKeyPortable(source + i, target + i, count - i, key);
}

void CopyColumnsUnlessKeyAvx2(const uint32_t* sourceRow, const EightColumns* eights,
                              const int32_t* columns, size_t count, uint32_t* target,
                              uint32_t key) {
    const size_t done = count / 8 * 8;
    for (size_t c = 0; c < count / 8; ++c) {
        const EightColumns& eight = eights[c];
        const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight.lanes));
        const __m256i pixels =
            eight.first >= 0
                ? _mm256_permutevar8x32_epi32(LoadEight(sourceRow + eight.first), lanes)
                : _mm256_i32gather_epi32(reinterpret_cast<const int*>(sourceRow), lanes, 4);
        CopyEightUnlessKeyed(pixels, KeyedLanes(pixels, key), target + 8 * c);
    }
    CopyColumnsUnlessKeyPortable(sourceRow, columns + done, count - done, target + done, key);
}

// A run of `count` pixels, eight at a time, the last eight overlapping the ones before; a
// run's length varies from row to row and is mostly short, where a call to memcpy costs as
// much as the copy. After the first eight the stores fall on 32-byte boundaries: a target row
// starts anywhere in a cache line, and a store across two lines costs two.
void CopyRunAvx2(const uint32_t* source, uint32_t* target, size_t count) {
    if (count < 8) {
        for (size_t i = 0; i < count; ++i) {
            target[i] = source[i];
        }
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), LoadEight(source));
    size_t i = 8 - (reinterpret_cast<uintptr_t>(target) % 32) / sizeof(uint32_t);
    for (; i + 8 < count; i += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(target + i), LoadEight(source + i));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + count - 8),
                        LoadEight(source + count - 8));
}

}  // namespace platform::gdi::blit_kernels
