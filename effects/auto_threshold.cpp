#include "effects/auto_threshold.h"

#include <array>
#include <utility>

#include "effects/frame_layout.h"

namespace {

constexpr int kGreyLevels = 256;
constexpr int kResultSize = 9;
constexpr int kThresholdSlot = 7;

// Consecutive pixels are counted in different tables: runs of one grey value, common in these
// pictures, would otherwise make every count wait for the one before.
constexpr int kTables = 8;
using CountTables = std::array<std::array<int, kTables>, kGreyLevels>;

// Counts `count` pixels `step` bytes apart by their first byte.
void CountGreyLevels(const uint8_t* pixel, int count, int step, CountTables& tables) {
    int x = 0;
    for (; x + kTables <= count; x += kTables, pixel += kTables * step) {
        [&]<size_t... k>(std::index_sequence<k...>) {
            (++tables[pixel[k * step]][k], ...);
        }
        (std::make_index_sequence<kTables>{});
    }
    for (; x < count; ++x, pixel += step) {
        ++tables[*pixel][0];
    }
}

}  // namespace

int AutoThreshold(const BITMAPINFOHEADER* pFrame) {
    FrameLayout layout;
    if (!ReadFrameLayout(pFrame, layout)) {
        return -1;
    }
    CountTables tables{};
    const uint8_t* pixels = FramePixels(pFrame);
    for (int y = 0; y < layout.height; ++y) {
        CountGreyLevels(pixels + static_cast<size_t>(y) * layout.stride, layout.width,
                        layout.pixelBytes, tables);
    }
    std::array<int, kGreyLevels> histogram{};
    for (int g = 0; g < kGreyLevels; ++g) {
        for (int k = 0; k < kTables; ++k) {
            histogram[g] += tables[g][k];
        }
    }
    std::array<int, kResultSize> result{};
    OtsuThreshold(result.data(), histogram.data(), layout.width * layout.height);
    return result[kThresholdSlot];
}
