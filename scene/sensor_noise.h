#pragma once
// What a structured-light depth camera does to the depth it measures, for scenes that ask for
// it (the `sensor` block's `noise`): depth comes from the disparity of a projected pattern, so
//  - depths are quantised in disparity steps, which grow with the square of the distance;
//  - the pattern jitters a little from frame to frame (temporal noise, a fraction of a step);
//  - the projector sits beside the camera, so a strip of what lies behind every near edge
//    gets no pattern (the projector's shadow) and reads 0;
//  - at silhouette edges, where depth jumps, some pixels read 0.
// The result depends only on the map and the frame number: frame k always looks the same.

#include <cstdint>
#include <vector>

#include "scene/camera_projection.h"

namespace scene {

struct SensorNoise {
    // Disparity units per millimetre of 1/z: a step of z^2 / kDisparityScale millimetres
    // (about 18 mm at 2.5 m, 46 mm at 4 m).
    static constexpr double kDisparityScale = 350000.0;
    static constexpr double kJitterSteps = 0.3;    // temporal noise, standard deviation in steps
    static constexpr double kBaselineMm = 75.0;    // projector to camera, the projector to the left
    static constexpr int kEdgeJumpMm = 80;         // a jump in depth this large is an edge
    static constexpr double kEdgeDropShare = 0.5;  // edge pixels that read 0
};

// Columns [first, end) of one row.
struct ColumnRange {
    int first = 0, end = 0;
};

// Applies the noise to `depth_mm` (width x height, row 0 at the top) of frame `frame`, and
// clears the labels of pixels that lost their depth. `shadowShare` below 1 keeps only that
// part of each projector's shadow, nearest its edge (a registered map's holes are narrower).
// `kept`, when given, holds one range per row: the pixels whose depth the caller keeps. The
// others (a camera's border bands) are left to the caller, which must clear their depth and
// label; their depth still casts its shadow on the kept ones, which measure as without `kept`.
void ApplySensorNoise(const CameraProjection& projection, int frame,
                      std::vector<uint16_t>& depth_mm, std::vector<uint16_t>& labels,
                      double shadowShare = 1.0, const std::vector<ColumnRange>* kept = nullptr);

}  // namespace scene
