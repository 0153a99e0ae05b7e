#pragma once
// The row copy of window_painting.cpp: a portable body, beside its caller, and a vector body in
// a file of its own (window_painting_avx2.cpp), built with its instruction set and only for
// x86-64 (SALTIRO_CPU_X86_BODIES is 1 then). The caller picks the body
// through cpu::Uses once per call, for all its rows. Both give the same pixels.

#include <cstdint>

namespace platform::painting_kernels {

// The `count` pixels of `source` into `target`, with `alpha` set in every pixel.
void CopyRowPortable(const uint32_t* source, uint32_t* target, int count, uint32_t alpha);

// As CopyRowPortable, with stores that bypass the cache; the rows copied this way are ordered
// before any later store only after StreamedRowsDone.
void StreamRowAvx2(const uint32_t* source, uint32_t* target, int count, uint32_t alpha);
void StreamedRowsDone();

}  // namespace platform::painting_kernels
