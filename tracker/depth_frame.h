#pragma once
// One depth map as the tracker reads it, with the projection that maps its pixels to
// real-world millimetres: x to the right as the map shows it, y up, z away from the sensor.
// Pixel (i, j) is the ray through its centre, (i + 0.5, j + 0.5) in projective coordinates.

#include <cmath>
#include <cstdint>

#include "ni_module/point3.h"

namespace tracker {

using Point3 = ni_module::Point3;
using ni_module::Dot;
using ni_module::Length;

struct DepthFrame {
    int width = 0, height = 0;
    const uint16_t* depth_mm = nullptr;  // width * height, row 0 at the top, 0 = no depth
    double fov_h_rad = 0, fov_v_rad = 0;
    // The map is turned left to right (a mirrored sensor node): a user's left side then shows
    // at smaller x.
    bool mirrored = false;
};

// The pinhole projection of a frame.
class FrameProjection {
public:
    explicit FrameProjection(const DepthFrame& frame)
        : centreX_(frame.width / 2.0f),
          centreY_(frame.height / 2.0f),
          inverseFocalX_(static_cast<float>(2.0 * std::tan(frame.fov_h_rad / 2.0) / frame.width)),
          inverseFocalY_(static_cast<float>(2.0 * std::tan(frame.fov_v_rad / 2.0) / frame.height)) {
    }

    // The real-world point seen at pixel (i, j) at depth z.
    Point3 ToWorld(int i, int j, float z) const {
        return {(i + 0.5f - centreX_) * inverseFocalX_ * z,
                (centreY_ - (j + 0.5f)) * inverseFocalY_ * z, z};
    }
    // Projective coordinates (pixels) of a real-world point; z unchanged.
    Point3 ToProjective(Point3 world) const {
        if (world.z <= 0) {
            return {0, 0, world.z};
        }
        return {centreX_ + world.x / (world.z * inverseFocalX_),
                centreY_ - world.y / (world.z * inverseFocalY_), world.z};
    }
    // The real-world area one pixel covers at depth z, in square millimetres.
    float PixelArea(float z) const { return inverseFocalX_ * inverseFocalY_ * z * z; }
    float inverseFocalX() const { return inverseFocalX_; }

private:
    float centreX_, centreY_;
    float inverseFocalX_, inverseFocalY_;  // millimetres per pixel at a depth of 1 mm
};

}  // namespace tracker
