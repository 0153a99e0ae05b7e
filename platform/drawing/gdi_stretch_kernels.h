#pragma once
// The row conversions of gdi_stretch_dib.cpp, from a 24-bit picture's bytes (blue, green, red)
// to opaque 32-bit pixels: a portable body for each, beside its caller, and vector bodies in
// files of their own (gdi_stretch_ssse3.cpp, gdi_stretch_avx2.cpp), built with their
// instruction set and only for x86-64 (SALTIRO_CPU_X86_BODIES is 1
// then). The caller picks a body through cpu::Uses on every call. Every body gives the same
// pixels.

#include <cstddef>
#include <cstdint>

namespace platform::gdi::stretch_kernels {

// Pixel i from the three bytes at bgr + 3 i, for `count` pixels.
void ConvertRowPortable(const uint8_t* bgr, uint32_t* pixels, size_t count);
void ConvertRowSsse3(const uint8_t* bgr, uint32_t* pixels, size_t count);
void ConvertRowAvx2(const uint8_t* bgr, uint32_t* pixels, size_t count);

// Pixel i from the three bytes at bgr + 3 (i / 2), for `count` pixels: a row stretched to
// twice its width.
void DoubleRowPortable(const uint8_t* bgr, uint32_t* pixels, size_t count);
void DoubleRowSsse3(const uint8_t* bgr, uint32_t* pixels, size_t count);

}  // namespace platform::gdi::stretch_kernels
