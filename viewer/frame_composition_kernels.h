#pragma once
// The composition's walk as its two bodies share it, inside the composition core: the portable
// walk (frame_composition.cpp) and the AVX2 steps of a row and of the slot table
// (frame_composition_avx2.cpp, compiled with -mavx2 and only on x86-64, where CMake sets
// SALTIRO_CPU_X86_BODIES to 1). The walk chooses between them on each composition through
// cpu::Uses.

#include <cstdint>

#include "sensor/sensor_source.h"
#include "viewer/frame_composition.h"
#include "viewer/frame_composition_histogram.h"

namespace composition {

// Which camera pixels the image pass copies, decided once per frame.
enum class ImagePass {
    Skipped,
    NearOrWithoutDepth,  // depth 0, or nearness at least the image threshold
    UsersOnly,           // Labeling in DISPLAY_IMAGE: label not 0
};

// What the depth pass paints on the pixels with a histogram entry: the first rule that
// applies, decided once per frame since it hangs on the settings and the user state alone.
enum class DepthPass {
    Skipped,
    CalibrationRed,  // a user is being calibrated: red, in every mode
    Grey,            // the effect modes
    UserColours,     // Labeling: users in their colour, other pixels unchanged
    InvertedDepth,   // near is dark, down to the depth threshold
};

// What the walk needs besides the maps.
struct WalkContext {
    const FrameMaps& maps;
    const float* pHistogram;
    DepthRange depths;  // the only depths with an entry that the walk meets
    uint8_t* pBottomRow;
    int nStride;
    int nImageColumns;  // the part of the image that lies inside the depth map
    int nImageRows;
    float fImageThreshold;
    int nDepthThreshold;
};

// The fast walk, for frames whose camera image covers the depth map (the sensor set-up makes
// them the same size): every rule that hangs on the depth alone is looked up in a table of one
// word per depth slot, built once per frame from the histogram, and every pixel is written
// whole, so the frame needs no clearing first.
//
// A slot's word: bits 0 to 23 the depth pass's colour (blue, green, red; the nearness alone for
// the users' colours, which also hang on the label), kPaints when the depth pass paints, and
// kCopiesCamera when the image pass copies the camera pixel.
inline constexpr unsigned DEPTH_SLOTS =
    DEPTH_HISTOGRAM_SIZE + 1;  // the last one: every depth beyond
inline constexpr uint32_t kPaints = 1u << 24;
inline constexpr uint32_t kCopiesCamera = 1u << 31;
inline constexpr uint32_t kColourBits = 0x00FFFFFFu;

// The users' colours as masks for the vector walk: for each row of g_aUserColors, the bytes
// (blue, green, red of a packed word) whose factor is 1 and those whose factor is 1/2, so that
// a colour is (v in every byte & the first) | (v / 2 in every byte & the second). Null when a
// factor is any other number: the vector walk then leaves user colours to the portable code.
struct UserColourMasks {
    alignas(32) uint32_t anWhole[16] = {};
    alignas(32) uint32_t anHalf[16] = {};
};

const UserColourMasks* VectorUserColourMasks();

// The image pass's rule as a depth limit for the vector steps.
unsigned CopyLimit(const WalkContext& c);

// The vector steps over the row's pixels, as the portable walk's SlotPixel: returns the pixel
// from which the portable walk finishes the row. Without `kBeyond`, the frame has no depth
// beyond the histogram's. `bRuns` carries from row to row whether blocks of one depth paid.
template <ImagePass kImage, DepthPass kDepth, bool kBeyond>
int ComposeRowAvx2(const uint16_t* pDepth, const uint16_t* pLabel, const uint8_t* pRgb,
                   uint8_t* pRow, int nWidth, const uint32_t* pSlots,
                   const UserColourMasks* pUserMasks, unsigned nCopyLimit, bool& bRuns);

// The slots of the depths c.depths.nFirst to nLast, all with a histogram entry, as the walk's
// slot table holds them.
template <ImagePass kImage, DepthPass kDepth>
void FillSlotRangeAvx2(const WalkContext& c, uint32_t* pSlots);

}  // namespace composition
