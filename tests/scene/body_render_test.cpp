// Bodies as the renderer draws them: body-part labels, arms against the trunk, and what builds
// and clothes do to the silhouette.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "scene/camera_projection.h"
#include "scene/scene_file_frame.h"
#include "scene_test_files.h"

namespace {

using scene::BodyPartLabel;

scene::SceneFrame Render(const std::string& text, int frame = 0, bool parts = true) {
    scene_test::TempFile file(text);
    scene::SceneFrame out;
    std::string error;
    if (!scene::RenderSceneFrame(file.path(), frame, 0, 0, out, error, parts)) {
        throw std::runtime_error(error);
    }
    return out;
}

// Where a point lands in the frame's maps.
std::pair<int, int> PixelOf(const scene::SceneFrame& frame, float x, float y, float z) {
    const scene::CameraProjection projection(frame.width, frame.height, frame.fov_h_rad,
                                             frame.fov_v_rad);
    const scene::Vec3 p = projection.ToProjective({x, y, z});
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

std::pair<int, int> JointPixel(const scene::SceneFrame& frame, int joint) {
    const scene::JointSample& j = frame.users.at(0).joints[joint];
    return PixelOf(frame, j.x_mm, j.y_mm, j.z_mm);
}

// Halfway between two joints of the first user.
std::pair<int, int> BonePixel(const scene::SceneFrame& frame, int from, int to) {
    const scene::JointSample& a = frame.users.at(0).joints[from];
    const scene::JointSample& b = frame.users.at(0).joints[to];
    return PixelOf(frame, (a.x_mm + b.x_mm) / 2, (a.y_mm + b.y_mm) / 2, (a.z_mm + b.z_mm) / 2);
}

BodyPartLabel PartAt(const scene::SceneFrame& frame, std::pair<int, int> pixel) {
    return static_cast<BodyPartLabel>(
        frame.parts.at(static_cast<size_t>(pixel.second) * frame.width + pixel.first));
}

// Runs of user `id`'s pixels in row `y`, and how many pixels it has there.
int RunsInRow(const scene::SceneFrame& frame, int y, uint16_t id, int* count = nullptr) {
    int runs = 0, pixels = 0;
    bool inside = false;
    for (int x = 0; x < frame.width; ++x) {
        const bool on = frame.labels[static_cast<size_t>(y) * frame.width + x] == id;
        runs += on && !inside;
        pixels += on;
        inside = on;
    }
    if (count) {
        *count = pixels;
    }
    return runs;
}

TEST(BodyParts, EveryPartWhereTheBodyIsAndNowhereElse) {
    // Arms spread, so that every bone shows.
    const scene::SceneFrame frame =
        Render(R"({"length": 1, "users": [{"position": [0, 2400], "pose": "open_arms"}]})");
    ASSERT_EQ(frame.parts.size(), frame.labels.size());
    std::set<int> seen;
    for (size_t p = 0; p < frame.parts.size(); ++p) {
        ASSERT_EQ(frame.parts[p] != 0, frame.labels[p] != 0) << "pixel " << p;
        ASSERT_LT(frame.parts[p], scene::kBodyPartLabelCount);
        seen.insert(frame.parts[p]);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(scene::kBodyPartLabelCount));  // None included

    // OpenNI joint numbers: 1 head, 3 torso, 6/7/9 left shoulder, elbow, hand, 12/13/15 right,
    // 17/18/20 left hip, knee, foot, 21/22/24 right.
    const struct {
        std::pair<int, int> pixel;
        BodyPartLabel part;
    } expected[] = {
        {JointPixel(frame, 1), BodyPartLabel::Head},
        {JointPixel(frame, 3), BodyPartLabel::Trunk},
        {BonePixel(frame, 6, 7), BodyPartLabel::LeftUpperArm},
        {BonePixel(frame, 12, 13), BodyPartLabel::RightUpperArm},
        {BonePixel(frame, 7, 9), BodyPartLabel::LeftForearm},
        {BonePixel(frame, 13, 15), BodyPartLabel::RightForearm},
        {JointPixel(frame, 9), BodyPartLabel::LeftHand},
        {JointPixel(frame, 15), BodyPartLabel::RightHand},
        {BonePixel(frame, 17, 18), BodyPartLabel::LeftThigh},
        {BonePixel(frame, 21, 22), BodyPartLabel::RightThigh},
        {BonePixel(frame, 18, 20), BodyPartLabel::LeftShin},
        {BonePixel(frame, 22, 24), BodyPartLabel::RightShin},
        {JointPixel(frame, 20), BodyPartLabel::LeftFoot},
        {JointPixel(frame, 24), BodyPartLabel::RightFoot},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(PartAt(frame, e.pixel), e.part)
            << "at " << e.pixel.first << ", " << e.pixel.second;
    }
    // The body's left lies on the unmirrored sensor's right.
    EXPECT_GT(JointPixel(frame, 9).first, JointPixel(frame, 15).first);
    // Between the head and the shoulders' line: the neck.
    const auto head = JointPixel(frame, 1);
    const auto neck = JointPixel(frame, 2);
    bool neckSeen = false;
    for (int y = head.second; y <= neck.second; ++y) {
        neckSeen |= PartAt(frame, {neck.first, y}) == BodyPartLabel::Neck;
    }
    EXPECT_TRUE(neckSeen);
}

TEST(BodyParts, OnlyWhenAskedAndLostWithTheLabels) {
    const std::string clean = R"({"length": 1, "users": [{"position": [0, 2400]}]})";
    EXPECT_TRUE(Render(clean, 0, false).parts.empty());
    // The maps are the same with and without the parts.
    const scene::SceneFrame with = Render(clean, 0, true);
    const scene::SceneFrame without = Render(clean, 0, false);
    EXPECT_EQ(with.depth_mm, without.depth_mm);
    EXPECT_EQ(with.labels, without.labels);
    // A noisy frame loses labels at the edges; its parts go with them.
    const scene::SceneFrame noisy =
        Render(R"({"length": 1, "sensor": {"noise": true}, "users": [{"position": [0, 2400]}]})");
    size_t lost = 0;
    for (size_t p = 0; p < noisy.parts.size(); ++p) {
        ASSERT_EQ(noisy.parts[p] != 0, noisy.labels[p] != 0) << "pixel " << p;
        lost += with.labels[p] != 0 && noisy.labels[p] == 0;
    }
    EXPECT_GT(lost, 0u);
}

TEST(BodyShapes, SecondVersionStandsWithTheArmsAgainstTheTrunk) {
    // Across the elbows and the forearms: the first version shows arm, air, trunk, air, arm;
    // the second one body, whatever the build.
    for (const char* build : {"adult", "child", "slim", "heavy"}) {
        SCOPED_TRACE(build);
        const std::string user = std::string(R"({"position": [0, 2400], "build": ")") + build +
                                 R"(", "height": )" +
                                 (std::string(build) == "child" ? "1200" : "1750") + "}";
        const scene::SceneFrame first = Render(R"({"length": 1, "users": [)" + user + "]}");
        const scene::SceneFrame second =
            Render(R"({"length": 1, "version": 2, "users": [)" + user + "]}");
        for (int from : {7, 13}) {  // elbows to hands
            const int elbowRow = JointPixel(second, from).second;
            const int forearmRow = BonePixel(second, from, from + 2).second;
            EXPECT_EQ(RunsInRow(second, elbowRow, 1), 1) << "elbow row " << elbowRow;
            EXPECT_EQ(RunsInRow(second, forearmRow, 1), 1) << "forearm row " << forearmRow;
            EXPECT_EQ(RunsInRow(first, JointPixel(first, from).second, 1), 3);
        }
        // Only the arms moved.
        for (int joint : {1, 2, 3, 6, 12, 17, 18, 20, 21, 22, 24}) {
            EXPECT_EQ(first.users[0].joints[joint].x_mm, second.users[0].joints[joint].x_mm);
            EXPECT_EQ(first.users[0].joints[joint].y_mm, second.users[0].joints[joint].y_mm);
        }
    }
}

TEST(BodyShapes, BuildsAndClothesWidenTheSilhouette) {
    const auto widthAt = [](const scene::SceneFrame& frame, int row) {
        int count = 0;
        RunsInRow(frame, row, 1, &count);
        return count;
    };
    const std::string at = R"("position": [0, 2400], "pose": "open_arms")";
    const auto frameOf = [&](const std::string& keys) {
        return Render(R"({"length": 1, "users": [{)" + at + keys + "}]}");
    };
    const scene::SceneFrame plain = frameOf("");
    const int waist = BonePixel(plain, 3, 17).second;
    const int thighs = BonePixel(plain, 17, 18).second;
    const int head = JointPixel(plain, 1).second;

    EXPECT_GT(widthAt(frameOf(R"(, "build": "heavy")"), waist), 1.25 * widthAt(plain, waist));
    EXPECT_LT(widthAt(frameOf(R"(, "build": "slim")"), waist), 0.9 * widthAt(plain, waist));
    // Between the thighs: air in trousers, cloth in a coat or a skirt.
    EXPECT_EQ(RunsInRow(plain, thighs, 1), 2);
    for (const char* clothes : {R"({"coat": true})", R"({"skirt": true})"}) {
        SCOPED_TRACE(clothes);
        const scene::SceneFrame dressed = frameOf(std::string(R"(, "clothes": )") + clothes);
        EXPECT_EQ(RunsInRow(dressed, thighs, 1), 1);
        EXPECT_GT(widthAt(dressed, thighs), widthAt(plain, thighs));
        // The joints stay where they are.
        EXPECT_EQ(dressed.users[0].joints[18].x_mm, plain.users[0].joints[18].x_mm);
    }
    // Hair volume: a wider head, higher on top, the face still seen (skin-coloured centre).
    const scene::SceneFrame hair = frameOf(R"(, "clothes": {"hair_mm": 60})");
    EXPECT_GT(widthAt(hair, head), widthAt(plain, head) + 6);
    int plainTop = plain.height, hairTop = hair.height;
    for (int y = plain.height - 1; y >= 0; --y) {
        plainTop = RunsInRow(plain, y, 1) ? y : plainTop;
        hairTop = RunsInRow(hair, y, 1) ? y : hairTop;
    }
    EXPECT_LT(hairTop, plainTop - 5);
    const auto [fx, fy] = JointPixel(hair, 1);
    const size_t face = (static_cast<size_t>(fy) * hair.width + fx) * 3;
    EXPECT_EQ(hair.rgb[face], plain.rgb[face]);
    EXPECT_EQ(PartAt(hair, {fx, hairTop + 1}), BodyPartLabel::Head);
}

// The seated player at a desk: the upper body in view above the desk, on its joints, the
// legs under the desk top.
TEST(BodyShapes, SeatedAtADeskTheUpperBodyShows) {
    const std::string path =
        std::filesystem::path(SALTIRO_DEMO_SCENE).parent_path() / "seated_at_desk.json";
    for (int frame : {20, 60, 100, 170, 240, 270, 320}) {
        SCOPED_TRACE(frame);
        scene::SceneFrame out;
        std::string error;
        ASSERT_TRUE(scene::RenderSceneFrame(path, frame, 0, 0, out, error, true)) << error;
        // Head, neck and shoulders in view, on the player's pixels.
        for (int joint : {1, 2, 6, 12}) {
            const auto [x, y] = JointPixel(out, joint);
            ASSERT_GE(y, 0);
            ASSERT_LT(y, out.height);
            EXPECT_EQ(out.labels[static_cast<size_t>(y) * out.width + x], 1) << "joint " << joint;
        }
        // Its face, or the hand held in front of it.
        EXPECT_EQ(PartAt(out, JointPixel(out, 1)),
                  frame == 270 ? BodyPartLabel::RightHand : BodyPartLabel::Head);
        // The knees lie under the desk top (y -190 to -150 from z 600 to 950), out of sight.
        for (int knee : {18, 22}) {
            const scene::JointSample& j = out.users[0].joints[knee];
            EXPECT_LT(j.y_mm, -190.0f);
            EXPECT_LT(j.z_mm, 1250.0f);
        }
        // Sitting on the seat (its top at -460): the hips above it, over its middle.
        EXPECT_GT(out.users[0].joints[17].y_mm, -460.0f);
        EXPECT_NEAR(out.users[0].joints[17].z_mm, 1400.0f, 1.0f);
    }
}

}  // namespace
