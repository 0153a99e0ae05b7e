#pragma once
// The diff effect's 24-bit row bodies, inside the effects library: the portable one
// (diff_effect.cpp) and the AVX2 one (diff_effect_avx2.cpp, compiled with -mavx2 and only on
// x86-64, where CMake sets SALTIRO_CPU_X86_BODIES to 1). DiffEffect chooses between them on each
// call through cpu::Uses.

#include <cstdint>

namespace diff_effect {

// A grey value that moved by at most this much counts as still.
inline constexpr int kStillDifference = 20;
inline constexpr uint8_t kStill = 255;
inline constexpr uint8_t kChanged = 1;

// The `width` pixels of a 24-bit row and their slots in the store, the portable way.
void DiffRow24(uint8_t* pixels, uint8_t* slots, int width);

// The same, 32 pixels per step; the pixels left go to DiffRow24. Only where the processor has
// AVX2.
void DiffRow24Avx2(uint8_t* pixels, uint8_t* slots, int width);

}  // namespace diff_effect
