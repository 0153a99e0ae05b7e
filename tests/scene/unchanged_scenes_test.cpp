// Scenes that use none of the body, clothing and move keys added later must render exactly as
// they did before those keys existed: the tracker's tuned scenes, the games' tests and the demo
// depend on every pixel and joint. The figures below are hashes of the maps and joints that the
// renderer gave before; a change to any pixel or joint of these frames changes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

namespace {

struct Fnv {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            value = (value ^ p[i]) * 1099511628211ull;
        }
    }
};

// The clean maps and the scripted joints of scene frame `frame`, hashed together.
uint64_t HashOfFrame(const scene::ScenePlayback& session, int frame) {
    const scene::SceneDescription& description = session.scene();
    std::vector<scene::PlacedBody> bodies;
    Fnv hash;
    for (size_t index = 0; index < description.users.size(); ++index) {
        const scene::UserScript& user = description.users[index];
        if (frame < user.enter || frame >= user.exit) {
            continue;
        }
        const scene::FrameUser sample = session.UserAt(index, frame);
        bodies.push_back({static_cast<uint16_t>(user.id), &user, sample.pose, sample.yaw_deg});
        hash.Add(sample.pose.data(), sizeof(sample.pose));
        hash.Add(&sample.yaw_deg, sizeof(sample.yaw_deg));
    }
    scene::FrameRenderer renderer(description);
    scene::SceneFrame out;
    renderer.Render(bodies, description.sensor.width, description.sensor.height, out);
    hash.Add(out.depth_mm.data(), out.depth_mm.size() * sizeof(uint16_t));
    hash.Add(out.rgb.data(), out.rgb.size());
    hash.Add(out.labels.data(), out.labels.size() * sizeof(uint16_t));
    return hash.value;
}

struct Case {
    const char* what;
    const char* text;  // a scene; empty: the demo scene
    std::vector<int> frames;
    std::vector<uint64_t> hashes;  // one per frame
};

// Every movement, facing and body of the format as it stood, with several users and a box.
const char* const kEveryOldMove = R"({
  "length": 400,
  "sensor": {"width": 320, "height": 240},
  "background": {"floor": {"y": -850}, "back_wall": {"z": 4200, "color": [180, 190, 200]},
                 "boxes": [{"min": [900, -850, 2600], "max": [1500, -300, 3200]}]},
  "users": [
    {"id": 1, "position": [-1500, 2600], "height": 1820,
     "colors": {"shirt": [200, 40, 40], "hair": [10, 10, 10]},
     "timeline": [
       {"at": 0, "move": "walk", "to": [-200, 2300], "frames": 60},
       {"at": 60, "move": "calibration_pose", "frames": 10},
       {"at": 80, "move": "wave", "hand": "left", "frames": 40, "cycles": 2},
       {"at": 130, "move": "thrust", "hand": "both", "frames": 30, "cycles": 1},
       {"at": 170, "move": "turn", "to_deg": 120, "frames": 30},
       {"at": 200, "move": "cover_face", "frames": 10},
       {"at": 220, "move": "turn", "to_deg": -150, "frames": 40},
       {"at": 270, "move": "open_arms", "frames": 0},
       {"at": 280, "joints": {"right_hand": [-500, 600, 1900]}, "frames": 20},
       {"at": 310, "move": "walk", "to": [600, 3000], "frames": 50},
       {"at": 370, "move": "stand", "frames": 10}]},
    {"id": 7, "position": [700, 3100], "height": 1400, "yaw_deg": -35, "pose": "hand_forward",
     "hand": "left", "enter": 20, "exit": 390}
  ]
})";

class UnchangedScenes : public ::testing::TestWithParam<Case> {};

TEST_P(UnchangedScenes, RenderAndMoveAsBefore) {
    const Case& c = GetParam();
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded =
        *c.text ? scene::ParseSceneText(c.text, c.what, description)
                : scene::LoadSceneFile(SALTIRO_DEMO_SCENE, description);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    const scene::ScenePlayback session(std::move(description));
    ASSERT_EQ(c.frames.size(), c.hashes.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
        EXPECT_EQ(HashOfFrame(session, c.frames[i]), c.hashes[i])
            << c.what << ", frame " << c.frames[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, UnchangedScenes,
    ::testing::Values(Case{"demo",
                           "",
                           {0, 200, 700, 1330, 1600},
                           {15319848415208046745ull, 7481446061364875785ull, 8978299045570552037ull,
                            11010837139144845960ull, 5169250336887728416ull}},
                      Case{"every_old_move",
                           kEveryOldMove,
                           {0, 30, 65, 95, 140, 185, 205, 240, 275, 290, 335, 375},
                           {14503178432615616140ull, 5065966358395403363ull,
                            17596086233884520372ull, 3293761479126711002ull, 6534924620746263753ull,
                            7803793251664871746ull, 9638327005681082077ull, 14400379275638239138ull,
                            15216335977068948092ull, 12718360738587870136ull,
                            17216479357437410999ull, 15340448797271535335ull}},
                      Case{"standing_still",
                           R"({"length": 3, "users": [{"position": [0, 2400]}]})",
                           {0},
                           {18373174556750260159ull}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
