#pragma once
// The row loops of surface_shape.cpp: a portable body for each, beside its caller, and vector
// bodies in a file of their own (surface_shape_avx2.cpp), built with its instruction set and
// only for x86-64 (SALTIRO_CPU_X86_BODIES is 1 then). The caller picks
// a body through cpu::Uses on every call. Every body gives the same bits; a vector body leaves
// the pixels past the row's last whole 64 to the portable one.

#include <cstdint>

namespace platform::shape_kernels {

// KeyBits of surface_shape.h: bit x for each pixel x whose colour, without the alpha byte, is
// `key`, (width + 63) / 64 words, the bits past the width 0.
void KeyBitsPortable(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits);
void KeyBitsAvx2(const uint32_t* pixels, int width, uint32_t key, uint64_t* bits);

// Copies the `width` pixels of `source` to `target` and sets `bits` as KeyBits of the copy for
// the key black.
void CopyBlackBitsPortable(const uint32_t* source, uint32_t* target, int width, uint64_t* bits);
void CopyBlackBitsAvx2(const uint32_t* source, uint32_t* target, int width, uint64_t* bits);

}  // namespace platform::shape_kernels
