#include "effects/auto_threshold.h"

#include <array>

#include "effects/frame_layout.h"

namespace {

constexpr int kGreyLevels = 256;
constexpr int kResultSize = 9;
constexpr int kThresholdSlot = 7;

// Counts `count` pixels `step` bytes apart by their first byte. Consecutive pixels go to
// different tables: runs of one grey value, common in these pictures, would otherwise make
// every count wait for the one before.
void CountGreyLevels(const uint8_t* pixel, int count, int step,
                     std::array<std::array<int, kGreyLevels>, 4>& tables) {
    int x = 0;
    for (; x + 4 <= count; x += 4, pixel += 4 * step) {
        ++tables[0][pixel[0]];
        ++tables[1][pixel[step]];
        ++tables[2][pixel[2 * step]];
        ++tables[3][pixel[3 * step]];
    }
    for (; x < count; ++x, pixel += step) {
        ++tables[0][pixel[0]];
    }
}

}  // namespace

int AutoThreshold(const BITMAPINFOHEADER* pFrame) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return -1;
    }
    std::array<std::array<int, kGreyLevels>, 4> tables{};
    const uint8_t* pixels = FramePixels(pFrame);
    for (int y = 0; y < layout.height; ++y) {
        CountGreyLevels(pixels + static_cast<size_t>(y) * layout.stride, layout.width,
                        layout.pixelBytes, tables);
    }
    std::array<int, kGreyLevels> histogram{};
    for (int g = 0; g < kGreyLevels; ++g) {
        histogram[g] = tables[0][g] + tables[1][g] + tables[2][g] + tables[3][g];
    }
    std::array<int, kResultSize> result{};
    OtsuThreshold(result.data(), histogram.data(), layout.width * layout.height);
    return result[kThresholdSlot];
}
