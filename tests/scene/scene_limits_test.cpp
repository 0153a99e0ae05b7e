// Scene files that ask for more than a scene may hold: each is refused with a message that
// names the limit, before anything large is built.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "scene/json_object_reader.h"
#include "scene/motion_timeline.h"
#include "scene/scene_limits.h"
#include "scene/scene_parser.h"
#include "scene_test_files.h"

namespace {

using scene::SceneDescription;
using scene::SceneLoadFailure;

// Builds scene texts that are too large, too deep or too long and checks that the parser refuses
// them as invalid, with a short message that names the limit. Small helpers assemble the text, and
// the table of cases holds functions instead of strings, so a big text exists only while its test
// runs. The single tests after the table check scenes within the limits, the size check on a file,
// the agreement between counted and generated pose keys, and how values are shortened in messages.
std::string Repeat(const std::string& text, size_t count, const std::string& separator = "") {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += (i == 0 ? "" : separator) + text;
    }
    return out;
}

// `users` is the inside of the JSON list, entries with commas between them. Callers with long
// timelines pass a length that covers them, so that the limit under test is what refuses the
// scene.
std::string SceneWithUsers(const std::string& users, int length = 10) {
    return R"({"length": )" + std::to_string(length) + R"(, "users": [)" + users + "]}";
}

// `count` thrusts of `cycles` each, back to back.
std::string Thrusts(size_t count, int cycles) {
    // A cycle gets two frames, so thrust i starts at i * 2 * cycles. Thrusts(30, 1000) starts them
    // at 0, 2000, up to 58000, in a scene of 60001 frames.
    std::string timeline;
    for (size_t i = 0; i < count; ++i) {
        timeline += (i == 0 ? "" : ", ") + std::string(R"({"move": "thrust", "at": )") +
                    std::to_string(i * 2 * cycles) + R"(, "frames": )" +
                    std::to_string(2 * cycles) + R"(, "cycles": )" + std::to_string(cycles) + "}";
    }
    return SceneWithUsers(R"({"timeline": [)" + timeline + "]}",
                          static_cast<int>(count) * 2 * cycles + 1);
}

struct OversizedScene {
    const char* what;
    // A function, so that the table does not hold megabytes of text while other tests run.
    std::function<std::string()> text;
    const char* expectedInMessage;
};

// Keeps failure output to the short description instead of the bytes of the struct.
void PrintTo(const OversizedScene& scene, std::ostream* out) {
    *out << scene.what;
}

class SceneLimits : public ::testing::TestWithParam<OversizedScene> {};

TEST_P(SceneLimits, RefuseTheSceneNamingTheLimit) {
    SceneDescription scene;
    const auto result = scene::ParseSceneText(GetParam().text(), "big.json", scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::Invalid);
    // The message must start with the name given to the parser, so a user can tell which file was
    // refused.
    EXPECT_EQ(result.message.rfind("big.json: ", 0), 0u) << result.message;
    EXPECT_NE(result.message.find(GetParam().expectedInMessage), std::string::npos)
        << result.message;
    // Keeps text from the file, such as a key of 100000 characters, from being copied whole into
    // the message.
    EXPECT_LT(result.message.size(), 200u);
    // A refused scene must leave the caller's description without users.
    EXPECT_TRUE(scene.users.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Oversized, SceneLimits,
    ::testing::Values(
        // Used to crash every reader of the scene: the message described the wrongly typed
        // value by serialising it, one recursion per level.
        OversizedScene{"nested 70000 levels",
                       [] {
                           return R"({"length": 1, "description": )" + std::string(70000, '[') +
                                  std::string(70000, ']') + "}";
                       },
                       "nested deeper than 32 levels"},
        OversizedScene{"nested 33 levels",
                       [] {
                           // The top object is the first level, so 32 lists make 33, one more than
                           // allowed.
                           return R"({"length": 1, "description": )" + std::string(32, '[') +
                                  std::string(32, ']') + "}";
                       },
                       "nested deeper than 32 levels"},
        // Text of the file quoted in a message shows only its start.
        OversizedScene{"a key of 100000 characters",
                       [] { return R"({"length": 1, ")" + std::string(100000, 'k') + "\": 1}"; },
                       "unknown key"},
        OversizedScene{"a key of 100000 characters never closed",
                       [] { return R"({"length": 1, ")" + std::string(100000, 'k'); },
                       "not valid JSON"},
        OversizedScene{"more than a mebibyte",
                       [] {
                           // The description alone fills the limit, and the JSON around it takes
                           // the text over.
                           return R"({"length": 1, "description": ")" +
                                  std::string(scene::kMaxSceneFileBytes, 'x') + "\"}";
                       },
                       "more than the 1048576 a scene file may have"},
        OversizedScene{"17 users", [] { return SceneWithUsers(Repeat("{}", 17, ", ")); },
                       "users: has 17 entries, more than the 16 allowed"},
        OversizedScene{"1001 timeline entries",
                       [] {
                           // The entries start one frame apart and last one frame, within a scene
                           // of 2000, so their number is the one thing wrong.
                           std::string timeline;
                           for (int i = 0; i < 1001; ++i) {
                               timeline += (i == 0 ? "" : ", ") + std::string(R"({"at": )") +
                                           std::to_string(i) + R"(, "move": "stand", "frames": 1})";
                           }
                           return SceneWithUsers(R"({"timeline": [)" + timeline + "]}", 2000);
                       },
                       "users[0].timeline: has 1001 entries, more than the 1000 allowed"},
        OversizedScene{"1001 faults",
                       [] {
                           return R"({"length": 10, "faults": [)" +
                                  Repeat(R"({"type": "wait_fails", "from": 1, "to": 2})", 1001,
                                         ", ") +
                                  "]}";
                       },
                       "faults: has 1001 entries"},
        OversizedScene{"65 boxes",
                       [] {
                           // Each box is valid by itself, with its min below its max, so the
                           // refusal comes from the count.
                           return R"({"length": 10, "background": {"boxes": [)" +
                                  Repeat(R"({"min": [0, 0, 1000], "max": [1, 1, 1001]})", 65,
                                         ", ") +
                                  "]}}";
                       },
                       "background.boxes: has 65 entries, more than the 64 allowed"},
        OversizedScene{"1001 cycles", [] { return Thrusts(1, 1001); },
                       "cycles: must lie between 1 and 1000"},
        // A few hundred kilobytes that used to expand to gigabytes of keyframes.
        OversizedScene{"thrusts of 1000 cycles", [] { return Thrusts(30, 1000); },
                       "users[0].timeline: the timelines expand to more than 50000 pose keyframes"},
        OversizedScene{"keyframes over all users",
                       [] {
                           // 4007 keys each: the thirteenth passes 50000.
                           const std::string user = R"({"timeline": [
                    {"move": "wave", "at": 0, "frames": 2000, "cycles": 1000},
                    {"move": "wave", "at": 2000, "frames": 2000, "cycles": 1000}]})";
                           // Twelve users make 12 * 4007 = 48084 keys, still allowed, and the
                           // thirteenth makes 52091. The message names users[12] because indices
                           // start at 0. Sixteen users stay within the limit on users.
                           return SceneWithUsers(Repeat(user, 16, ", "), 4001);
                       },
                       "users[12].timeline: the timelines expand to more than 50000"},
        // A walk takes one key per stride: 300 walks across 200 m are about 100000.
        OversizedScene{"walks to and fro",
                       [] {
                           // 300 entries are well below the 1000 allowed and each lasts one frame;
                           // it is the distance walked that makes the keys, so neither the entry
                           // count nor the frames would reveal the size.
                           std::string timeline;
                           for (int i = 0; i < 300; ++i) {
                               timeline += (i == 0 ? "" : ", ") +
                                           std::string(R"({"move": "walk", "at": )") +
                                           std::to_string(i) + R"(, "frames": 1, "to": [)" +
                                           (i % 2 == 0 ? "100000" : "-100000") + ", 100000]}";
                           }
                           return SceneWithUsers(R"({"timeline": [)" + timeline + "]}", 400);
                       },
                       "pose keyframes"}),
    [](const ::testing::TestParamInfo<OversizedScene>& info) {
        // Test names may hold only letters, digits and underscores, so \"17 users\" becomes
        // \"17_users\". Descriptions must still differ after this, as the names have to be unique.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // The cast is needed because isalnum is undefined for a negative char.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(SceneLimits, NestingUpToTheLimitIsParsed) {
    // 32 levels: the top object and 31 lists; the lists are then refused as a description.
    SceneDescription scene;
    const auto result = scene::ParseSceneText(
        R"({"length": 1, "description": )" + std::string(31, '[') + std::string(31, ']') + "}",
        "deep.json", scene);
    // Getting the type error and not the nesting error proves that 32 levels pass. The value is
    // shown by its first 37 characters, 31 opening and 6 closing brackets, and three dots, 40 in
    // all.
    EXPECT_EQ(result.message, "deep.json: description: must be a string, found " +
                                  std::string(31, '[') + std::string(6, ']') + "...");
}

TEST(SceneLimits, ScenesAtTheLimitsLoad) {
    // 1000 cycles is the highest number allowed, so this also checks that the bound is inclusive.
    const std::string user =
        R"({"timeline": [{"move": "wave", "at": 0, "frames": 2000, "cycles": 1000}]})";
    SceneDescription scene;
    // 12 users of 2004 keys each: 24048 keys.
    const auto result =
        scene::ParseSceneText(SceneWithUsers(Repeat(user, 12, ", "), 2001), "full.json", scene);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(scene.users.size(), 12u);
}

TEST(SceneLimits, AFileTooLargeIsRefusedBeforeItIsRead) {
    // Blanks are not valid JSON either, so a message about the size shows that it was checked
    // before any parsing.
    scene_test::TempFile file(std::string(scene::kMaxSceneFileBytes + 1, ' '));
    SceneDescription scene;
    const auto result = scene::LoadSceneFile(file.path(), scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::Invalid);
    EXPECT_EQ(result.message, file.path() +
                                  ": is 1048577 bytes, more than the 1048576 a scene "
                                  "file may have");
}

// The limit counts keys without making them: the count must be what the timeline makes.
TEST(SceneLimits, PoseKeysAreCountedAsTheTimelineMakesThem) {
    SceneDescription scene;
    const auto result = scene::ParseSceneText(SceneWithUsers(R"({"timeline": [
        {"move": "thrust", "at": 0, "frames": 20, "cycles": 3},
        {"move": "wave", "at": 20, "frames": 20, "cycles": 4},
        {"move": "walk", "at": 40, "frames": 30, "to": [1500, 4000]},
        {"move": "walk", "at": 70, "frames": 30, "to": [1500, 4010]},
        {"joints": {"left_hand": [0, 0, 1000]}, "at": 100},
        {"move": "cover_face", "at": 110},
        {"move": "jump", "at": 120, "frames": 10},
        {"move": "sit", "at": 130, "frames": 10},
        {"move": "walk", "at": 140, "frames": 40, "to": [0, 3000]},
        {"move": "wave", "at": 140, "frames": 10, "cycles": 2},
        {"move": "thrust", "at": 150, "frames": 10, "cycles": 3},
        {"move": "arms_crossed", "at": 160, "frames": 10},
        {"move": "turn", "at": 180, "frames": 10, "by_deg": 400}]})",
                                                             200),
                                              "keys.json", scene);
    ASSERT_TRUE(result.ok()) << result.message;
    const scene::MotionTimeline timeline(scene.users.at(0), scene.background.floor_y);
    EXPECT_EQ(scene::CountPoseKeys(scene.users.at(0)),
              static_cast<int64_t>(timeline.keys().size() + timeline.armKeys().size()));
    EXPECT_GT(timeline.armKeys().size(), 10u);
    EXPECT_GT(timeline.keys().size(), 20u);
}

// A message describes a value by the start of its text without walking all of it.
TEST(SceneLimits, DescribingAValueNestedDeepStopsEarly) {
    scene::Json deep = scene::Json::array();
    // Walks down to the newest list, so the nesting is built in a loop without recursion. The
    // pointer stays valid because a list gets no further element once the walk has moved into it.
    scene::Json* innermost = &deep;
    for (int level = 0; level < 100000; ++level) {
        innermost->push_back(scene::Json::array());
        innermost = &innermost->back();
    }
    // 37 characters of the value and three dots make 40.
    EXPECT_EQ(scene::Describe(deep), std::string(37, '[') + "...");
    // The opening quote counts towards the 37 characters, which leaves 36 for the text.
    EXPECT_EQ(scene::Describe(scene::Json(std::string(1 << 20, 'a'))),
              "\"" + std::string(36, 'a') + "...");
    // At 20 characters the value is below the cut and is shown whole, without dots.
    EXPECT_EQ(scene::Describe(scene::Json::parse(R"({"a": [1, 2], "b": null})")),
              R"({"a":[1,2],"b":null})");
}

}  // namespace
