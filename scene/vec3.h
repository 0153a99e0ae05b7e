#pragma once
// A point or direction in the sensor's real-world space: millimetres, x to the right as the
// unmirrored sensor sees it, y up, z away from the sensor. The modules' one point type
// (ni_module/point3.h) under the scene's name.

#include "ni_module/point3.h"

namespace scene {

using Vec3 = ni_module::Point3;
using ni_module::Dot;
using ni_module::Length;
using ni_module::Lerp;

}  // namespace scene
