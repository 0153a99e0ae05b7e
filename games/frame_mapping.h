#pragma once
// From depth-map (projective) pixels to the off-screen picture: x' = m_nFrameWidth x x / XRes
// and y' = m_nFrameHeight x y / YRes, in floating point, turned into pixels by truncation only
// when drawn.

#include <climits>

#include "sensor/sensor_source.h"

inline float MapToFrame(float fProjective, int nFrameSize, unsigned nResolution) {
    return static_cast<float>(nFrameSize) * fProjective / static_cast<float>(nResolution);
}

// Whether the sensor has a depth map to map from yet (its resolution is 0 before the first
// frame).
inline bool HasDepthMap(JointSource& sensor) {
    return sensor.DepthXRes() != 0 && sensor.DepthYRes() != 0;
}

// Truncates toward zero. A joint far outside the picture, or one the sensor placed nowhere
// (not a number), lands on a coordinate far outside every picture instead of overflowing.
inline int TruncateTowardZero(float fCoordinate) {
    constexpr int kFarOutside = INT_MAX / 4;
    if (!(fCoordinate > -static_cast<float>(kFarOutside))) {
        return -kFarOutside;
    }
    if (fCoordinate > static_cast<float>(kFarOutside)) {
        return kFarOutside;
    }
    return static_cast<int>(fCoordinate);
}
