// The AVX2 body of window_painting_kernels.h.

#include <immintrin.h>

#include <cstdint>

#include "platform/presentation/window_painting_kernels.h"

namespace platform::painting_kernels {

// Eight pixels at a time with stores that bypass the cache: the painted pixels (the backing
// store's, or the window's own shared memory) are read next by the display server, not by this
// thread, and a store that first fetches each line (from memory, or from the server's core)
// costs more than the copy. The pixels before the first 32-byte boundary and after the last
// whole eight go by the portable body.
void StreamRowAvx2(const uint32_t* source, uint32_t* target, int count, uint32_t alpha) {
    int x = 0;
    while (x < count && reinterpret_cast<uintptr_t>(target + x) % 32 != 0) {
        ++x;
    }
    CopyRowPortable(source, target, x, alpha);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(alpha));
    for (; x + 8 <= count; x += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(target + x), _mm256_or_si256(eight, alphas));
    }
    CopyRowPortable(source + x, target + x, count - x, alpha);
}

void StreamedRowsDone() {
    _mm_sfence();
}

}  // namespace platform::painting_kernels
