// The scenes of the source tree render byte for byte as they did before the sensor learned a
// real camera's artefacts: depth, image, labels and joints of chosen frames, with the noise as
// the scene says and with it forced on. The digests were taken from the renderer before those
// keys existed; a change here changes every recorded figure of the tracker and the games.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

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

struct Case {
    const char* file;  // from the source tree's top
    bool forceNoise;
    std::vector<int> frames;
    uint64_t digest;
};

TEST(UnchangedScenes, RenderAsBeforeWithoutTheNewKeys) {
    const std::string top = SALTIRO_SOURCE_DIR;
    const Case cases[] = {
        {"scene/scenes/demo.json", false, {0, 400, 1330}, 0xde03cda78594c8dfull},
        {"scene/scenes/demo.json", true, {0, 400, 1330}, 0x97b3f97bffea4efaull},
        {"tests/scene/fixtures/standing_user.json", true, {0, 5}, 0x1a14ea6b4e1b811bull},
        {"bench/tracker/scenes/solo_moves.json", true, {30, 200}, 0xa44eba4d354856e0ull},
        {"bench/tracker/scenes/turn_cross_behind.json", false, {60, 150}, 0xbdef26ae6b125299ull},
        {"bench/tracker/scenes/two_cross.json", true, {45, 120}, 0x05402d93745e8614ull},
    };
    for (const Case& c : cases) {
        const uint64_t digest = DigestScene(top + "/" + c.file, c.forceNoise, c.frames);
        EXPECT_EQ(digest, c.digest)
            << c.file << (c.forceNoise ? " (noise on)" : "") << ": 0x" << std::hex << digest;
    }
}

}  // namespace
