/*
 * Maps points between real-world millimetres and image pixels, using focal lengths worked out once
 * from the image size and the two view angles. The y axis flips on the way, since image rows count
 * downwards.
 */
#include "scene/camera_projection.h"

#include <cmath>
#include <numbers>

namespace scene {

CameraProjection::CameraProjection(int width, int height, double fovHorizontalRad,
                                   double fovVerticalRad)
    : width_(width),
      height_(height),
      focalX_(width / (2.0 * std::tan(fovHorizontalRad / 2.0))),
      focalY_(height / (2.0 * std::tan(fovVerticalRad / 2.0))) {}

Vec3 CameraProjection::ToProjective(Vec3 world) const {
    if (world.z == 0.0f) {
        return Vec3{0, 0, 0};  // a point at the sensor itself has no projection
    }
    // With a width of 640 and a 90 degree view the focal length is 320, so X = 500 at Z = 1000
    // lands at 320 + 160 = 480.
    const double x = centreX() + world.x / static_cast<double>(world.z) * focalX_;
    const double y = centreY() - world.y / static_cast<double>(world.z) * focalY_;
    return Vec3{static_cast<float>(x), static_cast<float>(y), world.z};
}

Vec3 CameraProjection::ToRealWorld(Vec3 projective) const {
    const double z = projective.z;
    const double x = (projective.x - centreX()) / focalX_ * z;
    const double y = (centreY() - projective.y) / focalY_ * z;
    return Vec3{static_cast<float>(x), static_cast<float>(y), projective.z};
}

double DegreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace scene
