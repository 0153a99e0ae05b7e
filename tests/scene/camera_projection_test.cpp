/*
 * Checks the conversion between real-world millimetres and map pixels in both directions: the view
 * centre, the corner of the field of view, and two points sent there and back.
 */
#include "scene/camera_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CameraProjection, CentreOfViewAndEdgesOfTheFieldOfView) {
    const double h = scene::DegreesToRadians(57), v = scene::DegreesToRadians(43);
    const scene::CameraProjection projection(640, 480, h, v);
    const scene::Vec3 centre = projection.ToProjective({0, 0, 2000});
    EXPECT_FLOAT_EQ(centre.x, 320.0f);
    EXPECT_FLOAT_EQ(centre.y, 240.0f);
    EXPECT_FLOAT_EQ(centre.z, 2000.0f);
    // A point on the edge of the field of view lands on the edge of the map; up is row 0.
    const float z = 3000.0f;
    const scene::Vec3 rightTop = projection.ToProjective(
        {static_cast<float>(z * std::tan(h / 2)), static_cast<float>(z * std::tan(v / 2)), z});
    EXPECT_NEAR(rightTop.x, 640.0f, 1e-3);
    EXPECT_NEAR(rightTop.y, 0.0f, 1e-3);
}

TEST(CameraProjection, RealWorldAndProjectiveRoundTrip) {
    const scene::CameraProjection projection(320, 240, 1.0, 0.75);
    // With a horizontal field of 1 radian the first point lands near column -33, left of the map,
    // so neither direction may clamp to the map's edges.
    for (const scene::Vec3 point :
         {scene::Vec3{-812.5f, 300.25f, 1234.0f}, scene::Vec3{5, -900, 4000}}) {
        const scene::Vec3 back = projection.ToRealWorld(projection.ToProjective(point));
        EXPECT_NEAR(back.x, point.x, 1e-2);
        EXPECT_NEAR(back.y, point.y, 1e-2);
        // Depth passes through untouched, hence exact equality where x and y get a tolerance.
        EXPECT_EQ(back.z, point.z);
    }
}

}  // namespace
