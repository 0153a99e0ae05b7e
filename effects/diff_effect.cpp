#include "effects/diff_effect.h"

#include <cstring>

#include "cpu/features.h"
#include "effects/byte_lanes.h"
#include "effects/diff_effect_kernels.h"
#include "effects/frame_layout.h"

namespace diff_effect {
namespace {

// As the larger minus the smaller value, which vectorises to byte minimum and maximum.
inline bool IsStill(uint8_t current, uint8_t previous) {
    const uint8_t larger = current > previous ? current : previous;
    const uint8_t smaller = current > previous ? previous : current;
    return static_cast<uint8_t>(larger - smaller) <= kStillDifference;
}

// One pixel of any layout: compares byte 0, writes bytes 0 to 2, remembers byte 0.
inline void DiffPixel(uint8_t* pixel, uint8_t* slot) {
    const uint8_t current = pixel[0];
    const uint8_t value = IsStill(current, slot[0]) ? kStill : kChanged;
    pixel[0] = value;
    pixel[1] = value;
    pixel[2] = value;
    slot[0] = current;
}

// kStill is kChanged with more bits set: the still lanes carry the difference.
constexpr auto kStillLanes = FirstLanes(kStill ^ kChanged);
static_assert((kStill & kChanged) == kChanged);

// kRunPixels pixels of a 24-bit row. Every lane is compared, but only the first lane of each
// pixel is kept and spread over the pixel; the store takes the frame's first bytes and keeps
// its own other bytes. Both results are gathered in the run's own arrays first: the compiler
// cannot tell that the frame and the store do not overlap, and vectorises only passes that
// write memory they cannot share.
void DiffRun24(uint8_t* pixels, uint8_t* slots) {
    FirstLaneRun still;
    alignas(16) uint8_t remembered[kRunBytes];
    for (int j = 0; j < kRunBytes; ++j) {
        const uint8_t current = pixels[j];
        const uint8_t previous = slots[j];
        const uint8_t stillMask = IsStill(current, previous) ? 0xFF : 0;
        still[j] = stillMask & kStillLanes[j];
        remembered[j] = previous ^ ((previous ^ current) & kFirstByteLanes[j]);
    }
    for (int j = 0; j < kRunBytes; ++j) {
        pixels[j] = still.SpreadAt(j) | kChanged;
    }
    std::memcpy(slots, remembered, kRunBytes);
}

// The last pixels of a 24-bit row, fewer than a run: through zero-filled copies.
void DiffShortRun24(uint8_t* pixels, uint8_t* slots, int count) {
    alignas(16) uint8_t pixelCopy[kRunBytes] = {};
    alignas(16) uint8_t slotCopy[kRunBytes] = {};
    std::memcpy(pixelCopy, pixels, 3 * count);
    std::memcpy(slotCopy, slots, 3 * count);
    DiffRun24(pixelCopy, slotCopy);
    std::memcpy(pixels, pixelCopy, 3 * count);
    std::memcpy(slots, slotCopy, 3 * count);
}

}  // namespace

void DiffRow24(uint8_t* pixels, uint8_t* slots, int width) {
    int x = 0;
    for (; x + kRunPixels <= width; x += kRunPixels) {
        DiffRun24(pixels + 3 * x, slots + 3 * x);
    }
    if (x < width) {
        DiffShortRun24(pixels + 3 * x, slots + 3 * x, width - x);
    }
}

}  // namespace diff_effect

namespace {

// The rows of a 24-bit frame, each through the body the processor and the cap allow.
void DiffRows24(uint8_t* pixels, uint8_t* slots, int width, int height, int stride) {
    auto* row = diff_effect::DiffRow24;
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            row = diff_effect::DiffRow24Avx2;
        }
    }
    for (int y = 0; y < height; ++y) {
        row(pixels + static_cast<size_t>(y) * stride, slots + static_cast<size_t>(y) * stride,
            width);
    }
}

}  // namespace

int DiffEffect(BITMAPINFOHEADER* pFrame, uint8_t* pPrevStore) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return 0;
    }
    uint8_t* pixels = FramePixels(pFrame);
    if (layout.pixelBytes == 3) {
        DiffRows24(pixels, pPrevStore, layout.width, layout.height, layout.stride);
        return 0;
    }
    for (int y = 0; y < layout.height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * layout.stride;
        uint8_t* slots = pPrevStore + static_cast<size_t>(y) * layout.stride;
        for (int x = 0; x < layout.width; ++x) {
            diff_effect::DiffPixel(row + x * layout.pixelBytes, slots + x * layout.pixelBytes);
        }
    }
    return 0;
}
