#pragma once
// Depth maps built for one test: a wall, the floor, and flat upright boxes standing on the
// floor in front of them (people, as far as the tracker's region finding is concerned).
// Optionally with a real camera's gaps: holes where the room reads 0 (out of range, a dark
// screen) but a box in front shows, and bands that never carry depth.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tracker/depth_frame.h"

namespace tracker_test {

// Pixels [left, right] x [top, bottom], inclusive.
struct PixelRect {
    int left, top, right, bottom;
    bool Holds(int i, int j) const { return i >= left && i <= right && j >= top && j <= bottom; }
};

struct FlatBox {
    float left_mm, right_mm;  // x
    float height_mm;          // from the floor up
    float z_mm;
    float bottom_mm = 0;  // from the floor up
};

class DepthFixture {
public:
    static constexpr int kWidth = 320, kHeight = 240;
    static constexpr float kFloorY = -900, kWallZ = 3500;

    // Draws the frame with `boxes`, later ones in front where they are nearer.
    const tracker::DepthFrame& Draw(const std::vector<FlatBox>& boxes) {
        depth_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        const float fx = 2.0f * std::tan(57.0f * kPi / 360.0f) / kWidth;
        const float fy = 2.0f * std::tan(43.0f * kPi / 360.0f) / kHeight;
        for (int j = 0; j < kHeight; ++j) {
            const float ry = (kHeight / 2.0f - (j + 0.5f)) * fy;
            for (int i = 0; i < kWidth; ++i) {
                const float rx = (i + 0.5f - kWidth / 2.0f) * fx;
                float z = kWallZ;
                if (ry < 0) {
                    z = std::min(z, kFloorY / ry);
                }
                for (const FlatBox& box : boxes) {
                    const float x = rx * box.z_mm, y = ry * box.z_mm;
                    if (box.z_mm < z && x >= box.left_mm && x <= box.right_mm &&
                        y >= kFloorY + box.bottom_mm && y <= kFloorY + box.height_mm) {
                        z = box.z_mm;
                    }
                }
                const bool room = z == kWallZ || (ry < 0 && z == kFloorY / ry);
                bool blank = false;
                for (const PixelRect& hole : holes_) {
                    blank |= room && hole.Holds(i, j);
                }
                for (const PixelRect& band : bands_) {
                    blank |= band.Holds(i, j);
                }
                depth_[static_cast<size_t>(j) * kWidth + i] =
                    blank ? 0 : static_cast<uint16_t>(z + 0.5f);
            }
        }
        frame_.width = kWidth;
        frame_.height = kHeight;
        frame_.depth_mm = depth_.data();
        frame_.fov_h_rad = 57.0 * kPi / 180.0;
        frame_.fov_v_rad = 43.0 * kPi / 180.0;
        return frame_;
    }

    const std::vector<uint16_t>& depth() const { return depth_; }

    // The room reads 0 in `hole` from the next frame drawn on; boxes in front still show.
    void AddHole(PixelRect hole) { holes_.push_back(hole); }
    // Nothing reads in `band`, ever.
    void AddBand(PixelRect band) { bands_.push_back(band); }

private:
    std::vector<PixelRect> holes_, bands_;
    static constexpr float kPi = 3.14159265f;
    std::vector<uint16_t> depth_;
    tracker::DepthFrame frame_;
};

// A person-sized box: 500 mm wide, 1700 mm tall, centred at x.
inline FlatBox Person(float x_mm, float z_mm, float height_mm = 1700) {
    return FlatBox{x_mm - 250, x_mm + 250, height_mm, z_mm};
}

// A person-sized box with a head on it: shoulders 500 mm wide, a head 200 mm wide on top.
inline std::vector<FlatBox> PersonWithHead(float x_mm, float z_mm, float height_mm = 1700) {
    return {FlatBox{x_mm - 250, x_mm + 250, height_mm - 250, z_mm},
            FlatBox{x_mm - 100, x_mm + 100, height_mm, z_mm}};
}

// A 500 mm wide trunk on two legs 150 mm wide, 140 mm apart, 800 mm long.
inline std::vector<FlatBox> PersonWithLegs(float x_mm, float z_mm, float height_mm = 1700) {
    return {FlatBox{x_mm - 250, x_mm + 250, height_mm, z_mm, 800},
            FlatBox{x_mm - 220, x_mm - 70, 800, z_mm}, FlatBox{x_mm + 70, x_mm + 220, 800, z_mm}};
}

}  // namespace tracker_test
