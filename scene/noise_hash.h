#pragma once
// The hash every pass of the sensor draws its randomness from: a pixel's noise in frame k is a
// function of k and the pixel alone, so frame k always looks the same.

#include <cstdint>

namespace scene {
// Internal linkage: the vector bodies' files (built for AVX2) inline these too, and their copy
// must never be the one the linker hands to portable code.
namespace {

inline uint32_t Mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Uniform in [0, 1).
inline double Uniform(uint32_t h) {
    return (h >> 8) * (1.0 / 16777216.0);
}

}  // namespace
}  // namespace scene
