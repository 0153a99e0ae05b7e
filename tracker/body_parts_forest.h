#pragma once
// Body parts per depth pixel from a randomized decision forest over depth-difference features,
// and joint proposals from the parts.
//
// Each split compares f = d(x + u / d(x)) - d(x + v / d(x)) with a threshold, where d is the
// depth in millimetres and u, v are offsets in real-world millimetres at the pixel's depth
// (so a feature sees the same part of a body near and far, at any resolution). A probe off the
// map, on a pixel without depth or on a pixel that is not the user's reads as kFarDepthMm: the
// forest sees the user's silhouette alone, whatever stands behind or beside it. On a mirrored
// map the offsets' x turn round, so the body's own left and right stay right.
//
// The forest file is little-endian: "SALTPFOR", u32 version (1), u32 part count (16), u32
// joint count (15), u32 tree count, per joint (in kBodyJoints' order) f32 offset y, f32 offset z,
// f32 typical evidence (square millimetres); per tree u32 node count, u32 leaf count, the nodes
// (16 bytes each: i16 ux, uy, vx, vy, threshold, u16 kind, u32 next) and the leaves (16 bytes
// each: the parts' probabilities in 255ths); then a u32 FNV-1a hash of all bytes before it.
// A split's children are next and next + 1, both after it; a leaf's next is its leaf index.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ni_module/body_part_label.h"
#include "tracker/body_joints.h"
#include "tracker/depth_frame.h"

namespace tracker {

// The scene renderer's labels (ni_module/body_part_label.h), under the tracker's name.
using BodyPart = ni_module::BodyPartLabel;
inline constexpr int kBodyPartCount = ni_module::kBodyPartLabelCount;
inline constexpr int kFarDepthMm = 10000;

struct ForestNode {
    int16_t ux = 0, uy = 0, vx = 0, vy = 0;  // real-world mm at the pixel's depth; y down the map
    int16_t threshold = 0;                   // go to `next` when f < threshold, else next + 1
    uint16_t leaf = 0;                       // 1: a leaf, `next` its distribution
    uint32_t next = 0;
};

struct ForestTree {
    std::vector<ForestNode> nodes;                            // nodes[0] is the root
    std::vector<std::array<uint8_t, kBodyPartCount>> leaves;  // each sums to 255
};

// How a joint is proposed from the parts, learnt with the forest: where the truth lies from the
// evidence's centre (y up, z away), and how much evidence a joint in full view has.
struct JointCalibration {
    float offset_y_mm = 0, offset_z_mm = 0;
    float typical_evidence_mm2 = 1;
};

// The classified pixels of one user.
struct BodyPartPixels {
    std::vector<uint32_t> pixel;  // map index (y * width + x), in map order
    std::vector<std::array<uint16_t, kBodyPartCount>> score;  // per part, out of `scale`
    std::vector<uint8_t> part;                                // the most likely part
    int scale = 0;                                            // 255 * trees
};

struct PartJointProposals {
    Skeleton joints{};  // the fifteen; a joint without evidence sits at the torso at confidence 0
    std::array<float, kBodyPartCount> part_evidence_mm2{};  // the real-world area each part shows
};

class BodyPartsForest {
public:
    BodyPartsForest() = default;
    BodyPartsForest(std::vector<ForestTree> trees,
                    const std::array<JointCalibration, kBodyJointCount>& joints);

    // Reads a forest file; false with a message naming the file and the fault (unreadable,
    // truncated, not a forest, another version, counts out of range, a node pointing outside
    // its tree, a damaged hash). On failure the forest is left as it was.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const uint8_t* data, size_t size, std::string& error);
    std::vector<uint8_t> Serialize() const;
    bool Save(const std::string& path, std::string& error) const;

    bool empty() const { return trees_.empty(); }
    const std::vector<ForestTree>& trees() const { return trees_; }
    const std::array<JointCalibration, kBodyJointCount>& joint_calibration() const {
        return joints_;
    }
    void set_joint_calibration(const std::array<JointCalibration, kBodyJointCount>& joints) {
        joints_ = joints;
    }

    // The feature of one split at pixel (x, y) of depth d_mm (> 0), `inverseFocalX/Y` as in
    // FrameProjection, of a usable field of view (as Classify() checks). `labels` may be null:
    // then every pixel with depth is the user's.
    static int Feature(const DepthFrame& frame, const uint16_t* labels, uint16_t user, int x, int y,
                       int d_mm, const ForestNode& node, float inverseFocalX, float inverseFocalY);

    // Classifies every `stride`-th pixel in both directions (1: all; rows and columns that are
    // multiples of it) of the user (labels == user; with null labels every pixel with depth).
    // Pixels without depth are left out; nothing is classified on a map whose field of view is
    // not finite and between 1 and 179 degrees.
    void Classify(const DepthFrame& frame, const uint16_t* labels, uint16_t user,
                  BodyPartPixels& out, int stride = 1) const;

    // Joint proposals from classified pixels: each part's (or pair of parts' meeting line's)
    // densest place by mean shift over real-world points weighted by probability and pixel
    // area, moved by the learnt offsets; confidence the evidence against a joint in full view's.
    PartJointProposals ProposeJoints(const DepthFrame& frame, const BodyPartPixels& pixels,
                                     int stride = 1) const;

    // The raw centres (no offsets) and evidence, as training learns the offsets from them.
    void JointEvidence(const DepthFrame& frame, const BodyPartPixels& pixels, int stride,
                       std::array<Point3, kBodyJointCount>& centre,
                       std::array<float, kBodyJointCount>& evidence_mm2,
                       std::array<float, kBodyPartCount>* partEvidence = nullptr) const;

private:
    std::vector<ForestTree> trees_;
    std::array<JointCalibration, kBodyJointCount> joints_{};
};

}  // namespace tracker
