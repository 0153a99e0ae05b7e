#pragma once
// Connected regions of a depth map: the pixels of a mask, cut into runs along each row where
// neighbouring depths are continuous (one surface), and runs of neighbouring rows that touch
// without a jump in depth joined into one region.

#include <cstdint>
#include <vector>

namespace tracker {

// Neighbouring pixels belong to one surface when their depths differ by less than this.
inline int ContinuityMargin(int depth_mm) {
    return 50 + static_cast<int>(4.0e-6f * static_cast<float>(depth_mm) * depth_mm);
}

// A row's stretch of depth-continuous mask pixels.
struct DepthRun {
    int row, first, last;  // columns [first, last]
    int32_t region;        // its region's number
};

class DepthRegions {
public:
    // Finds the regions of the `mask` pixels (one byte per pixel, non-zero: in) of the depth
    // map. Regions are numbered in the order their first pixel comes in the scan. With
    // `dropSpecks`, a pixel joined to none of its four neighbours is left out (no run, no
    // region): fragmented depth, where nearly every pixel is one, then costs little.
    void Find(const uint16_t* depth_mm, const uint8_t* mask, int width, int height,
              bool dropSpecks = false);

    // In scan order: by row, and along the row.
    const std::vector<DepthRun>& runs() const { return runs_; }
    int regionCount() const { return regionCount_; }

private:
    std::vector<DepthRun> runs_;
    std::vector<int32_t> rowRuns_;  // per row: its first run; one more entry ends the last row
    std::vector<int32_t> parent_;   // union-find over runs
    int regionCount_ = 0;
};

}  // namespace tracker
