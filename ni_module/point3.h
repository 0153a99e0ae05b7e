#pragma once
// A point or direction in a sensor's real-world space: millimetres, x to the right, y up, z away
// from the sensor. Whether x is as the unmirrored sensor sees it or as a (mirrored) map shows it
// is the user's to say.

#include <cmath>

namespace ni_module {

struct Point3 {
    float x = 0, y = 0, z = 0;
};

inline Point3 operator+(Point3 a, Point3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Point3 operator-(Point3 a, Point3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point3 operator*(Point3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(Point3 a, Point3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Length(Point3 a) {
    return std::sqrt(Dot(a, a));
}
inline Point3 Lerp(Point3 a, Point3 b, float t) {
    return a + (b - a) * t;
}

}  // namespace ni_module
