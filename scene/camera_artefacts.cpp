#include "scene/camera_artefacts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cpu/features.h"
#include "scene/camera_artefacts_kernel.h"
#include "scene/noise_hash.h"
#include "scene/sensor_noise.h"

namespace scene {
namespace {

// Salts that keep each artefact's draws apart from the noise's and from each other's.
constexpr uint32_t kEdgeSalt = 0x27d4eb2du;
constexpr uint32_t kHairSalt = 0x165667b1u;

// The maps the band widths are given for.
constexpr double kBandWidth = 640.0, kBandHeight = 480.0;

// How many pixels a band takes at `t` (0 to 1 along the map's edge), of `limit` at most.
int BandPixels(const float band[2], double t, double scale, int limit) {
    const double pixels = (band[0] + (band[1] - band[0]) * t) * scale;
    return std::clamp(static_cast<int>(std::lround(pixels)), 0, limit);
}

void SetBand(float band[2], float first, float second) {
    band[0] = first;
    band[1] = second;
}

// The portable body; the AVX2 one is the same template compiled for AVX2.
void FindJumps(const uint16_t* d, int w, uint8_t* jump) {
    if constexpr (SALTIRO_CPU_X86_BODIES) {
        if (cpu::Uses(cpu::Tier::Avx2)) {
            avx2::FindJumps(d, w, jump);
            return;
        }
    }
    FindJumpsBody(d, w, jump);
}

}  // namespace

bool ApplyCameraPreset(std::string_view name, SensorSettings& sensor) {
    CameraArtefacts artefacts = sensor.artefacts;
    artefacts.border = BorderBands{};
    if (name == "kinect-raw") {
        // The depth camera's own map: its last 8 columns carry nothing; the projector's shadow
        // (the noise) makes the holes of one side, the edges' ragged loss those of the other.
        SetBand(artefacts.border.right, 8, 8);
        artefacts.edge_holes = EdgeHoles{true, 12.0f, 0.3f, true};
        artefacts.shadow = 1.0f;
        artefacts.hair_holes = 0.35f;
    } else if (name == "kinect-registered") {
        // Registered to the colour camera: skewed bands where the two views do not overlap,
        // and narrow holes on both sides of an edge, the projector's shadow mostly covered by
        // the second view.
        SetBand(artefacts.border.left, 15, 0);
        SetBand(artefacts.border.right, 31, 41);
        SetBand(artefacts.border.top, 15, 19);
        SetBand(artefacts.border.bottom, 11, 6);
        artefacts.edge_holes = EdgeHoles{true, 12.0f, 0.05f, true};
        artefacts.shadow = 0.1f;
        artefacts.hair_holes = 0.35f;
    } else {
        return false;
    }
    sensor.camera = std::string(name);
    sensor.noise = true;
    sensor.artefacts = artefacts;
    return true;
}

std::string CameraPresetNames() {
    return "\"kinect-raw\" or \"kinect-registered\"";
}

SensorTilt::SensorTilt(const CameraArtefacts& artefacts) : tilted_(artefacts.tilted()) {
    if (!tilted_) {
        return;
    }
    const double pitch = DegreesToRadians(artefacts.tilt_pitch_deg);
    const double roll = DegreesToRadians(artefacts.tilt_roll_deg);
    // Pitched down: forward leans to -y. Rolled: up leans towards the sensor's right.
    const double forward[3] = {0, -std::sin(pitch), std::cos(pitch)};
    const double up0[3] = {0, std::cos(pitch), std::sin(pitch)};
    const double right0[3] = {1, 0, 0};
    for (int k = 0; k < 3; ++k) {
        axes_[0][k] = right0[k] * std::cos(roll) - up0[k] * std::sin(roll);
        axes_[1][k] = up0[k] * std::cos(roll) + right0[k] * std::sin(roll);
        axes_[2][k] = forward[k];
    }
}

Vec3 SensorTilt::ToSensor(Vec3 world) const {
    if (!tilted_) {
        return world;
    }
    auto along = [&](int axis) {
        return static_cast<float>(axes_[axis][0] * world.x + axes_[axis][1] * world.y +
                                  axes_[axis][2] * world.z);
    };
    return Vec3{along(0), along(1), along(2)};
}

void SensorTilt::ToWorld(double x, double y, double z, double out[3]) const {
    if (!tilted_) {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        out[k] = axes_[0][k] * x + axes_[1][k] * y + axes_[2][k] * z;
    }
}

void TiltPose(const SensorTilt& tilt, BodyPose& pose) {
    if (!tilt.tilted()) {
        return;
    }
    for (Vec3& joint : pose) {
        joint = tilt.ToSensor(joint);
    }
}

void SensorEffects::Apply(const CameraProjection& projection, int frame,
                          const std::vector<uint32_t>& hairPixels, std::vector<uint16_t>& depth_mm,
                          std::vector<uint16_t>& labels) {
    const int w = projection.width(), h = projection.height();
    const size_t pixels = static_cast<size_t>(w) * h;
    if (depth_mm.size() < pixels) {
        return;  // not a map of this projection
    }
    const CameraArtefacts& artefacts = sensor_.artefacts;
    holes_.clear();
    if (artefacts.edge_holes.on && artefacts.edge_holes.share > 0.0f) {
        CollectEdgeHoles(w, h, frame, depth_mm);  // from the edges as rendered, before noise
    }
    const bool withLabels = labels.size() >= pixels;
    if (sensor_.noise) {
        // The bands are cleared below, depth and labels alike: the noise need not measure them.
        const bool bandsCleared = artefacts.border.any() && (withLabels || labels.empty());
        if (bandsCleared) {
            KeptColumns(w, h);
        }
        ApplySensorNoise(projection, frame, depth_mm, labels, artefacts.shadow,
                         bandsCleared ? &kept_ : nullptr);
    }
    auto lose = [&](size_t p) {
        depth_mm[p] = 0;
        if (withLabels) {
            labels[p] = 0;
        }
    };
    for (uint32_t p : holes_) {
        lose(p);
    }
    if (artefacts.hair_holes > 0.0f) {
        const uint32_t seed = Mix(static_cast<uint32_t>(frame), kHairSalt);
        for (uint32_t p : hairPixels) {
            if (p < pixels && Uniform(Mix(seed, p)) < artefacts.hair_holes) {
                lose(p);
            }
        }
    }
    if (artefacts.border.any()) {
        ApplyBorder(w, h, depth_mm, labels);
    }
}

void SensorEffects::CollectEdgeHoles(int w, int h, int frame,
                                     const std::vector<uint16_t>& depth_mm) {
    const EdgeHoles& holes = sensor_.artefacts.edge_holes;
    const int reach = std::max(1, static_cast<int>(std::lround(holes.width_px * w / kBandWidth)));
    // Thresholds in the hash's own 24-bit units: the k-th pixel beyond an edge is lost with
    // probability share * (reach - k + 1) / reach, the near pixel at the edge with share / 2.
    thread_local std::vector<uint32_t> limits;
    limits.assign(static_cast<size_t>(reach) + 1, 0);
    limits[0] = static_cast<uint32_t>(holes.share * 0.5 * 16777216.0);
    for (int k = 1; k <= reach; ++k) {
        limits[k] = static_cast<uint32_t>(holes.share * (reach - k + 1) / reach * 16777216.0);
    }
    const uint32_t seed = Mix(holes.flicker ? static_cast<uint32_t>(frame) : 0u, kEdgeSalt);
    auto maybeLose = [&](size_t p, int k) {
        if ((Mix(seed, static_cast<uint32_t>(p)) >> 8) < limits[k]) {
            holes_.push_back(static_cast<uint32_t>(p));
        }
    };
    thread_local std::vector<uint8_t> jumps;
    jumps.assign(static_cast<size_t>(w) + 8, 0);
    uint8_t* __restrict jump = jumps.data();
    for (int j = 0; j < h; ++j) {
        const size_t row = static_cast<size_t>(j) * w;
        const uint16_t* __restrict d = depth_mm.data() + row;
        // Where depth jumps between a pixel and the next, without branches (vector code); the
        // scan below then skips eight pixels at a time where nothing jumps.
        FindJumps(d, w, jump);
        for (int i = 0; i + 1 < w; ++i) {
            if ((i & 7) == 0) {
                uint64_t eight;
                std::memcpy(&eight, jump + i, sizeof eight);
                if (eight == 0) {
                    i += 7;
                    continue;
                }
            }
            if (!jump[i]) {
                continue;
            }
            const int a = d[i], b = d[i + 1];
            // The nearer side keeps its pixels but the one at the edge; the farther one loses
            // a strip that thins out away from the edge, up to the next nearer surface.
            const int nearIndex = a < b ? i : i + 1;
            const int step = a < b ? 1 : -1;
            const int nearDepth = d[nearIndex];
            maybeLose(row + nearIndex, 0);
            for (int k = 1; k <= reach; ++k) {
                const int q = nearIndex + step * k;
                if (q < 0 || q >= w || d[q] == 0 || d[q] <= nearDepth + SensorNoise::kEdgeJumpMm) {
                    break;
                }
                maybeLose(row + q, k);
            }
        }
    }
}

void SensorEffects::KeptColumns(int w, int h) {
    const BorderBands& border = sensor_.artefacts.border;
    const double sx = w / kBandWidth, sy = h / kBandHeight;
    // Rows the top and bottom bands take at every column: those are cleared whole.
    int top = h, bottom = h;
    for (int i = 0; i < w; ++i) {
        const double t = (i + 0.5) / w;
        top = std::min(top, BandPixels(border.top, t, sy, h));
        bottom = std::min(bottom, BandPixels(border.bottom, t, sy, h));
    }
    kept_.resize(static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
        const double t = (j + 0.5) / h;
        ColumnRange& range = kept_[j];
        range.first = BandPixels(border.left, t, sx, w);
        range.end = w - BandPixels(border.right, t, sx, w);
        if (j < top || j >= h - bottom || range.first >= range.end) {
            range = ColumnRange{};
        }
    }
}

void SensorEffects::ApplyBorder(int w, int h, std::vector<uint16_t>& depth_mm,
                                std::vector<uint16_t>& labels) const {
    const BorderBands& border = sensor_.artefacts.border;
    const bool withLabels = labels.size() >= depth_mm.size();
    auto width = BandPixels;
    const double sx = w / kBandWidth, sy = h / kBandHeight;
    for (int j = 0; j < h; ++j) {
        const double t = (j + 0.5) / h;
        const size_t row = static_cast<size_t>(j) * w;
        const int left = width(border.left, t, sx, w);
        const int right = width(border.right, t, sx, w);
        std::fill_n(depth_mm.begin() + row, left, 0);
        std::fill_n(depth_mm.begin() + row + (w - right), right, 0);
        if (withLabels) {
            std::fill_n(labels.begin() + row, left, 0);
            std::fill_n(labels.begin() + row + (w - right), right, 0);
        }
    }
    if (border.top[0] <= 0 && border.top[1] <= 0 && border.bottom[0] <= 0 &&
        border.bottom[1] <= 0) {
        return;
    }
    for (int i = 0; i < w; ++i) {
        const double t = (i + 0.5) / w;
        const int top = width(border.top, t, sy, h);
        const int bottom = width(border.bottom, t, sy, h);
        for (int j = 0; j < top; ++j) {
            depth_mm[static_cast<size_t>(j) * w + i] = 0;
            if (withLabels) {
                labels[static_cast<size_t>(j) * w + i] = 0;
            }
        }
        for (int j = h - bottom; j < h; ++j) {
            depth_mm[static_cast<size_t>(j) * w + i] = 0;
            if (withLabels) {
                labels[static_cast<size_t>(j) * w + i] = 0;
            }
        }
    }
}

}  // namespace scene
