#pragma once
// The sensor's pinhole projection, the same one OpenNI applies to a depth node when it
// converts between real-world and projective coordinates:
//   x = W/2 + X / Z * W / (2 tan(hfov/2)),   y = H/2 - Y / Z * H / (2 tan(vfov/2)).
// Pixel (i, j) covers projective [i, i+1) x [j, j+1); the renderer samples its centre.

#include "scene/vec3.h"

namespace scene {

class CameraProjection {
public:
    CameraProjection(int width, int height, double fovHorizontalRad, double fovVerticalRad);

    // Projective (x, y) in pixels, z unchanged (millimetres).
    Vec3 ToProjective(Vec3 world) const;
    Vec3 ToRealWorld(Vec3 projective) const;

    int width() const { return width_; }
    int height() const { return height_; }
    double focalX() const { return focalX_; }
    double focalY() const { return focalY_; }
    double centreX() const { return width_ / 2.0; }
    double centreY() const { return height_ / 2.0; }

private:
    int width_, height_;
    double focalX_, focalY_;  // pixels per unit of X/Z and Y/Z
};

double DegreesToRadians(double degrees);

}  // namespace scene
