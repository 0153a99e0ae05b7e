#pragma once
// What the scene sensor shows at one instant, without OpenNI: the maps and the scripted users.
//
// The maps are unmirrored, as a sensor node shows them with mirroring off. Joint positions are
// the scripted ones; the sensor reports them only for users it tracks.

#include <array>
#include <cstdint>
#include <vector>

#include "ni_module/body_part_label.h"

namespace scene {

// A joint in real-world millimetres (x right as the unmirrored sensor sees it, y up, z away).
struct JointSample {
    float x_mm = 0, y_mm = 0, z_mm = 0;
    float confidence = 0;  // 1, or what the scene scripts for the frame; 0 for joints not modelled
};

struct SceneUserSample {
    uint16_t id = 0;
    // Indexed by OpenNI joint number (XN_SKEL_HEAD = 1 ... XN_SKEL_RIGHT_FOOT = 24).
    std::array<JointSample, 25> joints{};
};

using BodyPartLabel = ni_module::BodyPartLabel;
inline constexpr int kBodyPartLabelCount = ni_module::kBodyPartLabelCount;

struct SceneFrame {
    int width = 0, height = 0;
    std::vector<uint16_t> depth_mm;  // width*height, row 0 at the top, 0 = no depth
    std::vector<uint8_t> rgb;        // width*height*3, red, green, blue
    std::vector<uint16_t> labels;    // width*height, 0 = background, else the user id
    // width*height BodyPartLabel values where they were asked for (else empty): non-zero exactly
    // where `labels` is.
    std::vector<uint8_t> parts;
    std::vector<SceneUserSample> users;   // the users present in this frame, in scene order
    double fov_h_rad = 0, fov_v_rad = 0;  // the projection that maps the joints onto the maps
};

}  // namespace scene
