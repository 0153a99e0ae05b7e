/*
 * Renders small JSON scenes and compares the depth, label and colour maps with the joints the
 * frame reports as ground truth. Most tests go through Render, then use PixelOf to find the pixel
 * a joint falls on and At to look that pixel up in a map. One test drives FrameRenderer itself,
 * with bodies posed by a ScenePlayback, to compare a reused renderer with a fresh one. Joints are
 * often picked by bare slot number: 1 is the head, 3 the torso, 6 and 12 the left and right
 * shoulder, 9 the left hand and 15 the right.
 */
#include "scene/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "scene/camera_projection.h"
#include "scene/scene_file_frame.h"
#include "scene/scene_limits.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "scene_test_files.h"

namespace {

// Throws when the scene does not render, which fails the test that asked.
scene::SceneFrame Render(const std::string& text, int frame, int width = 0, int height = 0) {
    scene_test::TempFile file(text);
    scene::SceneFrame out;
    std::string error;
    // Width and height of 0 leave the size to the renderer; the empty room below comes out at 640
    // x 480 that way.
    if (!scene::RenderSceneFrame(file.path(), frame, width, height, out, error)) {
        throw std::runtime_error(error);
    }
    return out;
}

// Index of a pixel in a map stored row by row: (320, 100) in a map 640 wide is 100 * 640 + 320 =
// 64320. There is no range check, so callers must keep x and y inside the map. For rgb the result
// still has to be multiplied by 3.
size_t At(const scene::SceneFrame& frame, int x, int y) {
    return static_cast<size_t>(y) * frame.width + x;
}

// Where a joint of the frame's user lands in its maps, as OpenNI's conversion puts it.
std::pair<int, int> PixelOf(const scene::SceneFrame& frame, const scene::JointSample& joint) {
    // Built from the frame's own size and field of view, so the pixel fits whatever the scene or
    // the caller chose.
    const scene::CameraProjection projection(frame.width, frame.height, frame.fov_h_rad,
                                             frame.fov_v_rad);
    const scene::Vec3 p = projection.ToProjective({joint.x_mm, joint.y_mm, joint.z_mm});
    // The cast cuts towards zero: 319.9 becomes column 319, but -0.5 becomes 0, so a joint less
    // than a pixel outside the left or top edge counts as inside.
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

TEST(FrameRenderer, EmptyRoomShowsWallAndFloorAtTheirDistances) {
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "background": {"floor": {"y": -900}, "back_wall": {"z": 4000}}})", 0);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.depth_mm[At(frame, 320, 100)], 4000);
    // Depth is the distance along z, not the length of the ray, so a pixel near the corner reads
    // the same 4000 as one near the middle.
    EXPECT_EQ(frame.depth_mm[At(frame, 5, 5)], 4000);
    // The bottom row sees the floor: Z where the ray through the pixel centre meets y = -900.
    const scene::CameraProjection projection(640, 480, frame.fov_h_rad, frame.fov_v_rad);
    // Height gained per millimetre of depth along this pixel's ray, negative below the middle row.
    // The 479.5 is the centre of row 479. With a vertical field of view of 43 degrees the ray is
    // about -0.393, which meets the floor near 2290 mm, well before the wall.
    const double ray = (projection.centreY() - 479.5) / projection.focalY();
    EXPECT_EQ(frame.depth_mm[At(frame, 320, 479)],
              static_cast<uint16_t>(std::lround(-900.0 / ray)));
    // Label 0 stands for no user. ASSERT stops at the first wrong pixel instead of reporting up to
    // 307200 of them.
    for (uint16_t label : frame.labels) {
        ASSERT_EQ(label, 0);
    }
    EXPECT_TRUE(frame.users.empty());
}

TEST(FrameRenderer, NothingInRangeReadsAsNoDepth) {
    // A null back_wall takes the wall away, while the floor stays although the scene does not
    // mention it.
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "sensor": {"max_depth_mm": 5000}, "background": {"back_wall": null}})", 0);
    EXPECT_EQ(frame.depth_mm[At(frame, 320, 10)], 0);   // above the horizon: nothing
    // Row 245 lies just under the horizon, so its ray falls very slowly: with a 43 degree view, a
    // floor 900 mm down would be met only about 100 m away.
    EXPECT_EQ(frame.depth_mm[At(frame, 320, 245)], 0);  // floor far beyond the range
    EXPECT_NE(frame.depth_mm[At(frame, 320, 479)], 0);  // floor near the sensor
}

TEST(FrameRenderer, EveryJointOfAStandingUserLandsOnItsLabel) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        // The id 5 differs from the user's place in the list, so the check below shows that labels
        // carry the id and not an index. The position is x and z in millimetres.
        const scene::SceneFrame frame = Render(
            R"({"length": 1, "users": [{"id": 5, "position": [300, 2300]}]})", 0, width, height);
        ASSERT_EQ(frame.width, width);
        ASSERT_EQ(frame.users.size(), 1u);
        const scene::SceneUserSample& user = frame.users[0];
        EXPECT_EQ(user.id, 5);
        for (scene::Joint joint : scene::kAllJoints) {
            const scene::JointSample& sample = user.joints[static_cast<int>(joint)];
            EXPECT_EQ(sample.confidence, 1.0f);
            const auto [x, y] = PixelOf(frame, sample);
            // Has to stop the test on failure, because At would otherwise index outside the maps.
            ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << scene::JointName(joint);
            EXPECT_EQ(frame.labels[At(frame, x, y)], 5)
                << scene::JointName(joint) << " at " << width;
            // The surface in front of the joint is nearer than the joint, by less than a body.
            const int depth = frame.depth_mm[At(frame, x, y)];
            EXPECT_LE(depth, sample.z_mm) << scene::JointName(joint);
            EXPECT_GT(depth, sample.z_mm - 200) << scene::JointName(joint);
        }
    }
}

TEST(FrameRenderer, TheNearerUserHidesTheOneBehind) {
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "users": [{"id": 1, "position": [0, 3200]}, {"id": 2, "position": [0, 2000]}]})",
        0);
    // The users come in the order of the scene, so at(1) is the one with id 2. Both stand at x =
    // 0, one behind the other.
    const auto [x, y] = PixelOf(frame, frame.users.at(1).joints[3]);  // torso of user 2
    EXPECT_EQ(frame.labels[At(frame, x, y)], 2);
    std::set<uint16_t> seen(frame.labels.begin(), frame.labels.end());
    EXPECT_TRUE(seen.count(1)) << "the farther user still shows around the nearer one";
}

TEST(FrameRenderer, UsersBeyondTheSensorsRangeHaveNoLabels) {
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "sensor": {"max_depth_mm": 3000}, "background": {"back_wall": null},
            "users": [{"position": [0, 3600]}]})",
        0);
    for (uint16_t label : frame.labels) {
        ASSERT_EQ(label, 0);
    }
    // The user is still reported with its joints although no pixel shows it. Even a body surface
    // 200 mm in front of the torso would be at 3400, beyond the limit of 3000.
    const auto [x, y] = PixelOf(frame, frame.users.at(0).joints[3]);
    EXPECT_EQ(frame.depth_mm[At(frame, x, y)], 0);
}

TEST(FrameRenderer, CameraImageShowsClothesSkinAndWall) {
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "background": {"back_wall": {"z": 4000, "color": [200, 200, 200]}},
            "users": [{"position": [0, 2400], "colors": {"shirt": [220, 30, 30], "skin": [230, 180, 140]}}]})",
        0);
    const auto rgbAt = [&](std::pair<int, int> p) {
        // Three bytes per pixel, red first, so the pixel index is scaled by 3.
        const uint8_t* c = &frame.rgb[At(frame, p.first, p.second) * 3];
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    const auto shirt = rgbAt(PixelOf(frame, frame.users[0].joints[3]));
    // Compares channels with each other rather than with the scene's numbers, which leaves room
    // for shading: the shirt's red is over seven times its green, and the test asks for twice.
    EXPECT_GT(shirt[0], 2 * shirt[1]);
    EXPECT_GT(shirt[0], 2 * shirt[2]);
    const auto hand = rgbAt(PixelOf(frame, frame.users[0].joints[15]));
    EXPECT_GT(hand[0], hand[2]);  // skin: warmer than it is blue
    EXPECT_GT(hand[1], hand[2]);
    const auto wall = rgbAt({20, 20});
    // A grey wall must stay grey, though it may come out darker than its 200.
    EXPECT_NEAR(wall[0], wall[2], 4);
    EXPECT_GT(wall[0], 120);
}

// Labelled pixels in row `y`.
int LabelledInRow(const scene::SceneFrame& frame, int y) {
    int count = 0;
    for (int x = 0; x < frame.width; ++x) {
        // Adds 1 for a labelled pixel and 0 for the rest, whichever user the label names.
        count += frame.labels[At(frame, x, y)] != 0;
    }
    return count;
}

TEST(FrameRenderer, ATurnedBodyShowsItsSideItsBackAndTurnedJoints) {
    const auto facing = [](int yaw) {
        return R"({"length": 1, "users": [{"position": [0, 2400], "yaw_deg": )" +
               std::to_string(yaw) + "}]}";
    };
    const scene::SceneFrame front = Render(facing(0), 0);
    const scene::SceneFrame side = Render(facing(90), 0);
    const scene::SceneFrame back = Render(facing(180), 0);

    // Seen from the side the shoulders are one behind the other: a narrower silhouette.
    const auto [torsoX, torsoY] = PixelOf(side, side.users.at(0).joints[3]);
    EXPECT_EQ(side.labels[At(side, torsoX, torsoY)], 1);
    // The row comes from the front view and is used for both pictures, so the two widths are
    // measured at the same height.
    const int shoulderRow = PixelOf(front, front.users.at(0).joints[6]).second;
    EXPECT_LT(LabelledInRow(side, shoulderRow), 0.7 * LabelledInRow(front, shoulderRow));
    // The ground truth turns with the body: the left shoulder (6) behind the right (12).
    EXPECT_GT(side.users[0].joints[6].z_mm, side.users[0].joints[12].z_mm + 300.0f);
    // After a quarter turn the line between the shoulders runs along z, so they share one x.
    EXPECT_NEAR(side.users[0].joints[6].x_mm, side.users[0].joints[12].x_mm, 1.0f);

    // The face turns away: hair where the face was.
    const auto headRed = [](const scene::SceneFrame& frame) {
        const auto [x, y] = PixelOf(frame, frame.users.at(0).joints[1]);
        return static_cast<int>(frame.rgb[At(frame, x, y) * 3]);
    };
    // Red at the head's pixel: the face must be brighter than the hair by more than 60 steps.
    EXPECT_GT(headRed(front), headRed(back) + 60);
}

TEST(FrameRenderer, ABodyTurnedBackToTheSensorRendersAsOneThatNeverTurned) {
    const scene::SceneFrame turnedBack = Render(
        R"({"length": 50, "users": [{"position": [200, 2400], "timeline": [
              {"at": 0, "move": "turn", "to_deg": 60, "frames": 10},
              {"at": 20, "move": "turn", "to_deg": 0, "frames": 10}]}]})",
        40);
    // The second turn ends at frame 30, so by frame 40 the body should be back to exactly 0
    // degrees. A tiny leftover angle could already change rounded depths, and the maps are
    // compared for equality.
    const scene::SceneFrame still =
        Render(R"({"length": 50, "users": [{"position": [200, 2400]}]})", 40);
    EXPECT_EQ(turnedBack.depth_mm, still.depth_mm);
    EXPECT_EQ(turnedBack.rgb, still.rgb);
    EXPECT_EQ(turnedBack.labels, still.labels);
}

TEST(FrameRenderer, SameFrameGivesTheSameMapsWhateverWasDrawnBefore) {
    const std::string text = R"({"length": 120, "users": [
        {"id": 1, "position": [-1500, 2500], "timeline": [{"at": 0, "move": "walk", "to": [900, 2200], "frames": 100}]},
        {"id": 2, "position": [600, 3000], "timeline": [{"at": 10, "move": "wave", "frames": 60, "cycles": 3}]}]})";
    scene::SceneDescription description;
    ASSERT_TRUE(scene::ParseSceneText(text, "walk.json", description).ok());
    // The description is moved from here, so the scene is read through session.scene() from now
    // on. The session has to outlive the renderers and the bodies, which hold pointers to its
    // users.
    scene::ScenePlayback session(std::move(description));
    scene::FrameRenderer reused(session.scene());
    scene::SceneFrame target;
    auto bodiesAt = [&](int frame) {
        std::vector<scene::PlacedBody> bodies;
        for (size_t i = 0; i < session.scene().users.size(); ++i) {
            bodies.push_back({static_cast<uint16_t>(session.scene().users[i].id),
                              &session.scene().users[i], session.UserAt(i, frame).pose});
        }
        return bodies;
    };
    // The order mixes a single step (37 to 38), jumps forward and back, and a return to 37, so
    // anything left over from an earlier frame would show up. The target is reused as well; the
    // expected maps come from a new renderer and a new frame.
    for (int frame : {0, 37, 38, 90, 5, 119, 37}) {
        reused.Render(bodiesAt(frame), 640, 480, target);
        scene::FrameRenderer fresh(session.scene());
        scene::SceneFrame expected;
        fresh.Render(bodiesAt(frame), 640, 480, expected);
        ASSERT_EQ(target.depth_mm, expected.depth_mm) << "frame " << frame;
        ASSERT_EQ(target.rgb, expected.rgb) << "frame " << frame;
        ASSERT_EQ(target.labels, expected.labels) << "frame " << frame;
    }
    // And a frame with nobody in it after frames with bodies: the room alone again.
    reused.Render({}, 640, 480, target);
    scene::FrameRenderer fresh(session.scene());
    scene::SceneFrame empty;
    fresh.Render({}, 640, 480, empty);
    EXPECT_EQ(target.depth_mm, empty.depth_mm);
    EXPECT_EQ(target.labels, empty.labels);
}

TEST(FrameRenderer, LoopingSceneRepeatsItsFrames) {
    const std::string text =
        R"({"length": 50, "users": [{"timeline": [{"at": 0, "move": "wave", "frames": 40}]}]})";
    const scene::SceneFrame first = Render(text, 13);
    // Frame 113 of a scene 50 frames long is its frame 13 again.
    const scene::SceneFrame again = Render(text, 13 + 2 * 50);
    EXPECT_EQ(first.depth_mm, again.depth_mm);
    EXPECT_EQ(first.labels, again.labels);
    const scene::SceneFrame other = Render(text, 14);
    // The wave is under way here, so neighbouring frames must differ; without this, a picture that
    // never moves would pass the checks above.
    EXPECT_NE(first.depth_mm, other.depth_mm);
}

TEST(FrameRenderer, MoreThanFifteenUsersAllShow) {
    // As many as a scene may hold.
    std::string users;
    for (size_t i = 0; i < scene::kMaxUsers; ++i) {
        // Rows of eight: i = 8 starts the second row, at x = -1400 and z = 3700.
        const size_t column = i % 8, row = i / 8;
        // The column is cast to int before -1400 is added, since in size_t arithmetic the negative
        // start would wrap to a huge number.
        users += std::string(users.empty() ? "" : ",") + R"({"height": 900, "position": [)" +
                 std::to_string(-1400 + static_cast<int>(column) * 400) + ", " +
                 std::to_string(3000 + row * 700) + "]}";
    }
    const scene::SceneFrame frame = Render(R"({"length": 1, "users": [)" + users + "]}", 0);
    std::set<uint16_t> seen(frame.labels.begin(), frame.labels.end());
    // Users given without an id are numbered from 1 in the order of the scene.
    for (uint16_t id = 1; id <= scene::kMaxUsers; ++id) {
        EXPECT_TRUE(seen.count(id)) << "user " << id;
    }
    EXPECT_EQ(frame.users.size(), scene::kMaxUsers);
}

TEST(FrameRenderer, ScriptedConfidenceDropsShowInTheSamples) {
    const std::string text = R"({"length": 20, "users": [{"low_confidence": [
        {"from": 5, "to": 8, "joints": ["left_hand", "head"], "confidence": 0.5}]}]})";
    const scene::SceneFrame before = Render(text, 4);
    const scene::SceneFrame during = Render(text, 5);
    // The range includes "from" but not "to": frames 5, 6 and 7 are low, and frame 8 is back at
    // full confidence.
    const scene::SceneFrame after = Render(text, 8);
    EXPECT_EQ(before.users.at(0).joints[9].confidence, 1.0f);
    EXPECT_EQ(during.users.at(0).joints[9].confidence, 0.5f);
    EXPECT_EQ(during.users.at(0).joints[1].confidence, 0.5f);
    EXPECT_EQ(during.users.at(0).joints[15].confidence, 1.0f);
    EXPECT_EQ(after.users.at(0).joints[9].confidence, 1.0f);
    EXPECT_EQ(during.users.at(0).joints[4].confidence, 0.0f);  // not a modelled joint
}

TEST(FrameRenderer, BadFileReportsWhyAndRendersNothing) {
    scene::SceneFrame frame;
    std::string error;
    EXPECT_FALSE(scene::RenderSceneFrame("/nonexistent/scene.json", 0, 0, 0, frame, error));
    EXPECT_NE(error.find("/nonexistent/scene.json"), std::string::npos);
    // The frame was empty before the call and must still be empty after the failure.
    EXPECT_TRUE(frame.depth_mm.empty());
}

}  // namespace
