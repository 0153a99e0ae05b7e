#include "scene/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpu/features.h"
#include "scene/frame_renderer_kernel.h"

namespace scene {
namespace {

// Infinity loses every `<` test against a real distance and against itself, so a miss needs no
// separate flag in the depth test.
constexpr float kNoSurface = std::numeric_limits<float>::infinity();

struct Direction {
    float x, y, z;
};

// Towards the light that brightens surfaces turned to it: above, left of and behind the sensor.
constexpr Direction kLight{kLightX, kLightY, kLightZ};

// `factor` is positive: only the top needs a limit. Limited after the conversion, the same
// value as before it, but a select where the float's limit compiled to a branch that bright
// pixels mispredict.
inline uint8_t Shade(uint8_t channel, float factor) {
    const int32_t value = static_cast<int32_t>(channel * factor);
    return static_cast<uint8_t>(value < 255 ? value : 255);
}

inline void PutColor(uint8_t* pixel, Rgb color, float factor) {
    pixel[0] = Shade(color.r, factor);
    pixel[1] = Shade(color.g, factor);
    pixel[2] = Shade(color.b, factor);
}

// The light direction has unit length, so the result runs from 0.42 for a surface turned away to
// 1.04 for one facing the light. The slight excess over 1 is why Shade limits the top.
inline float Lit(Direction normal) {
    const float diffuse =
        std::max(0.0f, normal.x * kLight.x + normal.y * kLight.y + normal.z * kLight.z);
    return 0.42f + 0.62f * diffuse;
}

// The colour of a point on the head, from its outward normal: a face turned to the sensor
// with eyes and mouth, hair on top and behind.
Rgb HeadColor(Direction n, const BodyColors& colors) {
    // The sensor side is negative z, so a small n.z means the front of the head. A normal of (0.3,
    // 0.2, -0.93) falls on an eye, while (0, 0, -1) is plain skin. Taking |n.x| gives both eyes
    // from one test.
    const bool face = n.z < -0.3f && n.y < 0.42f;
    if (!face) {
        return colors.hair;
    }
    const float side = std::fabs(n.x);
    if (n.z < -0.75f && n.y > 0.1f && n.y < 0.26f && side > 0.2f && side < 0.42f) {
        return Rgb{38, 28, 26};
    }
    if (n.z < -0.8f && n.y > -0.46f && n.y < -0.36f && side < 0.2f) {
        return Rgb{168, 82, 78};
    }
    return colors.skin;
}

Rgb PartColor(BodyPart part, const BodyColors& colors) {
    switch (part) {
        case BodyPart::Skin:
        case BodyPart::Head:
            return colors.skin;
        case BodyPart::Shirt:
            return colors.shirt;
        case BodyPart::Trousers:
            return colors.trousers;
        case BodyPart::Shoes:
            return colors.shoes;
        case BodyPart::Hair:
            return colors.hair;
        case BodyPart::Coat:
            return colors.coat;
        case BodyPart::Skirt:
            return colors.skirt;
    }
    return colors.skin;
}

// The portable body; the AVX2 one is the same template compiled for AVX2.
void ShadeRun(const RunShading& run, const float* rays, const float* distances, int count,
              uint8_t* rgb, uint16_t* depths, uint16_t* labels) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            avx2::ShadeRun(run, rays, distances, count, rgb, depths, labels);
            return;
        }
    }
    ShadeRunBody(run, rays, distances, count, rgb, depths, labels);
}

}  // namespace

FrameRenderer::FrameRenderer(const SceneDescription& scene)
    : scene_(scene),
      minDepth_(static_cast<float>(scene.sensor.min_depth_mm)),
      maxDepth_(static_cast<float>(scene.sensor.max_depth_mm)),
      tilt_(scene.sensor.artefacts),
      collectHair_(scene.sensor.artefacts.hair_holes > 0.0f) {}

CameraProjection FrameRenderer::ProjectionFor(int width, int height) const {
    return CameraProjection(width, height, DegreesToRadians(scene_.sensor.fov_h_deg),
                            DegreesToRadians(scene_.sensor.fov_v_deg));
}

// Slots are refilled in turn, so a size not yet held overwrites the one built longest ago. The
// returned reference therefore stays good only until a later call needs that slot for another
// size.
const FrameRenderer::Backdrop& FrameRenderer::BackdropFor(int width, int height) {
    for (const Backdrop& backdrop : backdrops_) {
        if (backdrop.width == width && backdrop.height == height) {
            return backdrop;
        }
    }
    Backdrop& backdrop = backdrops_[nextBackdrop_];
    nextBackdrop_ = (nextBackdrop_ + 1) % static_cast<int>(backdrops_.size());
    backdrop.width = width;
    backdrop.height = height;
    BuildBackdrop(backdrop);
    return backdrop;
}

void FrameRenderer::BuildBackdrop(Backdrop& backdrop) const {
    const int w = backdrop.width, h = backdrop.height;
    const CameraProjection projection = ProjectionFor(w, h);
    backdrop.rayX.resize(w);
    backdrop.rayY.resize(h);
    backdrop.rayXf.resize(w);
    for (int i = 0; i < w; ++i) {
        backdrop.rayX[i] = (i + 0.5 - projection.centreX()) / projection.focalX();
        backdrop.rayXf[i] = static_cast<float>(backdrop.rayX[i]);
    }
    backdrop.rayYf.resize(h);
    for (int j = 0; j < h; ++j) {
        backdrop.rayY[j] = (projection.centreY() - (j + 0.5)) / projection.focalY();
        backdrop.rayYf[j] = static_cast<float>(backdrop.rayY[j]);
    }
    const size_t pixels = static_cast<size_t>(w) * h;
    backdrop.distance.assign(pixels, kNoSurface);
    backdrop.depth_mm.assign(pixels, 0);
    backdrop.rgb.assign(pixels * 3, 0);

    const Background& bg = scene_.background;
    const SensorSettings& sensor = scene_.sensor;
    for (int j = 0; j < h; ++j) {
        const double ry = backdrop.rayY[j];
        for (int i = 0; i < w; ++i) {
            // The pixel's ray in the world: (rx, ry, 1) in the sensor's space, turned where the
            // sensor is tilted. Distances along it are depths, since its forward part is 1.
            double ray[3];
            tilt_.ToWorld(backdrop.rayX[i], ry, 1.0, ray);
            const double rx = ray[0], wy = ray[1], wz = ray[2];
            double best = std::numeric_limits<double>::infinity();
            Rgb color{36, 38, 44};
            double factor = 1.0;
            bool returns = true;

            if (bg.has_wall && wz > 0) {
                best = bg.wall_z / wz;
                returns = bg.wall_returns;
                const double x = rx * best, y = wy * best;
                const double height = std::clamp((y - bg.floor_y) / 2500.0, 0.0, 1.0);
                const double spot =
                    std::exp(-(x * x + (y - 300.0) * (y - 300.0)) / (1800.0 * 1800.0));
                color = bg.wall_color;
                factor = (0.78 + 0.3 * height) * (1.0 + 0.18 * spot);
            }
            if (wy < 0) {
                const double t = bg.floor_y / wy;
                if (t < best) {
                    best = t;
                    returns = true;
                    const double x = rx * t;
                    const bool tile = (static_cast<int64_t>(std::floor(x / 600.0)) +
                                       static_cast<int64_t>(std::floor(t / 600.0))) %
                                          2 !=
                                      0;
                    color = bg.floor_color;
                    factor = (1.1 - 0.35 * std::clamp((t - 1000.0) / 5000.0, 0.0, 1.0)) *
                             (tile ? 0.93 : 1.0);
                }
            }
            for (const Box& box : bg.boxes) {
                // Slabs along the ray (rx, ry, 1); the axis that enters last gives the face.
                const double origin[3] = {0, 0, 0};
                const double dir[3] = {rx, wy, wz};
                const double lo[3] = {box.min.x, box.min.y, box.min.z};
                const double hi[3] = {box.max.x, box.max.y, box.max.z};
                double enter = 0, leave = std::numeric_limits<double>::infinity();
                int face = -1;
                bool hit = true;
                for (int axis = 0; axis < 3 && hit; ++axis) {
                    if (std::fabs(dir[axis]) < 1e-12) {
                        hit = origin[axis] >= lo[axis] && origin[axis] <= hi[axis];
                        continue;
                    }
                    double t0 = (lo[axis] - origin[axis]) / dir[axis];
                    double t1 = (hi[axis] - origin[axis]) / dir[axis];
                    if (t0 > t1) {
                        std::swap(t0, t1);
                    }
                    if (t0 > enter) {
                        enter = t0;
                        face = axis;
                    }
                    leave = std::min(leave, t1);
                    hit = enter <= leave;
                }
                if (hit && face >= 0 && enter < best) {
                    best = enter;
                    color = box.color;
                    returns = box.returns;
                    if (face == 1) {
                        factor = dir[1] < 0 ? 1.12 : 0.6;  // seen from above: the lit top
                    } else if (face == 2) {
                        factor = 0.95;
                    } else {
                        factor = 0.78;
                    }
                }
            }

            const size_t p = static_cast<size_t>(j) * w + i;
            PutColor(&backdrop.rgb[p * 3], color, static_cast<float>(factor));
            if (std::isfinite(best)) {
                backdrop.distance[p] = static_cast<float>(best);
                if (returns && best >= sensor.min_depth_mm && best <= sensor.max_depth_mm) {
                    backdrop.depth_mm[p] = static_cast<uint16_t>(std::lround(best));
                }
            }
        }
    }
}

inline bool FrameRenderer::ShadePixel(size_t pixel, float rx, float ry, float z,
                                      const PlacedShape& placed, const Target& out) const {
    const BodyShape& shape = placed.shape;
    const Vec3& a = shape.a;
    // Outward normal at the hit: from the nearest point of the axis (or the centre).
    const float px = rx * z - a.x, py = ry * z - a.y, pz = z - a.z;
    const float s = std::min(std::max((px * placed.axisX + py * placed.axisY + pz * placed.axisZ) *
                                          placed.inverseAxisSquared,
                                      0.0f),
                             1.0f);
    const Direction n{(px - s * placed.axisX) * placed.inverseRadius,
                      (py - s * placed.axisY) * placed.inverseRadius,
                      (pz - s * placed.axisZ) * placed.inverseRadius};
    Rgb color = placed.color;
    // Hair reads as hair whether it is a volume of its own or the head's shading.
    bool hair = shape.part == BodyPart::Hair;
    if (shape.part == BodyPart::Head) {
        Direction facing = n;
        if (tilt_.tilted()) {
            double world[3];
            tilt_.ToWorld(n.x, n.y, n.z, world);
            facing = Direction{static_cast<float>(world[0]), static_cast<float>(world[1]),
                               static_cast<float>(world[2])};
        }
        const Direction upright = facing;
        if (placed.turned) {
            facing.x = upright.x * placed.turnCos - upright.z * placed.turnSin;
            facing.z = upright.x * placed.turnSin + upright.z * placed.turnCos;
        }
        color = HeadColor(facing, placed.body->user->colors);
        const Rgb& hairColor = placed.body->user->colors.hair;
        hair = color.r == hairColor.r && color.g == hairColor.g && color.b == hairColor.b;
    }
    PutColor(out.rgb + pixel * 3, color, Lit(n));
    if (z >= minDepth_ && z <= maxDepth_) {
        out.depth[pixel] = static_cast<uint16_t>(z + 0.5f);
        out.labels[pixel] = placed.body->label;
    } else {
        out.depth[pixel] = 0;  // the body hides what lies behind, but the sensor reads nothing
        out.labels[pixel] = 0;
    }
    return hair;
}

void FrameRenderer::Render(const std::vector<PlacedBody>& bodies, int width, int height,
                           SceneFrame& out, bool withParts) {
    const Backdrop& backdrop = BackdropFor(width, height);
    const size_t pixels = static_cast<size_t>(width) * height;
    PrepareTarget(backdrop, out);
    if (withParts) {
        out.parts.assign(pixels, 0);
    } else {
        out.parts.clear();
    }
    hairPixels_.clear();

    // The shapes, and for every body the span of each row its shapes can reach.
    shapes_.clear();
    spans_.assign(bodies.size() * static_cast<size_t>(height), RowSpan{});
    for (size_t bodyIndex = 0; bodyIndex < bodies.size(); ++bodyIndex) {
        const PlacedBody& body = bodies[bodyIndex];
        RowSpan* spans = &spans_[bodyIndex * height];
        bodyShapes_.clear();
        AppendBodyShapes(body.pose, body.user->height_mm, body.yaw_deg, body.user->build,
                         body.user->clothing, bodyShapes_);
        if (tilt_.tilted()) {
            for (BodyShape& shape : bodyShapes_) {
                shape.a = tilt_.ToSensor(shape.a);
                shape.b = tilt_.ToSensor(shape.b);
            }
        }
        for (const BodyShape& shape : bodyShapes_) {
            const Area area = ShapeArea(shape, width, height);
            if (area.left > area.right || area.top > area.bottom) {
                continue;
            }
            for (int j = area.top; j <= area.bottom; ++j) {
                spans[j].first = std::min(spans[j].first, area.left);
                spans[j].last = std::max(spans[j].last, area.right);
            }
            PlacedShape placed{shape, &body, PartColor(shape.part, body.user->colors)};
            placed.axisX = shape.b.x - shape.a.x;
            placed.axisY = shape.b.y - shape.a.y;
            placed.axisZ = shape.b.z - shape.a.z;
            const float axisSquared = placed.axisX * placed.axisX + placed.axisY * placed.axisY +
                                      placed.axisZ * placed.axisZ;
            placed.inverseAxisSquared =
                shape.capsule && axisSquared > 1e-6f ? 1.0f / axisSquared : 0.0f;
            placed.inverseRadius = 1.0f / shape.radius;
            if (body.yaw_deg != 0.0f) {
                const float back = -body.yaw_deg * (3.14159265358979f / 180.0f);
                placed.turned = true;
                placed.turnCos = std::cos(back);
                placed.turnSin = std::sin(back);
            }
            shapes_.push_back(placed);
        }
    }
    if (shapes_.empty()) {
        return;
    }

    // Depth first, colour after: each pixel is shaded once, by the shape that won it. Only
    // what the bodies can reach takes part: per row, the columns any body's spans reach, their
    // overlaps merged (the frame's dirty spans, left to right), so that pixels where bodies
    // overlap are shaded once, not once per body, and the gaps between bodies not at all.
    zbuffer_.resize(pixels);
    owner_.resize(pixels);
    dirty_.clear();
    dirtyRows_.assign(static_cast<size_t>(height) + 1, 0);
    for (int j = 0; j < height; ++j) {
        const size_t rowStart = dirty_.size();
        for (size_t bodyIndex = 0; bodyIndex < bodies.size(); ++bodyIndex) {
            const RowSpan& span = spans_[bodyIndex * height + j];
            if (span.first > span.last) {
                continue;
            }
            // Kept in order of their first column: bodies are few, so a step of insertion.
            dirty_.push_back(span);
            for (size_t k = dirty_.size() - 1;
                 k > rowStart && dirty_[k - 1].first > dirty_[k].first; --k) {
                std::swap(dirty_[k - 1], dirty_[k]);
            }
        }
        // Spans that overlap or touch become one.
        size_t merged = rowStart;
        for (size_t k = rowStart; k < dirty_.size(); ++k) {
            if (merged > rowStart && dirty_[k].first <= dirty_[merged - 1].last + 1) {
                dirty_[merged - 1].last = std::max(dirty_[merged - 1].last, dirty_[k].last);
            } else {
                dirty_[merged++] = dirty_[k];
            }
        }
        dirty_.resize(merged);
        dirtyRows_[j + 1] = static_cast<uint32_t>(dirty_.size());
    }
    for (int j = 0; j < height; ++j) {
        const size_t row = static_cast<size_t>(j) * width;
        for (uint32_t k = dirtyRows_[j]; k < dirtyRows_[j + 1]; ++k) {
            const RowSpan& span = dirty_[k];
            std::copy(backdrop.distance.begin() + row + span.first,
                      backdrop.distance.begin() + row + span.last + 1,
                      zbuffer_.begin() + row + span.first);
            std::fill(owner_.begin() + row + span.first, owner_.begin() + row + span.last + 1, -1);
        }
    }
    for (size_t index = 0; index < shapes_.size(); ++index) {
        RasterizeShape(shapes_[index].shape, static_cast<int>(index), backdrop);
    }
    const Target target{out.rgb.data(), out.depth_mm.data(), out.labels.data()};
    for (int j = 0; j < height; ++j) {
        const size_t row = static_cast<size_t>(j) * width;
        const float ry = backdrop.rayYf[j];
        for (uint32_t k = dirtyRows_[j]; k < dirtyRows_[j + 1]; ++k) {
            ShadeSpan(dirty_[k], row, ry, backdrop, target, withParts, out);
        }
    }
}

inline void FrameRenderer::ShadeSpan(const RowSpan& span, size_t row, float ry,
                                     const Backdrop& backdrop, const Target& target, bool withParts,
                                     SceneFrame& out) {
    // By runs of pixels that one shape took: heads pixel by pixel (their colour follows the
    // face), every other part as a run of one colour, the same shading several pixels at once.
    for (int i = span.first; i <= span.last;) {
        const int32_t owner = owner_[row + i];
        if (owner < 0) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end <= span.last && owner_[row + end] == owner) {
            ++end;
        }
        const PlacedShape& placed = shapes_[owner];
        const BodyPart part = placed.shape.part;
        if (part == BodyPart::Head) {
            for (int k = i; k < end; ++k) {
                if (ShadePixel(row + k, backdrop.rayXf[k], ry, zbuffer_[row + k], placed, target) &&
                    collectHair_) {
                    hairPixels_.push_back(static_cast<uint32_t>(row + k));
                }
            }
        } else {
            RunShading run;
            run.ax = placed.shape.a.x;
            run.ay = placed.shape.a.y;
            run.az = placed.shape.a.z;
            run.axisX = placed.axisX;
            run.axisY = placed.axisY;
            run.axisZ = placed.axisZ;
            run.inverseAxisSquared = placed.inverseAxisSquared;
            run.inverseRadius = placed.inverseRadius;
            run.ry = ry;
            run.minDepth = minDepth_;
            run.maxDepth = maxDepth_;
            run.r = placed.color.r;
            run.g = placed.color.g;
            run.b = placed.color.b;
            run.label = placed.body->label;
            const size_t first = row + i;
            ShadeRun(run, backdrop.rayXf.data() + i, zbuffer_.data() + first, end - i,
                     target.rgb + first * 3, target.depth + first, target.labels + first);
            if (part == BodyPart::Hair && collectHair_) {
                for (int k = i; k < end; ++k) {
                    hairPixels_.push_back(static_cast<uint32_t>(row + k));
                }
            }
        }
        i = end;
    }
    if (withParts) {
        // Where the pixel keeps its user label: a body out of range shows no part either.
        for (int i = span.first; i <= span.last; ++i) {
            const int32_t owner = owner_[row + i];
            if (owner < 0 || out.labels[row + i] == 0) {
                continue;
            }
            const BodyShape& shape = shapes_[owner].shape;
            BodyPartLabel label = shape.label;
            if (shape.label_above != BodyPartLabel::None) {
                const float z = zbuffer_[row + i];
                const Vec3 hit{backdrop.rayXf[i] * z, ry * z, z};
                if (Dot(hit - shape.split_point, shape.split_normal) > 0.0f) {
                    label = shape.label_above;
                }
            }
            out.parts[row + i] = static_cast<uint8_t>(label);
        }
    }
}

void FrameRenderer::PrepareTarget(const Backdrop& backdrop, SceneFrame& out) {
    const int width = backdrop.width, height = backdrop.height;
    const size_t pixels = static_cast<size_t>(width) * height;
    // A frame this renderer drew last time only needs the pixels the bodies took put back.
    const bool known = &out == lastTarget_ && out.width == width && out.height == height &&
                       out.depth_mm.size() == pixels && out.rgb.size() == pixels * 3 &&
                       out.labels.size() == pixels && out.depth_mm.data() == lastDepth_ &&
                       out.rgb.data() == lastRgb_ && out.labels.data() == lastLabels_ &&
                       dirtyRows_.size() == static_cast<size_t>(height) + 1;
    if (known) {
        for (int j = 0; j < height; ++j) {
            for (uint32_t k = dirtyRows_[j]; k < dirtyRows_[j + 1]; ++k) {
                const RowSpan& span = dirty_[k];
                const size_t from = static_cast<size_t>(j) * width + span.first;
                const size_t to = static_cast<size_t>(j) * width + span.last + 1;
                std::copy(backdrop.depth_mm.begin() + from, backdrop.depth_mm.begin() + to,
                          out.depth_mm.begin() + from);
                std::copy(backdrop.rgb.begin() + from * 3, backdrop.rgb.begin() + to * 3,
                          out.rgb.begin() + from * 3);
                std::fill(out.labels.begin() + from, out.labels.begin() + to, 0);
            }
        }
    } else {
        out.width = width;
        out.height = height;
        out.depth_mm = backdrop.depth_mm;
        out.rgb = backdrop.rgb;
        out.labels.assign(pixels, 0);
    }
    dirty_.clear();
    dirtyRows_.assign(static_cast<size_t>(height) + 1, 0);
    lastTarget_ = &out;
    lastDepth_ = out.depth_mm.data();
    lastRgb_ = out.rgb.data();
    lastLabels_ = out.labels.data();
}

// Bounds the shape by the box around it and projects that box. The result may be larger than the
// shape, which costs time only, but must not be smaller: Render sizes its spans by it and
// RasterizeShape stays within it.
FrameRenderer::Area FrameRenderer::ShapeArea(const BodyShape& shape, int width, int height) const {
    const double r = shape.radius;
    const Vec3& a = shape.a;
    const Vec3& b = shape.capsule ? shape.b : shape.a;
    const double minX = std::min(a.x, b.x) - r, maxX = std::max(a.x, b.x) + r;
    const double minY = std::min(a.y, b.y) - r, maxY = std::max(a.y, b.y) + r;
    const double minZ = std::min(a.z, b.z) - r, maxZ = std::max(a.z, b.z) + r;
    if (maxZ <= 1.0) {
        return Area{};  // wholly behind the sensor
    }
    // A box reaching the sensor's plane has no finite projection, as dividing by a z near or below
    // 0 would blow up or flip sides. The whole image is taken instead.
    if (minZ <= 1.0) {
        return Area{0, 0, width - 1, height - 1};
    }
    // The extremes of x/z and y/z over the shape's box lie at its corners.
    const CameraProjection projection = ProjectionFor(width, height);
    // Which depth gives the extreme depends on the sign. With z from 1000 to 2000, minX = -200 is
    // lowest at the near side (-0.2 against -0.1), but minX = 200 at the far side (0.1 against
    // 0.2).
    const double lowX = std::min(minX / minZ, minX / maxZ);
    const double highX = std::max(maxX / minZ, maxX / maxZ);
    const double lowY = std::min(minY / minZ, minY / maxZ);
    const double highY = std::max(maxY / minZ, maxY / maxZ);
    Area area;
    // Each side gets a pixel to spare and is then cut to the image. A shape wholly off the left
    // edge ends with `right` below 0 and `left` at 0, which callers read as empty. The top comes
    // from the highest y, since rows count downwards.
    area.left = std::max(
        0, static_cast<int>(std::floor(projection.centreX() + lowX * projection.focalX())) - 1);
    area.right = std::min(
        width - 1,
        static_cast<int>(std::ceil(projection.centreX() + highX * projection.focalX())) + 1);
    area.top = std::max(
        0, static_cast<int>(std::floor(projection.centreY() - highY * projection.focalY())) - 1);
    area.bottom = std::min(
        height - 1,
        static_cast<int>(std::ceil(projection.centreY() - lowY * projection.focalY())) + 1);
    return area;
}

namespace {

// Columns [first, last] of a row whose ray direction x lies where a quadratic
// a2 u^2 + 2 a1 u + a0 is >= 0, when that set is a bounded interval; false otherwise.
bool QuadraticSpan(double a2, double a1, double a0, double& low, double& high) {
    // The set is then unbounded or too flat to solve reliably. `low` and `high` are left unset, so
    // the caller must not read them after false.
    if (a2 >= -1e-12) {
        return false;
    }
    const double disc = a1 * a1 - a2 * a0;
    if (disc < 0) {
        low = 1.0;
        high = -1.0;  // empty
        return true;
    }
    // The middle coefficient is 2 a1, so the usual factors of 2 and 4 cancel. For a2 = -1, a1 = 0,
    // a0 = 4 the root is 2 and the span is -2 to 2.
    const double root = std::sqrt(disc);
    // a2 < 0: the polynomial is >= 0 between its roots.
    low = (-a1 + root) / a2;
    high = (-a1 - root) / a2;
    if (low > high) {
        std::swap(low, high);
    }
    return true;
}

}  // namespace

namespace {

// The portable body; the AVX2 one is the same template compiled for AVX2.
void RasterizeRow(const ShapeRow& s, const float* rays, int count, float* distances, float* depths,
                  int32_t* owners, int32_t index) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            avx2::RasterizeRow(s, rays, count, distances, depths, owners, index);
            return;
        }
    }
    RasterizeRowBody(s, rays, count, distances, depths, owners, index);
}

}  // namespace

void FrameRenderer::RasterizeShape(const BodyShape& shape, int index, const Backdrop& backdrop) {
    const int w = backdrop.width, h = backdrop.height;
    const double r = shape.radius;
    const Vec3& a = shape.a;
    const Vec3& b = shape.capsule ? shape.b : shape.a;

    const CameraProjection projection = ProjectionFor(w, h);
    const Area area = ShapeArea(shape, w, h);
    const int i0 = area.left, i1 = area.right, j0 = area.top, j1 = area.bottom;

    const double rr = r * r;
    const double bax = b.x - a.x, bay = b.y - a.y, baz = b.z - a.z;
    const double baba = bax * bax + bay * bay + baz * baz;
    const bool sphere = !shape.capsule || baba < 1e-6;
    // With oa = -a (from a to the sensor) and w = ba x oa, a ray d = (rx, ry, 1) meets the
    // infinite cylinder around the axis where |q|^2 t^2 + 2 (w.q) t + k0 = 0, q = ba x d:
    // free of the cancellation the expanded dot-product form suffers from.
    const double oax = -a.x, oay = -a.y, oaz = -a.z;
    const double wx = bay * oaz - baz * oay, wy = baz * oax - bax * oaz, wz = bax * oay - bay * oax;
    const double k0 = wx * wx + wy * wy + wz * wz - rr * baba;
    const double baoa = bax * oax + bay * oay + baz * oaz;
    const double ccA = double{a.x} * a.x + double{a.y} * a.y + double{a.z} * a.z - rr;
    const double ccB = double{b.x} * b.x + double{b.y} * b.y + double{b.z} * b.z - rr;
    // The per-pixel work runs in single precision: ample for millimetres at a few metres.
    const Vec3 fa = a, fb = b;
    const float fbax = static_cast<float>(bax), fbay = static_cast<float>(bay),
                fbaz = static_cast<float>(baz), fbaba = static_cast<float>(baba);
    const float fwx = static_cast<float>(wx), fwy = static_cast<float>(wy),
                fwz = static_cast<float>(wz);
    const float fk0 = static_cast<float>(k0), fbaoa = static_cast<float>(baoa);
    const float fccA = static_cast<float>(ccA), fccB = static_cast<float>(ccB);

    for (int j = j0; j <= j1; ++j) {
        const double ry = backdrop.rayY[j];
        // The row's rays that meet the (infinite) outline, as a span of ray directions: the
        // test below is a quadratic in the ray's x.
        double low, high;
        bool bounded;
        if (sphere) {
            const double e = ry * a.y + a.z;
            bounded = QuadraticSpan(double{a.x} * a.x - ccA, a.x * e, e * e - (ry * ry + 1.0) * ccA,
                                    low, high);
        } else {
            // q = q0 + u q1 for the ray (u, ry, 1).
            const double q0x = bay - baz * ry, q0y = -bax, q0z = bax * ry;
            const double q1y = baz, q1z = -bay;
            const double A = wx * q0x + wy * q0y + wz * q0z, B = wy * q1y + wz * q1z;
            const double C = q0x * q0x + q0y * q0y + q0z * q0z, D = q0y * q1y + q0z * q1z;
            const double E = q1y * q1y + q1z * q1z;
            bounded = QuadraticSpan(B * B - k0 * E, A * B - k0 * D, A * A - k0 * C, low, high);
        }
        int first = i0, last = i1;
        if (bounded) {
            if (low > high) {
                continue;
            }
            first = std::max(first, static_cast<int>(std::floor(projection.centreX() - 0.5 +
                                                                low * projection.focalX())) -
                                        1);
            last = std::min(last, static_cast<int>(std::ceil(projection.centreX() - 0.5 +
                                                             high * projection.focalX())) +
                                      1);
        }
        if (first > last) {
            continue;
        }
        // Distances for the whole span first, in a form the compiler turns into vector code
        // (no branches), then the depth test.
        const int count = last - first + 1;
        rowDistances_.resize(static_cast<size_t>(count));
        const float fry = static_cast<float>(ry);
        ShapeRow shapeRow;
        shapeRow.sphere = sphere;
        shapeRow.fry = fry;
        shapeRow.ddRow = fry * fry + 1.0f;
        shapeRow.eA = fry * fa.y + fa.z;
        shapeRow.ax = fa.x;
        shapeRow.bx = fb.x;
        shapeRow.ccA = fccA;
        shapeRow.ccB = fccB;
        if (!sphere) {
            shapeRow.qx = fbay - fbaz * fry;
            shapeRow.bdRow = fbay * fry + fbaz;
            shapeRow.eB = fry * fb.y + fb.z;
            shapeRow.bax = fbax;
            shapeRow.bay = fbay;
            shapeRow.baz = fbaz;
            shapeRow.baba = fbaba;
            shapeRow.wx = fwx;
            shapeRow.wy = fwy;
            shapeRow.wz = fwz;
            shapeRow.k0 = fk0;
            shapeRow.baoa = fbaoa;
        }
        const size_t row = static_cast<size_t>(j) * w + first;
        RasterizeRow(shapeRow, backdrop.rayXf.data() + first, count, rowDistances_.data(),
                     zbuffer_.data() + row, owner_.data() + row, index);
    }
}

}  // namespace scene
