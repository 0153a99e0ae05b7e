#pragma once
// The renderer's row kernel, shared by its portable body (frame_renderer.cpp) and its vector
// body (frame_renderer_avx2.cpp, compiled for AVX2). Both are this one template, so they give
// the same bytes: single-precision operations round alike in every instruction set, and none
// is fused.
//
// Everything here but the row's plain struct has internal linkage on purpose: the vector
// file's copy of a helper must never be the one the linker hands to portable code. The body
// calls no inline function of another header for the same reason (builtins and selects, not
// std::sqrt and std::max).

#include <cstdint>
#include <limits>

namespace scene {

// What one row of one shape needs, in single precision (FrameRenderer::RasterizeShape says
// what each is).
struct ShapeRow {
    bool sphere = true;
    float fry = 0, ddRow = 0, eA = 0, eB = 0, ax = 0, bx = 0, ccA = 0, ccB = 0;
    float qx = 0, bdRow = 0, bax = 0, bay = 0, baz = 0, baba = 0, wx = 0, wy = 0, wz = 0, k0 = 0,
          baoa = 0;
};

// One run of pixels that one shape took, shaded with one colour (every part but the head).
struct RunShading {
    float ax = 0, ay = 0, az = 0;  // the shape's first centre
    float axisX = 0, axisY = 0, axisZ = 0, inverseAxisSquared = 0, inverseRadius = 0;
    float ry = 0;  // the row's ray
    float minDepth = 0, maxDepth = 0;
    uint8_t r = 0, g = 0, b = 0;
    uint16_t label = 0;
};

namespace {

constexpr float kRowNoSurface = std::numeric_limits<float>::infinity();

// std::max(x, 0.0f), NaN included.
inline float AtLeastZero(float x) {
    return x < 0.0f ? 0.0f : x;
}

// The distances of a row's span to one shape, then the depth test against the z-buffer.
inline void RasterizeRowBody(const ShapeRow& s, const float* __restrict rays, int count,
                             float* __restrict distances, float* __restrict depths,
                             int32_t* __restrict owners, int32_t index) {
    if (s.sphere) {
        for (int k = 0; k < count; ++k) {
            const float rx = rays[k];
            const float dd = rx * rx + s.ddRow;
            const float bA = rx * s.ax + s.eA;
            const float hA = bA * bA - dd * s.ccA;
            const float tA = (bA - __builtin_sqrtf(AtLeastZero(hA))) / dd;
            distances[k] = ((hA >= 0.0f) & (tA > 0.0f)) ? tA : kRowNoSurface;
        }
    } else {
        for (int k = 0; k < count; ++k) {
            const float rx = rays[k];
            const float qy = s.baz * rx - s.bax, qz = s.bax * s.fry - s.bay * rx;
            const float k2 = s.qx * s.qx + qy * qy + qz * qz;
            const float k1 = s.wx * s.qx + s.wy * qy + s.wz * qz;
            const float disc = k1 * k1 - k2 * s.k0;
            const float tBody = (-k1 - __builtin_sqrtf(AtLeastZero(disc))) / k2;
            const float along = s.baoa + tBody * (s.bax * rx + s.bdRow);
            const bool body = (disc >= 0.0f) & (tBody > 0.0f) & (along > 0.0f) & (along < s.baba);
            // Past an end of the cylinder: the end caps decide.
            const float dd = rx * rx + s.ddRow;
            const float bA = rx * s.ax + s.eA;
            const float hA = bA * bA - dd * s.ccA;
            const float tA = (bA - __builtin_sqrtf(AtLeastZero(hA))) / dd;
            const float bB = rx * s.bx + s.eB;
            const float hB = bB * bB - dd * s.ccB;
            const float tB = (bB - __builtin_sqrtf(AtLeastZero(hB))) / dd;
            const float capA = ((hA >= 0.0f) & (tA > 0.0f)) ? tA : kRowNoSurface;
            const float capB = ((hB >= 0.0f) & (tB > 0.0f)) ? tB : kRowNoSurface;
            const float cap = capA < capB ? capA : capB;
            distances[k] = body ? tBody : cap;
        }
    }
    for (int k = 0; k < count; ++k) {
        const bool nearer = distances[k] < depths[k];
        depths[k] = nearer ? distances[k] : depths[k];
        owners[k] = nearer ? index : owners[k];
    }
}

// The light that brightens surfaces turned to it: above, left of and behind the sensor.
constexpr float kLightX = -0.3638f, kLightY = 0.5717f, kLightZ = -0.7352f;

// A colour channel brightened or darkened: `factor` is positive, only the top needs a limit.
inline uint8_t ShadeChannel(uint8_t channel, float factor) {
    const int32_t value = static_cast<int32_t>(channel * factor);
    return static_cast<uint8_t>(value < 255 ? value : 255);
}

// What FrameRenderer::ShadePixel does for a pixel of such a run, for `count` pixels at once,
// without branches: the same operations in the same order (std::max(a, b) is a < b ? b : a,
// std::min(a, b) is b < a ? b : a, also for NaN). `rays` and `distances` are the pixels' ray
// directions and z-buffer distances; `rgb`, `depths` and `labels` point at the run's first
// pixel of the maps. Depths lie within 0 and 65535 where they are kept (the scene's limits).

inline void ShadeRunBody(const RunShading& run, const float* __restrict rays,
                         const float* __restrict distances, int count, uint8_t* __restrict rgb,
                         uint16_t* __restrict depths, uint16_t* __restrict labels) {
    for (int k = 0; k < count; ++k) {
        const float rx = rays[k], z = distances[k];
        const float px = rx * z - run.ax, py = run.ry * z - run.ay, pz = z - run.az;
        const float along =
            (px * run.axisX + py * run.axisY + pz * run.axisZ) * run.inverseAxisSquared;
        const float atLeastZero = along < 0.0f ? 0.0f : along;
        const float s = 1.0f < atLeastZero ? 1.0f : atLeastZero;
        const float nx = (px - s * run.axisX) * run.inverseRadius;
        const float ny = (py - s * run.axisY) * run.inverseRadius;
        const float nz = (pz - s * run.axisZ) * run.inverseRadius;
        const float dot = nx * kLightX + ny * kLightY + nz * kLightZ;
        const float diffuse = 0.0f < dot ? dot : 0.0f;
        const float factor = 0.42f + 0.62f * diffuse;
        rgb[k * 3] = ShadeChannel(run.r, factor);
        rgb[k * 3 + 1] = ShadeChannel(run.g, factor);
        rgb[k * 3 + 2] = ShadeChannel(run.b, factor);
        const bool inRange = (z >= run.minDepth) & (z <= run.maxDepth);
        depths[k] = inRange ? static_cast<uint16_t>(static_cast<int32_t>(z + 0.5f)) : 0;
        labels[k] = inRange ? run.label : 0;
    }
}

}  // namespace

namespace avx2 {
// ShadeRunBody as AVX2 code; only where cpu::Uses(cpu::Tier::Avx2).
void ShadeRun(const RunShading& run, const float* rays, const float* distances, int count,
              uint8_t* rgb, uint16_t* depths, uint16_t* labels);
// RasterizeRowBody as AVX2 code; only where cpu::Uses(cpu::Tier::Avx2).
void RasterizeRow(const ShapeRow& s, const float* rays, int count, float* distances, float* depths,
                  int32_t* owners, int32_t index);
}  // namespace avx2

}  // namespace scene
