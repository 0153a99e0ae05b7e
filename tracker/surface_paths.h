#pragma once
// Distances along a body's surface: a user's sampled points on their grid of pixels, each
// joined to its eight grid neighbours where their depths are continuous. The shortest path
// from a shoulder to a point of the arm runs along the arm, however it bends: the hand is
// the arm's far end along it, also when it is raised back towards the shoulder.

#include <cstdint>
#include <vector>

#include "tracker/depth_frame.h"

namespace tracker {

// A user's points sampled on a grid: every `step`-th pixel of every `step`-th row of the
// user's bounds.
struct SampledPoints {
    std::vector<Point3> points;
    std::vector<int32_t> cells;  // per point: its cell, column + row * gridWidth
    std::vector<int32_t> grid;   // per cell: its point, or -1
    int gridWidth = 0, gridHeight = 0;
    int left = 0, top = 0, step = 1;  // the pixel of cell (0, 0), and the sampling step

    // The picture's column of a point.
    int Column(int point) const { return left + (cells[point] % gridWidth) * step; }
};

// Shortest distances along the surface (millimetres) to every point that `member` marks,
// walking between members that are grid neighbours and lie less than `maxStep_mm` apart.
// `distance` (one entry per point) holds on entry the distance at which each start point
// starts (0 or more), -1 elsewhere; on return -1 is left where no path reaches.
void SurfaceDistances(const SampledPoints& sampled, const std::vector<uint8_t>& member,
                      float maxStep_mm, std::vector<float>& distance);

}  // namespace tracker
