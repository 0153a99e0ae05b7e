#include "tracker/body_parts_forest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/scene_file_frame.h"

namespace {

using tracker::BodyPart;
using tracker::BodyPartPixels;
using tracker::BodyPartsForest;
using tracker::ForestNode;
using tracker::ForestTree;

std::array<uint8_t, tracker::kBodyPartCount> Certain(BodyPart part) {
    std::array<uint8_t, tracker::kBodyPartCount> leaf{};
    leaf[static_cast<int>(part)] = 255;
    return leaf;
}

// A pixel whose pixel above is not the user's is the head; else one whose pixel to the right
// (larger x) is not the user's is the left upper arm (the body's left shows at larger x on an
// unmirrored map); else the trunk. Offsets are 10 mm: one pixel at 1 m on the fixture's map.
BodyPartsForest EdgeForest() {
    ForestTree tree;
    tree.nodes.resize(5);
    tree.nodes[0] = ForestNode{0, -10, 0, 0, 100, 0, 1};  // f = d(above) - d(x)
    tree.nodes[1] = ForestNode{10, 0, 0, 0, 100, 0, 3};   // f = d(right) - d(x)
    tree.nodes[2] = ForestNode{0, 0, 0, 0, 0, 1, 0};
    tree.nodes[3] = ForestNode{0, 0, 0, 0, 0, 1, 1};
    tree.nodes[4] = ForestNode{0, 0, 0, 0, 0, 1, 2};
    tree.leaves = {Certain(BodyPart::Head), Certain(BodyPart::Trunk),
                   Certain(BodyPart::LeftUpperArm)};
    std::array<tracker::JointCalibration, tracker::kBodyJointCount> joints{};
    return BodyPartsForest({tree}, joints);
}

// An 8 x 5 map at 1 m where one pixel spans 10 mm: user 1 a 3 x 3 block at columns 1-3 with a
// hole, user 2 right beside it at columns 4-5 (its pixels read as far for user 1).
struct EdgeFixture {
    static constexpr int kWidth = 8, kHeight = 5;
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight, 0);
    std::vector<uint16_t> labels = std::vector<uint16_t>(kWidth * kHeight, 0);
    tracker::DepthFrame frame;
    EdgeFixture() {
        const char* const rows[kHeight] = {"........", ".111....", ".1 122..", ".11122..",
                                           "........"};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const char c = rows[y][x];
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                if (c == '1' || c == '2') {
                    labels[i] = static_cast<uint16_t>(c - '0');
                    depth[i] = 1000;
                } else if (c == ' ') {
                    labels[i] = 1;  // the user's, without depth
                }
            }
        }
        frame.width = kWidth;
        frame.height = kHeight;
        frame.depth_mm = depth.data();
        frame.fov_h_rad = 2 * std::atan(0.01 * kWidth / 2);
        frame.fov_v_rad = 2 * std::atan(0.01 * kHeight / 2);
    }
};

std::string Parts(const BodyPartPixels& pixels, int width, int height) {
    std::string map(static_cast<size_t>(width) * height, '.');
    for (size_t i = 0; i < pixels.pixel.size(); ++i) {
        map[pixels.pixel[i]] = "0HNTlrLRhHtTsSfF"[pixels.part[i]];
    }
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += map.substr(static_cast<size_t>(y) * width, width) + "\n";
    }
    return rows;
}

TEST(BodyPartsForest, ClassifiesAHandBuiltForestExactly) {
    EdgeFixture fixture;
    const BodyPartsForest forest = EdgeForest();
    BodyPartPixels pixels;
    forest.Classify(fixture.frame, fixture.labels.data(), 1, pixels);
    // The hole is left out and reads as far, as the other user does: beside it and beside
    // user 2 the edge is an arm, below it a head.
    EXPECT_EQ(Parts(pixels, EdgeFixture::kWidth, EdgeFixture::kHeight),
              "........\n"
              ".HHH....\n"
              ".l.l....\n"
              ".THl....\n"
              "........\n");
    EXPECT_EQ(pixels.scale, 255);
    for (const auto& score : pixels.score) {
        int sum = 0;
        for (uint16_t s : score) {
            sum += s;
        }
        EXPECT_EQ(sum, 255);
    }

    // Mirrored, the body's left shows at smaller x: probes to its left turn to the map's left.
    fixture.frame.mirrored = true;
    forest.Classify(fixture.frame, fixture.labels.data(), 1, pixels);
    EXPECT_EQ(Parts(pixels, EdgeFixture::kWidth, EdgeFixture::kHeight),
              "........\n"
              ".HHH....\n"
              ".l.l....\n"
              ".lHT....\n"
              "........\n");

    // Without labels every pixel with depth is one body; the map's edge reads as far too.
    fixture.frame.mirrored = false;
    forest.Classify(fixture.frame, nullptr, 0, pixels);
    EXPECT_EQ(Parts(pixels, EdgeFixture::kWidth, EdgeFixture::kHeight),
              "........\n"
              ".HHH....\n"
              ".l.THH..\n"
              ".THTTl..\n"
              "........\n");

    // A field of view the projection cannot use classifies nothing.
    for (double fov : {0.0, std::nan(""), 3.2, 0.001}) {
        fixture.frame.fov_h_rad = fov;
        forest.Classify(fixture.frame, fixture.labels.data(), 1, pixels);
        EXPECT_TRUE(pixels.pixel.empty()) << fov;
    }
}

std::vector<uint8_t> Rehashed(std::vector<uint8_t> bytes) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    for (int k = 0; k < 4; ++k) {
        bytes[bytes.size() - 4 + k] = static_cast<uint8_t>(hash >> (8 * k));
    }
    return bytes;
}

TEST(BodyPartsForest, FileRoundTripsAndRefusesDamage) {
    const BodyPartsForest original = EdgeForest();
    const std::vector<uint8_t> bytes = original.Serialize();
    BodyPartsForest loaded;
    std::string error;
    ASSERT_TRUE(loaded.Parse(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(loaded.Serialize(), bytes);

    // Every truncation is refused and leaves the forest as it was.
    for (size_t size = 0; size < bytes.size(); ++size) {
        BodyPartsForest forest = EdgeForest();
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(forest.Parse(cut.data(), cut.size(), error)) << size;
        EXPECT_EQ(forest.Serialize(), bytes);
    }
    // Every changed byte is refused.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(loaded.Parse(damaged.data(), damaged.size(), error)) << at;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(loaded.Parse(longer.data(), longer.size(), error));

    // Faults that a right hash does not excuse. Header: mark 8, version, parts, joints, trees
    // (4 each), 15 joints x 12; then the tree's node and leaf counts, its nodes.
    const size_t tree = 8 + 16 + 15 * 12;
    const size_t nodes = tree + 8;
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* message;
    };
    const Case cases[] = {
        {"another version", 8, 2, "version 2"},
        {"no trees", 20, 0, "tree count 0"},
        {"a node count past the bytes", tree, 200, "truncated in tree 0"},
        {"a split pointing back at itself", nodes + 12, 0, "points outside its tree"},
        {"a split pointing past the end", nodes + 12, 4, "points outside its tree"},
        {"a leaf index past the leaves", nodes + 2 * 16 + 12, 7, "points outside its tree"},
        {"an unknown node kind", nodes + 10, 2, "points outside its tree"},
        {"a leaf not summing to 1", nodes + 5 * 16 + 3, 1, "do not sum to 1"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = bytes;
        changed[c.at] = c.value;
        changed = Rehashed(changed);
        BodyPartsForest forest;
        EXPECT_FALSE(forest.Parse(changed.data(), changed.size(), error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(forest.empty()) << c.name;
    }

    EXPECT_FALSE(loaded.Load(std::string(SALTIRO_TRACKER_FIXTURES) + "/no_such.forest", error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(loaded.Load(std::string(SALTIRO_TRACKER_FIXTURES) + "/walk_in.json", error));
    EXPECT_NE(error.find("not a body-parts forest"), std::string::npos);
}

// The committed model on two players of a scene it never saw in training, noise on: the share
// of pixels labelled right (measured 0.85 and 0.82 when the model was trained; a model that
// falls below 0.78 is worse, not differently rounded), and the head and torso proposals.
TEST(BodyPartsForest, CommittedModelLabelsAnUnseenScene) {
    BodyPartsForest forest;
    std::string error;
    ASSERT_TRUE(forest.Load(SALTIRO_PARTS_FOREST, error)) << error;
    scene::SceneFrame frame;
    ASSERT_TRUE(
        scene::RenderSceneFrame(std::string(SALTIRO_TRACKER_FIXTURES) + "/parts_two_players.json",
                                45, 0, 0, frame, error, true))
        << error;
    tracker::DepthFrame depth;
    depth.width = frame.width;
    depth.height = frame.height;
    depth.depth_mm = frame.depth_mm.data();
    depth.fov_h_rad = frame.fov_h_rad;
    depth.fov_v_rad = frame.fov_v_rad;
    ASSERT_EQ(frame.users.size(), 2u);
    for (const scene::SceneUserSample& user : frame.users) {
        BodyPartPixels pixels;
        forest.Classify(depth, frame.labels.data(), user.id, pixels);
        ASSERT_GT(pixels.pixel.size(), 1000u);
        size_t right = 0;
        for (size_t i = 0; i < pixels.pixel.size(); ++i) {
            right += pixels.part[i] == frame.parts[pixels.pixel[i]] ? 1 : 0;
        }
        const double share = static_cast<double>(right) / pixels.pixel.size();
        EXPECT_GT(share, 0.78) << "user " << user.id;

        const tracker::PartJointProposals proposals = forest.ProposeJoints(depth, pixels);
        for (tracker::BodyJoint joint : {tracker::BodyJoint::Head, tracker::BodyJoint::Torso}) {
            const int n = static_cast<int>(joint);
            const tracker::Point3 truth{user.joints[n].x_mm, user.joints[n].y_mm,
                                        user.joints[n].z_mm};
            EXPECT_LT(tracker::Length(proposals.joints[n].position - truth), 120.0f)
                << "user " << user.id << " joint " << n;
            EXPECT_GE(proposals.joints[n].confidence, 0.5f) << "user " << user.id;
        }
        for (const tracker::JointEstimate& joint : proposals.joints) {
            EXPECT_TRUE(std::isfinite(joint.position.x) && std::isfinite(joint.position.y) &&
                        std::isfinite(joint.position.z));
        }
    }
}

}  // namespace
