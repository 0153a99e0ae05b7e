#pragma once
// The background model's per-pixel passes, inside the tracker core: the portable bodies
// (background_model.cpp) and the AVX2 ones (background_model_avx2.cpp, compiled with -mavx2 and
// only on x86-64, where CMake sets SALTIRO_CPU_X86_BODIES to 1). The model chooses between them
// on each call through cpu::Uses. Arguments as BackgroundModel's vectors: the frame's depth,
// the background, the candidates and their frame counts, the foreground.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tracker/background_model.h"

namespace tracker::background_kernels {
namespace {

// Foreground that belongs to no user: a still object in the making, adopted once it has held
// for kAdoptFrames (kAdoptUnknownFrames where the background knew nothing: the scattered
// pixels that read 0 while it was learned, at a surface's edges, show the surface soon after).
// Foreground of a user, or no nearer than the background, forgets it.
// In an unnamed namespace: each file has its own copy, built with that file's instructions,
// so that the vector body keeps it inline without sharing an AVX2 copy with the portable one.
inline void UpdatePixel(size_t p, const uint16_t* depth, const uint16_t* users,
                        uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    const int known = background[p] == 0 ? 0xffff : background[p];
    if (users[p] != 0 || depth[p] >= known) {
        frames[p] = 0;
        return;
    }
    const int d = depth[p];
    if (background[p] == 0) {
        // The surface beside it, seen here at last (a pixel that read 0 at a surface's edge
        // while the background was learned): background at once. A user is never such.
        const int left = p > 0 ? background[p - 1] : 0;
        const int right = p + 1 < pixels ? background[p + 1] : 0;
        const int margin = BackgroundModel::ForegroundMargin(d);
        if ((left != 0 && std::abs(left - d) <= margin) ||
            (right != 0 && std::abs(right - d) <= margin)) {
            background[p] = static_cast<uint16_t>(d);
            frames[p] = 0;
            return;
        }
    }
    const int adopt =
        background[p] == 0 ? BackgroundModel::kAdoptUnknownFrames : BackgroundModel::kAdoptFrames;
    if (frames[p] == 0 || std::abs(candidate[p] - d) > BackgroundModel::ForegroundMargin(d)) {
        candidate[p] = static_cast<uint16_t>(d);
        frames[p] = 1;
    } else if (++frames[p] >= adopt) {
        background[p] = candidate[p];
        frames[p] = 0;
    }
}

}  // namespace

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
// All pixels, 32 at a time; the ones left go to UpdatePixels.
void UpdatePixelsAvx2(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                      uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels);

}  // namespace tracker::background_kernels
