#pragma once
// The pixel work of one frame: from the sensor's maps and the viewer's settings to the picture
// in the frame buffer. Free of the sensor framework and of the window, so that it can be fed
// exact maps.

#include <cstdint>
#include <span>

#include "platform/drawing/bitmap_info.h"
#include "platform/runtime/win_types.h"
#include "sensor/sensor_source.h"

// Depths 1 to 7999 mm have a histogram entry; 0 (no depth) and 8000 and beyond have none.
inline constexpr int DEPTH_HISTOGRAM_SIZE = 8000;
inline constexpr int USER_COLOR_COUNT = 10;

// Nearness of every depth of the current frame, 0 (farthest) to 256, rebuilt by every
// composition. Entry 0 stays 0.
extern float g_afDepthHistogram[DEPTH_HISTOGRAM_SIZE];

// Blue, green and red factors of the user colours, chosen by label modulo USER_COLOR_COUNT.
extern const float g_aUserColors[USER_COLOR_COUNT][3];

// The viewer's settings that decide what the picture shows.
struct CompositionSettings {
    int nDisplayMode = 0;  // DISPLAY_NONE ... DISPLAY_LAPLACIAN
    BOOL bLabeling = FALSE;
    int nDepthThreshold = 20;
    int nImageThreshold = 200;
};

// Composes the frame's picture into `pFrame`, which must hold at least width x height pixels
// (PrepareFrameBuffers sees to that): resets its header to the map's size, clears it, rebuilds
// `afDepthHistogram` from the depth map, then runs the image pass and the depth pass.
// `nSkeletonState` is the user state as read at the start of the frame (1: a calibration is
// under way, which turns every pixel with depth red).
//
// The image pass covers the part of the image that lies inside the depth map; the sensor
// set-up makes the two the same size.
//
// Returns false, leaving frame and histogram untouched, when the depth map or the image is
// missing or the map is empty: the caller then skips the frame.
bool ComposeFramePixels(const FrameMaps& maps, const CompositionSettings& settings,
                        int nSkeletonState, std::span<float, DEPTH_HISTOGRAM_SIZE> afDepthHistogram,
                        BITMAPINFOHEADER* pFrame);
