#pragma once
// The background model's per-pixel passes, inside the tracker core: the portable bodies
// (background_model.cpp) and the AVX2 ones (background_model_avx2.cpp, compiled with -mavx2 and
// only on x86-64, where CMake sets SALTIRO_CPU_X86_BODIES to 1). The model chooses between them
// on each call through cpu::Uses. Arguments as BackgroundModel's vectors: the frame's depth,
// the background, the candidates and their frame counts, the foreground.

#include <cstddef>
#include <cstdint>

namespace tracker::background_kernels {

// Classifies pixels `first` to `pixels` - 1 into `out` (1: foreground) and updates the
// background; `learning` is 1 while the background is being learned, else 0.
void ClassifyPixels(size_t first, const uint16_t* depth, uint16_t* background, uint8_t* frames,
                    uint8_t* out, size_t pixels, int learning);
// All pixels, sixteen at a time; the ones left go to ClassifyPixels.
void ClassifyPixelsAvx2(const uint16_t* depth, uint16_t* background, uint8_t* frames, uint8_t* out,
                        size_t pixels, int learning);

// Updates the background and candidates of the foreground pixels `first` to `pixels` - 1.
void UpdatePixels(size_t first, const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                  uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels);
// The same for the one foreground pixel `p`.
void UpdatePixelAt(size_t p, const uint16_t* depth, const uint16_t* users, uint16_t* background,
                   uint16_t* candidate, uint8_t* frames, size_t pixels);
// All pixels, 32 at a time; the ones left go to UpdatePixels.
void UpdatePixelsAvx2(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                      uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels);

}  // namespace tracker::background_kernels
