// Scenes that use none of the keys added later (a real camera's artefacts; bodies, clothing and
// movements) render byte for byte as they did before those keys existed: the tracker's tuned
// scenes, the games' tests and the demo depend on every pixel and joint. The figures below are
// digests of what the renderer and the playback gave before; a change to any pixel or joint of
// these frames changes them.
//   - the renderer's clean maps and the scripted joints, for the demo and a scene that uses every
//     movement, facing and body of the format as it stood;
//   - what the sensor shows through the playback (depth, image, labels, joints), with the noise
//     as the scene says and with it forced on.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "scene/frame_renderer.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"
#include "tests/support/cpu_tiers.h"

namespace {

// FNV-1a, 64 bits.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            value = (value ^ p[i]) * 0x100000001b3ull;
        }
    }
    template <typename T>
    void Add(const std::vector<T>& items) {
        Add(items.data(), items.size() * sizeof(T));
    }
};

// The clean maps and the scripted joints of scene frame `frame`, hashed together.
uint64_t HashOfFrame(const scene::ScenePlayback& session, int frame) {
    const scene::SceneDescription& description = session.scene();
    std::vector<scene::PlacedBody> bodies;
    // The hashes below were recorded from this start value rather than FNV's usual one.
    Digest hash{1469598103934665603ull};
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

// Each case on every vector tier the machine has.
class UnchangedScenes : public ::testing::TestWithParam<std::tuple<Case, cpu::Tier>> {};

TEST_P(UnchangedScenes, RenderAndMoveAsBefore) {
    const Case& c = std::get<0>(GetParam());
    const cpu::ScopedTierCap cap(std::get<1>(GetParam()));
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
    ::testing::Combine(
        ::testing::Values(
            Case{"demo",
                 "",
                 {0, 200, 700, 1330, 1600},
                 {15319848415208046745ull, 7481446061364875785ull, 8978299045570552037ull,
                  11010837139144845960ull, 5169250336887728416ull}},
            Case{"every_old_move",
                 kEveryOldMove,
                 {0, 30, 65, 95, 140, 185, 205, 240, 275, 290, 335, 375},
                 {14503178432615616140ull, 5065966358395403363ull, 17596086233884520372ull,
                  3293761479126711002ull, 6534924620746263753ull, 7803793251664871746ull,
                  9638327005681082077ull, 14400379275638239138ull, 15216335977068948092ull,
                  12718360738587870136ull, 17216479357437410999ull, 15340448797271535335ull}},
            Case{"standing_still",
                 R"({"length": 3, "users": [{"position": [0, 2400]}]})",
                 {0},
                 {18373174556750260159ull}}),
        ::testing::ValuesIn(cpu::TiersToTest())),
    [](const ::testing::TestParamInfo<std::tuple<Case, cpu::Tier>>& info) {
        return std::string(std::get<0>(info.param).what) + "_" +
               cpu::TierName(std::get<1>(info.param));
    });

// Plays `path` to each of `frames` (ascending) and digests what the sensor shows there.
uint64_t DigestScene(const std::string& path, bool forceNoise, const std::vector<int>& frames) {
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(path, description);
    EXPECT_TRUE(loaded.ok()) << loaded.message;
    if (forceNoise) {
        description.sensor.noise = true;
    }
    scene::ScenePlayback session(std::move(description));
    Digest digest;
    size_t next = 0;
    while (next < frames.size()) {
        const bool wanted = session.ticks() == frames[next];
        const scene::TickResult tick = session.Advance(wanted);
        if (!wanted) {
            continue;
        }
        ++next;
        digest.Add(&tick.frame, sizeof tick.frame);
        digest.Add(session.depthFrame().depth_mm);
        digest.Add(session.depthFrame().labels);
        digest.Add(session.imageFrame().rgb);
        for (const scene::FrameUser& user : session.users()) {
            digest.Add(&user.id, sizeof user.id);
            digest.Add(user.pose.data(), sizeof(user.pose[0]) * user.pose.size());
        }
    }
    return digest.value;
}

struct PlaybackCase {
    const char* file;  // from the source tree's top
    bool forceNoise;
    std::vector<int> frames;
    uint64_t digest;
};

class UnchangedPlayback : public TierTest {};
INSTANTIATE_TEST_SUITE_P(Tiers, UnchangedPlayback, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

TEST_P(UnchangedPlayback, ShowsWhatItShowedBeforeTheNewKeys) {
    const std::string top = SALTIRO_SOURCE_DIR;
    const PlaybackCase cases[] = {
        {"scene/scenes/demo.json", false, {0, 400, 1330}, 0xde03cda78594c8dfull},
        {"scene/scenes/demo.json", true, {0, 400, 1330}, 0x97b3f97bffea4efaull},
        {"tests/scene/fixtures/standing_user.json", true, {0, 5}, 0x1a14ea6b4e1b811bull},
        {"bench/tracker/scenes/solo_moves.json", true, {30, 200}, 0xa44eba4d354856e0ull},
        {"bench/tracker/scenes/turn_cross_behind.json", false, {60, 150}, 0xbdef26ae6b125299ull},
        {"bench/tracker/scenes/two_cross.json", true, {45, 120}, 0x05402d93745e8614ull},
    };
    for (const PlaybackCase& c : cases) {
        const uint64_t digest = DigestScene(top + "/" + c.file, c.forceNoise, c.frames);
        EXPECT_EQ(digest, c.digest)
            << c.file << (c.forceNoise ? " (noise on)" : "") << ": 0x" << std::hex << digest;
    }
}

}  // namespace
