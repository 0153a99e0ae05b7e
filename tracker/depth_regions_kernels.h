#pragma once
// The row bits of DepthRegions::Find, inside the tracker core: the portable body
// (depth_regions.cpp) and the AVX2 one (depth_regions_avx2.cpp, compiled with -mavx2 and only on
// x86-64, where CMake sets SALTIRO_CPU_X86_BODIES to 1). Find chooses between them on each call
// through cpu::Uses.

#include <cstdint>

namespace tracker::region_kernels {

// Bits of the row's pixels [from, to), at most 64, bit k for pixel from + k: in `in`, the
// mask's; in `joined`, those in the mask whose right neighbour is in it too and continuous
// (ContinuityMargin). `depth` and `mask` are the row's, `w` its width.
void RowBits(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
             uint64_t& joined);

// The same, 32 pixels at a time; what is left goes to RowBits.
void RowBitsAvx2(const uint16_t* depth, const uint8_t* mask, int w, int from, int to, uint64_t& in,
                 uint64_t& joined);

}  // namespace tracker::region_kernels
