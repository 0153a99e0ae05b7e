#include "scene/camera_artefacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/camera_projection.h"
#include "scene/frame_renderer.h"
#include "scene/scene_file_frame.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "scene/sensor_noise.h"
#include "scene_test_files.h"
#include "tests/support/cpu_tiers.h"

namespace {

using scene::SceneDescription;

scene::SceneFrame Render(const std::string& text, int frame, int width = 0, int height = 0) {
    scene_test::TempFile file(text);
    scene::SceneFrame out;
    std::string error;
    if (!scene::RenderSceneFrame(file.path(), frame, width, height, out, error)) {
        throw std::runtime_error(error);
    }
    return out;
}

SceneDescription Parse(const std::string& text) {
    SceneDescription description;
    const scene::SceneLoadResult result = scene::ParseSceneText(text, "test.json", description);
    if (!result.ok()) {
        throw std::runtime_error(result.message);
    }
    return description;
}

size_t At(int width, int x, int y) {
    return static_cast<size_t>(y) * width + x;
}

// A fixture map: a wall at 3000 mm with a near post at 1500 mm over columns [100, 120), every
// pixel labelled 1, so that what an artefact takes shows in depth and labels alike.
struct PostMap {
    static constexpr int kWidth = 640, kHeight = 480, kPostFirst = 100, kPostEnd = 120;
    std::vector<uint16_t> depth, labels;
    PostMap() : depth(static_cast<size_t>(kWidth) * kHeight, 3000), labels(depth.size(), 1) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = kPostFirst; x < kPostEnd; ++x) {
                depth[At(kWidth, x, y)] = 1500;
            }
        }
    }
};

scene::CameraProjection Projection(int width = PostMap::kWidth, int height = PostMap::kHeight) {
    return scene::CameraProjection(width, height, scene::DegreesToRadians(57),
                                   scene::DegreesToRadians(43));
}

scene::SensorSettings WithEdgeHoles(float share, bool flicker = true) {
    scene::SensorSettings sensor;
    sensor.artefacts.edge_holes = scene::EdgeHoles{true, 12.0f, share, flicker};
    return sensor;
}

std::vector<uint16_t> EdgeHolesOf(const scene::SensorSettings& sensor, int frame) {
    PostMap map;
    scene::SensorEffects effects(sensor);
    effects.Apply(Projection(), frame, {}, map.depth, map.labels);
    return map.depth;
}

// What goes through the scene's fast paths (rendering, the noise, the edge holes) runs on every
// vector tier.
class CameraArtefactsOnTier : public TierTest {};
INSTANTIATE_TEST_SUITE_P(Tiers, CameraArtefactsOnTier, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

TEST_P(CameraArtefactsOnTier, EdgeHolesTakeTheFartherSurfaceOnBothSidesOfAnEdge) {
    PostMap map;
    scene::SensorEffects effects(WithEdgeHoles(1.0f));
    effects.Apply(Projection(), 4, {}, map.depth, map.labels);
    int lostLeft = 0, lostRight = 0;
    for (int y = 0; y < PostMap::kHeight; ++y) {
        // Next to the edge the farther surface is always lost at a share of 1, on both sides.
        EXPECT_EQ(map.depth[At(PostMap::kWidth, PostMap::kPostFirst - 1, y)], 0) << y;
        EXPECT_EQ(map.depth[At(PostMap::kWidth, PostMap::kPostEnd, y)], 0) << y;
        EXPECT_EQ(map.labels[At(PostMap::kWidth, PostMap::kPostEnd, y)], 0) << y;
        for (int k = 1; k <= 12; ++k) {
            lostLeft += map.depth[At(PostMap::kWidth, PostMap::kPostFirst - k, y)] == 0;
            lostRight += map.depth[At(PostMap::kWidth, PostMap::kPostEnd - 1 + k, y)] == 0;
        }
        // Beyond the strip, and inside the post away from its edges, nothing is lost.
        EXPECT_EQ(map.depth[At(PostMap::kWidth, PostMap::kPostFirst - 13, y)], 3000) << y;
        EXPECT_EQ(map.depth[At(PostMap::kWidth, PostMap::kPostEnd + 12, y)], 3000) << y;
        EXPECT_EQ(map.depth[At(PostMap::kWidth, PostMap::kPostFirst + 5, y)], 1500) << y;
    }
    // The strip thins out away from the edge: about (12 + 1) / 24 of it is lost on each side.
    const double strip = 12.0 * PostMap::kHeight;
    EXPECT_NEAR(lostLeft / strip, 13.0 / 24.0, 0.05);
    EXPECT_NEAR(lostRight / strip, 13.0 / 24.0, 0.05);
}

TEST_P(CameraArtefactsOnTier, EdgeHolesAreTheSameForAFrameAndFlickerBetweenFrames) {
    const scene::SensorSettings flickering = WithEdgeHoles(0.5f);
    EXPECT_EQ(EdgeHolesOf(flickering, 7), EdgeHolesOf(flickering, 7));
    EXPECT_NE(EdgeHolesOf(flickering, 7), EdgeHolesOf(flickering, 8));
    const scene::SensorSettings still = WithEdgeHoles(0.5f, false);
    EXPECT_EQ(EdgeHolesOf(still, 7), EdgeHolesOf(still, 8));
    // With the noise on too, frame k always looks the same.
    scene::SensorSettings noisy = flickering;
    noisy.noise = true;
    EXPECT_EQ(EdgeHolesOf(noisy, 3), EdgeHolesOf(noisy, 3));
}

TEST(CameraArtefacts, BorderBandsCarryNoDepthAndScaleWithTheMap) {
    struct Case {
        int width, height;
        int lastRightColumnKept;  // 8 columns at 640, 4 at 320
    } cases[] = {{640, 480, 631}, {320, 240, 315}};
    for (const Case& c : cases) {
        scene::SensorSettings sensor;
        scene::ApplyCameraPreset("kinect-raw", sensor);
        sensor.noise = false;  // the bands alone
        sensor.artefacts.edge_holes.on = false;
        std::vector<uint16_t> depth(static_cast<size_t>(c.width) * c.height, 2000);
        std::vector<uint16_t> labels(depth.size(), 3);
        scene::SensorEffects(sensor).Apply(Projection(c.width, c.height), 0, {}, depth, labels);
        for (int y = 0; y < c.height; ++y) {
            for (int x = c.lastRightColumnKept + 1; x < c.width; ++x) {
                ASSERT_EQ(depth[At(c.width, x, y)], 0) << c.width << ": " << x << ", " << y;
                ASSERT_EQ(labels[At(c.width, x, y)], 0);
            }
            ASSERT_EQ(depth[At(c.width, c.lastRightColumnKept, y)], 2000) << c.width;
            ASSERT_EQ(depth[At(c.width, 0, y)], 2000) << c.width;
        }
    }
}

TEST(CameraArtefacts, RegisteredBandsAreSkewed) {
    scene::SensorSettings sensor;
    scene::ApplyCameraPreset("kinect-registered", sensor);
    sensor.noise = false;
    sensor.artefacts.edge_holes.on = false;
    std::vector<uint16_t> depth(640 * 480, 2000), labels(depth.size(), 0);
    scene::SensorEffects(sensor).Apply(Projection(), 0, {}, depth, labels);
    auto zerosFromLeft = [&](int y) {
        int n = 0;
        while (n < 640 && depth[At(640, n, y)] == 0) {
            ++n;
        }
        return n;
    };
    auto zerosFromRight = [&](int y) {
        int n = 0;
        while (n < 640 && depth[At(640, 639 - n, y)] == 0) {
            ++n;
        }
        return n;
    };
    auto zerosFromTop = [&](int x) {
        int n = 0;
        while (n < 480 && depth[At(640, x, n)] == 0) {
            ++n;
        }
        return n;
    };
    // The left band narrows from 15 columns at the top to none at the bottom, the right one
    // widens from 31 to 41, the top one from 15 rows at the left to 19 at the right.
    EXPECT_EQ(zerosFromLeft(100), 12);
    EXPECT_EQ(zerosFromLeft(400), 2);
    EXPECT_EQ(zerosFromRight(100), 33);
    EXPECT_EQ(zerosFromRight(400), 39);
    EXPECT_EQ(zerosFromTop(100), 16);
    EXPECT_EQ(zerosFromTop(600), 19);
    EXPECT_EQ(depth[At(640, 320, 240)], 2000);
}

TEST_P(CameraArtefactsOnTier, SurfacesThatReturnNothingReadZeroButShowInThePicture) {
    const std::string box =
        R"({"min": [-300, -900, 1500], "max": [300, 0, 2100], "color": [200, 40, 40])";
    const scene::SceneFrame dark = Render(
        R"({"length": 1, "background": {"back_wall": {"z": 4000, "returns": false},
            "boxes": [)" +
            box + R"(, "returns": false}]}})",
        0);
    const scene::SceneFrame plain =
        Render(R"({"length": 1, "background": {"boxes": [)" + box + "}]}}", 0);
    const size_t onBox = At(640, 320, 300), onWall = At(640, 320, 60), onFloor = At(640, 20, 470);
    EXPECT_EQ(plain.depth_mm[onBox], 1500);
    EXPECT_EQ(dark.depth_mm[onBox], 0);
    EXPECT_EQ(plain.depth_mm[onWall], 4000);
    EXPECT_EQ(dark.depth_mm[onWall], 0);
    EXPECT_EQ(dark.depth_mm[onFloor], plain.depth_mm[onFloor]);
    EXPECT_NE(dark.depth_mm[onFloor], 0);
    // The picture is the same: the surfaces are there, only the depth camera misses them.
    EXPECT_EQ(dark.rgb, plain.rgb);
}

TEST_P(CameraArtefactsOnTier, SurfacesThatReturnNothingStillHideWhatIsBehindThem) {
    // A user behind a dark box: where the box covers the body, no label and no depth.
    const scene::SceneFrame frame = Render(
        R"({"length": 1, "background": {"boxes": [{"min": [-400, -900, 1200],
            "max": [400, 100, 1300], "returns": false}]},
            "users": [{"position": [0, 2400]}]})",
        0);
    const size_t behindBox = At(640, 320, 330);
    EXPECT_EQ(frame.depth_mm[behindBox], 0);
    EXPECT_EQ(frame.labels[behindBox], 0);
}

TEST_P(CameraArtefactsOnTier, HairHolesTakeHairAndLeaveTheFace) {
    const SceneDescription description =
        Parse(R"({"length": 1, "sensor": {"hair_holes": 1}, "users": [{"position": [0, 2000]}]})");
    const scene::ScenePlayback session(SceneDescription{description});
    std::vector<scene::PlacedBody> bodies{
        {1, &session.scene().users[0], session.UserAt(0, 0).pose, 0.0f}};
    scene::FrameRenderer renderer(session.scene());
    scene::SceneFrame frame;
    renderer.Render(bodies, 640, 480, frame);
    const std::vector<uint32_t> hair = renderer.hairPixels();
    ASSERT_GT(hair.size(), 100u);
    const std::vector<uint16_t> rendered = frame.depth_mm;
    scene::SensorEffects(session.scene().sensor)
        .Apply(renderer.ProjectionFor(640, 480), 0, hair, frame.depth_mm, frame.labels);
    for (uint32_t p : hair) {
        ASSERT_EQ(frame.depth_mm[p], 0);
        ASSERT_EQ(frame.labels[p], 0);
    }
    // Everything else, the face included, keeps its depth.
    size_t kept = 0;
    for (size_t p = 0; p < rendered.size(); ++p) {
        if (frame.labels[p] != 0) {
            ++kept;
            ASSERT_EQ(frame.depth_mm[p], rendered[p]);
        }
    }
    EXPECT_GT(kept, 10u * hair.size());
    // The head's top reads 0 while its middle, the face, still carries the user.
    const scene::CameraProjection projection = renderer.ProjectionFor(640, 480);
    const scene::JointSample head = scene::ToUserSample(session.UserAt(0, 0)).joints[1];
    const scene::Vec3 face = projection.ToProjective({head.x_mm, head.y_mm, head.z_mm});
    EXPECT_EQ(frame.labels[At(640, static_cast<int>(face.x), static_cast<int>(face.y))], 1);
}

TEST_P(CameraArtefactsOnTier, ATiltedSensorSeesTheWorldTurnedAndItsJointsOnTheBodies) {
    const std::string user = R"("users": [{"position": [300, 2400], "pose": "open_arms"}])";
    const scene::SceneFrame level = Render(R"({"length": 1, )" + user + "}", 0);
    const scene::SceneFrame tilted =
        Render(R"({"length": 1, "sensor": {"tilt_deg": [4, 5]}, )" + user + "}", 0);
    ASSERT_EQ(tilted.users.size(), 1u);
    const scene::CameraProjection projection(640, 480, tilted.fov_h_rad, tilted.fov_v_rad);
    // Looking down, the sensor sees the body higher in its picture; every joint still lands
    // on the body's own pixels (or right beside them: hands and feet are small).
    for (int joint : {1, 2, 3, 6, 12, 15, 21}) {
        const scene::JointSample& j = tilted.users[0].joints[joint];
        const scene::Vec3 p = projection.ToProjective({j.x_mm, j.y_mm, j.z_mm});
        bool onBody = false;
        for (int dy = -2; dy <= 2 && !onBody; ++dy) {
            for (int dx = -2; dx <= 2 && !onBody; ++dx) {
                const int x = static_cast<int>(p.x) + dx, y = static_cast<int>(p.y) + dy;
                onBody =
                    x >= 0 && x < 640 && y >= 0 && y < 480 && tilted.labels[At(640, x, y)] == 1;
            }
        }
        EXPECT_TRUE(onBody) << "joint " << joint << " at " << p.x << ", " << p.y;
        const scene::JointSample& before = level.users[0].joints[joint];
        const scene::Vec3 q = projection.ToProjective({before.x_mm, before.y_mm, before.z_mm});
        EXPECT_LT(p.y, q.y - 20) << "joint " << joint;
    }
    // Rolled, the floor is no longer the same on the left and the right of the bottom row.
    EXPECT_EQ(level.depth_mm[At(640, 20, 479)], level.depth_mm[At(640, 619, 479)]);
    EXPECT_NE(tilted.depth_mm[At(640, 20, 479)], tilted.depth_mm[At(640, 619, 479)]);
}

TEST(CameraArtefacts, PresetsSwitchOnARealCameraAndKeysBesideThemWin) {
    const SceneDescription raw = Parse(R"({"length": 1, "sensor": {"camera": "kinect-raw"}})");
    EXPECT_TRUE(raw.sensor.noise);
    EXPECT_EQ(raw.sensor.camera, "kinect-raw");
    EXPECT_TRUE(raw.sensor.artefacts.edge_holes.on);
    EXPECT_EQ(raw.sensor.artefacts.border.right[0], 8.0f);
    EXPECT_EQ(raw.sensor.artefacts.border.left[0], 0.0f);

    const SceneDescription registered = Parse(
        R"({"length": 1, "sensor": {"camera": "kinect-registered", "edge_holes": false,
            "noise": false, "tilt_deg": [3, -2]}})");
    EXPECT_FALSE(registered.sensor.noise);
    EXPECT_FALSE(registered.sensor.artefacts.edge_holes.on);
    EXPECT_EQ(registered.sensor.artefacts.border.left[0], 15.0f);
    EXPECT_EQ(registered.sensor.artefacts.tilt_pitch_deg, 3.0f);
    EXPECT_EQ(registered.sensor.artefacts.tilt_roll_deg, -2.0f);

    // Through the C++ interface, on any parsed scene; an unknown name changes nothing.
    SceneDescription plain = Parse(R"({"length": 1})");
    EXPECT_FALSE(plain.sensor.artefacts.onMap());
    EXPECT_FALSE(scene::ApplyCameraPreset("kinect", plain.sensor));
    EXPECT_FALSE(plain.sensor.noise);
    EXPECT_TRUE(scene::ApplyCameraPreset("kinect-registered", plain.sensor));
    EXPECT_TRUE(plain.sensor.noise);
    EXPECT_TRUE(plain.sensor.artefacts.onMap());
}

TEST_P(CameraArtefactsOnTier, ThePresetPlaysThroughTheSensor) {
    // A played scene delivers the measured map: the bands read 0 frame after frame.
    SceneDescription description = Parse(R"({"length": 3, "users": [{"position": [0, 2400]}]})");
    ASSERT_TRUE(scene::ApplyCameraPreset("kinect-raw", description.sensor));
    scene::ScenePlayback session(std::move(description));
    for (int k = 0; k < 3; ++k) {
        session.Advance();
        const scene::SceneFrame& frame = session.depthFrame();
        ASSERT_EQ(frame.depth_mm.size(), 640u * 480u);
        for (int y = 0; y < 480; ++y) {
            ASSERT_EQ(frame.depth_mm[At(640, 635, y)], 0);
        }
        EXPECT_NE(frame.depth_mm[At(640, 320, 60)], 0);
    }
}

// The noise need not measure the pixels the bands clear: with bands on, the map is what the
// noise over every pixel and then the bands alone give, whatever the bands leave of a row.
TEST_P(CameraArtefactsOnTier, BandsClearWhatTheNoiseWouldHaveMeasured) {
    struct Bands {
        const char* what;
        float left[2], right[2], top[2], bottom[2];
    } const cases[] = {
        {"skewed", {15, 0}, {31, 41}, {15, 19}, {11, 6}},
        {"right only", {0, 0}, {8, 8}, {0, 0}, {0, 0}},
        {"rows taken whole", {0, 0}, {0, 0}, {40, 3}, {0, 25}},
        {"wider than the map", {300, 330}, {350, 0}, {0, 0}, {0, 0}},
    };
    for (const Bands& c : cases) {
        for (float shadow : {1.0f, 0.1f}) {
            scene::SensorSettings sensor;
            sensor.noise = true;
            sensor.artefacts.shadow = shadow;
            std::copy_n(c.left, 2, sensor.artefacts.border.left);
            std::copy_n(c.right, 2, sensor.artefacts.border.right);
            std::copy_n(c.top, 2, sensor.artefacts.border.top);
            std::copy_n(c.bottom, 2, sensor.artefacts.border.bottom);
            scene::SensorSettings bandsAlone = sensor;
            bandsAlone.noise = false;
            // Posts before a wall that slopes, one inside the left bands, whose shadow falls
            // beyond them, and a patch without depth: shadows, edges and depths of every kind
            // near the bands.
            PostMap map;
            for (int y = 0; y < PostMap::kHeight; ++y) {
                for (int x = 0; x < PostMap::kWidth; ++x) {
                    uint16_t& depth = map.depth[At(PostMap::kWidth, x, y)];
                    depth = x >= 600 && y < 40 ? 0 : static_cast<uint16_t>(depth + x * 3 - y);
                    if ((x >= 4 && x < 14) || (x >= 290 && x < 296)) {
                        depth = 1200;
                    }
                }
            }
            PostMap reference = map;
            scene::SensorEffects(sensor).Apply(Projection(), 5, {}, map.depth, map.labels);
            scene::ApplySensorNoise(Projection(), 5, reference.depth, reference.labels, shadow);
            scene::SensorEffects(bandsAlone)
                .Apply(Projection(), 5, {}, reference.depth, reference.labels);
            EXPECT_EQ(map.depth, reference.depth) << c.what << ", shadow " << shadow;
            EXPECT_EQ(map.labels, reference.labels) << c.what << ", shadow " << shadow;
        }
    }
}

// FNV-1a, 64 bits.
uint64_t Digest(uint64_t value, const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        value = (value ^ p[i]) * 0x100000001b3ull;
    }
    return value;
}

// Frames through a real camera, every artefact on at once (a preset, a tilted sensor, hair), as the
// module measures them: rendered, then the noise, the shadow, the edge and hair holes and the
// bands. The digests were recorded before the renderer's and the noise's fast paths last changed;
// any change to a pixel of the rendered picture or the measured depth and labels changes them.
struct MeasuredCase {
    const char* file;  // from the source tree's top
    const char* camera;
    int frame, width, height;
    uint64_t digest;
};

TEST_P(CameraArtefactsOnTier, MeasuredFramesKeepEveryByte) {
    const MeasuredCase cases[] = {
        {"scene/scenes/demo.json", "kinect-registered", 1330, 640, 480, 0xaaa923595cbaf540ull},
        {"scene/scenes/demo.json", "kinect-registered", 1330, 320, 240, 0x1e27e64b8eda0a9dull},
        {"scene/scenes/demo.json", "kinect-raw", 1330, 640, 480, 0xaad35958b14490f7ull},
        {"scene/scenes/demo.json", "kinect-registered", 700, 640, 480, 0xbe82503a517ca4a4ull},
        {"bench/scene/fifteen_players.json", "kinect-registered", 0, 640, 480,
         0x6bca130cbeb63497ull},
        {"bench/scene/fifteen_players.json", "kinect-raw", 0, 160, 120, 0x395f7a2901743809ull},
    };
    for (const MeasuredCase& c : cases) {
        SceneDescription description;
        const scene::SceneLoadResult loaded =
            scene::LoadSceneFile(std::string(SALTIRO_SOURCE_DIR) + "/" + c.file, description);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        ASSERT_TRUE(scene::ApplyCameraPreset(c.camera, description.sensor));
        description.sensor.artefacts.tilt_pitch_deg = 4.0f;
        description.sensor.artefacts.tilt_roll_deg = 2.0f;
        const scene::ScenePlayback session(std::move(description));
        std::vector<scene::PlacedBody> bodies;
        for (size_t index = 0; index < session.scene().users.size(); ++index) {
            const scene::UserScript& user = session.scene().users[index];
            if (c.frame >= user.enter && c.frame < user.exit) {
                const scene::FrameUser sample = session.UserAt(index, c.frame);
                bodies.push_back(
                    {static_cast<uint16_t>(user.id), &user, sample.pose, sample.yaw_deg});
            }
        }
        ASSERT_FALSE(bodies.empty()) << c.file;
        scene::FrameRenderer renderer(session.scene());
        scene::SensorEffects effects(session.scene().sensor);
        scene::SceneFrame frame;
        uint64_t digest = 0xcbf29ce484222325ull;
        // Twice: the second frame is drawn over the first, as the module does.
        for (int pass = 0; pass < 2; ++pass) {
            renderer.Render(bodies, c.width, c.height, frame);
            std::vector<uint16_t> depth = frame.depth_mm, labels = frame.labels;
            effects.Apply(renderer.ProjectionFor(c.width, c.height), c.frame + pass,
                          renderer.hairPixels(), depth, labels);
            digest = Digest(digest, frame.rgb.data(), frame.rgb.size());
            digest = Digest(digest, depth.data(), depth.size() * sizeof(uint16_t));
            digest = Digest(digest, labels.data(), labels.size() * sizeof(uint16_t));
        }
        EXPECT_EQ(digest, c.digest) << c.file << " frame " << c.frame << " at " << c.width << "x"
                                    << c.height << ": 0x" << std::hex << digest;
    }
}

TEST(CameraArtefacts, BadKeysAreRefusedWithThePlace) {
    const struct {
        const char* sensor;
        const char* expected;
    } cases[] = {
        {R"("camera": "kinect-v2")", "sensor.camera: must be \"kinect-raw\" or"},
        {R"("edge_holes": {"share": 1.5})", "sensor.edge_holes.share: must lie between 0 and 1"},
        {R"("edge_holes": {"widht": 3})", "sensor.edge_holes.widht: unknown key"},
        {R"("edge_holes": 3)", "sensor.edge_holes: must be false or"},
        {R"("hair_holes": -0.1)", "sensor.hair_holes: must lie between 0 and 1"},
        {R"("border": {"right": [8]})", "sensor.border.right"},
        {R"("border": {"middle": [1, 2]})", "sensor.border.middle: unknown key"},
        {R"("tilt_deg": [45, 0])", "sensor.tilt_deg"},
    };
    for (const auto& c : cases) {
        SceneDescription description;
        const scene::SceneLoadResult result = scene::ParseSceneText(
            std::string(R"({"length": 1, "sensor": {)") + c.sensor + "}}", "bad.json", description);
        EXPECT_FALSE(result.ok()) << c.sensor;
        EXPECT_NE(result.message.find(c.expected), std::string::npos) << result.message;
    }
    SceneDescription description;
    const scene::SceneLoadResult result = scene::ParseSceneText(
        R"({"length": 1, "background": {"boxes": [{"min": [0, 0, 1], "max": [1, 1, 2],
            "returns": "no"}]}})",
        "bad.json", description);
    EXPECT_NE(result.message.find("background.boxes[0].returns"), std::string::npos)
        << result.message;
}

}  // namespace
