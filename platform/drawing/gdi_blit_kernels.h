#pragma once
// The pixel loops of gdi_blit.cpp's copies: a portable body for each, beside its caller, and
// vector bodies in files of their own (gdi_blit_sse2.cpp, gdi_blit_avx2.cpp), built with their
// instruction set and only for x86-64 (SALTIRO_CPU_X86_BODIES is 1
// then). The caller picks a body through cpu::Uses on every call. Every body of a loop gives
// the same pixels; a vector body leaves the rest of a row that fills no whole vector to the
// portable one.

#include <cstddef>
#include <cstdint>

namespace platform::gdi::blit_kernels {

// Eight target pixels of a stretched or shrunk row and the source columns they take: where
// those lie among eight neighbours (always in a stretch), the first neighbour and each pixel's
// place among them, for one load and a lane permute; else `first` is -1, `lanes` holds the
// columns themselves, and a gather fetches them.
struct EightColumns {
    int32_t first;
    int32_t lanes[8];
};

// Copies `count` pixels, which need not be many.
void CopyRunPortable(const uint32_t* source, uint32_t* target, size_t count);
void CopyRunAvx2(const uint32_t* source, uint32_t* target, size_t count);

// Copies the `count` pixels of `source` whose colour, without the alpha byte, is not `key`
// (0x00RRGGBB) over `target`.
void CopyUnlessKeyPortable(const uint32_t* source, uint32_t* target, size_t count, uint32_t key);
void CopyUnlessKeySse2(const uint32_t* source, uint32_t* target, size_t count, uint32_t key);
void CopyUnlessKeyAvx2(const uint32_t* source, uint32_t* target, size_t count, uint32_t key);

// Target pixel i takes pixel columns[i] of `sourceRow` unless that one's colour is `key`, for
// the `count` pixels of a row. The vector body takes the row's whole eights as `eights`, count / 8
// of them.
void CopyColumnsUnlessKeyPortable(const uint32_t* sourceRow, const int32_t* columns, size_t count,
                                  uint32_t* target, uint32_t key);
void CopyColumnsUnlessKeyAvx2(const uint32_t* sourceRow, const EightColumns* eights,
                              const int32_t* columns, size_t count, uint32_t* target, uint32_t key);

}  // namespace platform::gdi::blit_kernels
