#include "scene/scene_parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "scene_test_files.h"

namespace {

using scene::SceneDescription;
using scene::SceneLoadFailure;

// Only the length and one empty user are given, so the other scene settings checked here come from
// defaults. A change of a default in the parser has to be matched here.
TEST(SceneParser, FillsDefaultsAroundAMinimalScene) {
    SceneDescription scene;
    // "s.json" is only a label for text that is already in memory. No such file is opened; the
    // label ends up in scene.source and, on failure, at the start of the message.
    const auto result = scene::ParseSceneText(R"({"length": 90, "users": [{}]})", "s.json", scene);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(scene.length, 90);
    EXPECT_TRUE(scene.loop);
    EXPECT_EQ(scene.sensor.width, 640);
    EXPECT_EQ(scene.sensor.height, 480);
    EXPECT_EQ(scene.sensor.fps, 30);
    EXPECT_FALSE(scene.sensor.pose_required);
    EXPECT_FALSE(scene.sensor.pose_detection);
    // ASSERT stops the test here if the list is empty, because users[0] below is not
    // bounds-checked.
    ASSERT_EQ(scene.users.size(), 1u);
    const scene::UserScript& user = scene.users[0];
    EXPECT_EQ(user.id, 1);
    EXPECT_EQ(user.enter, 0);
    // The default exit is no constant: it follows the scene's length, 90 here, so the user stays
    // to the end.
    EXPECT_EQ(user.exit, 90);
    EXPECT_EQ(user.calibration_frames, 30);
    EXPECT_EQ(user.calibration_failures, 0);
    EXPECT_EQ(scene.source, "s.json");
}

// The values differ from the defaults wherever both tests look at the same field (fps 25 against
// 30, id 17 against 1, failures 2 against 0), so a section that was skipped could not pass
// unnoticed.
TEST(SceneParser, ReadsEverySection) {
    SceneDescription scene;
    const auto result = scene::ParseSceneText(R"(
        // comments are allowed
        {
          "length": 200, "loop": false,
          "sensor": {"width": 320, "height": 240, "fps": 25, "fov_deg": [60, 45],
                     "pose_required": true, "pose_name": "Psi", "image_format": "grayscale8"},
          "background": {"floor": {"y": -1000, "color": [1, 2, 3]}, "back_wall": null,
                         "boxes": [{"min": [0, -1000, 3000], "max": [500, 0, 3500]}]},
          "users": [{"id": 17, "enter": 10, "exit": 150, "height": 1500, "position": [300, 2000],
                     "pose": "hand_forward", "hand": "left",
                     "calibration": {"frames": 5, "failures": 2},
                     "timeline": [{"at": 20, "move": "walk", "to": [0, 2200], "frames": 30},
                                  {"at": 60, "joints": {"left_hand": [1, 2, 3]}, "frames": 0}],
                     "low_confidence": [{"from": 40, "to": 50, "joints": ["head"], "confidence": 0.5}]}],
          "faults": [{"type": "wait_fails", "from": 5, "to": 8, "status": "disconnected"}]
        })",
                                              "s.json", scene);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_FALSE(scene.loop);
    EXPECT_EQ(scene.sensor.fps, 25);
    EXPECT_TRUE(scene.sensor.pose_detection);  // follows pose_required
    EXPECT_EQ(scene.sensor.image_format, scene::ImageFormat::Grayscale8);
    // An explicit null for back_wall switches the wall off.
    EXPECT_FALSE(scene.background.has_wall);
    EXPECT_EQ(scene.background.boxes.size(), 1u);
    const scene::UserScript& user = scene.users.at(0);
    EXPECT_EQ(user.id, 17);
    EXPECT_EQ(user.start_pose, scene::Move::HandForward);
    EXPECT_EQ(user.start_hand, scene::Hand::Left);
    EXPECT_EQ(user.calibration_failures, 2);
    ASSERT_EQ(user.timeline.size(), 2u);
    // The second entry has "joints" in place of "move", and the parser marks it as Move::Joints.
    // Its "frames": 0 is accepted too.
    EXPECT_EQ(user.timeline[1].move, scene::Move::Joints);
    // An exact comparison works because 0.5 has an exact binary form; a value such as 0.1 would
    // depend on how it was rounded to float.
    EXPECT_EQ(user.confidence_drops.at(0).confidence, 0.5f);
    ASSERT_EQ(scene.wait_faults.size(), 1u);
    // The fault's "status" text selects the kind, while its "type" puts it in wait_faults.
    EXPECT_EQ(scene.wait_faults[0].kind, scene::WaitFailure::Disconnected);
}

// One row of the table of rejected scenes. `what` also becomes the test's name, so it must stay
// unique after the name generator has replaced its punctuation. The pointers refer to string
// literals, which outlive every copy of the row.
struct BadScene {
    const char* what;
    const char* text;
    const char* expectedInMessage;
};

// GoogleTest finds this function through the namespace of BadScene, so the two must stay together.
// Without it, a failing row would be shown as raw bytes instead of its description.
void PrintTo(const BadScene& bad, std::ostream* out) {
    *out << bad.what;
}

class SceneParserRejects : public ::testing::TestWithParam<BadScene> {};

// Runs once for each row. All rows must give the same failure kind, and they differ only in the
// text and in the expected part of the message.
TEST_P(SceneParserRejects, WithTheFileAndThePlaceInTheMessage) {
    SceneDescription scene;
    scene.length = 12345;  // a failed parse leaves the description alone
    const auto result = scene::ParseSceneText(GetParam().text, "bad.json", scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::Invalid);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: it
    // gives 0 when the prefix is there and npos when it is not.
    EXPECT_EQ(result.message.rfind("bad.json: ", 0), 0u) << result.message;
    // Only a fragment is compared, so the wording around it can change without touching the table.
    EXPECT_NE(result.message.find(GetParam().expectedInMessage), std::string::npos)
        << result.message;
    // No row uses 12345 as its length. A row with a valid length of 10 or 100 and an error
    // elsewhere would therefore reveal a parser that stores values before the whole scene has been
    // accepted.
    EXPECT_EQ(scene.length, 12345);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SceneParserRejects,
    ::testing::Values(
        BadScene{"not json", R"({"length": 10,)", "not valid JSON"},
        // The token the JSON reader quotes is raw file content.
        BadScene{"control character in a broken token", "{\"length\": 1, tru\x7f}",
                 R"(last read: '1, tru\u007f')"},
        BadScene{"not an object", R"([1, 2])", "must be an object"},
        BadScene{"no length", R"({"users": []})", "length: is missing"},
        BadScene{"unknown key", R"({"length": 10, "lenght": 5})", "lenght: unknown key"},
        // Keys are quoted escaped, as values are: no key can break the line or reach the
        // terminal.
        BadScene{"key with a line break", R"({"length": 10, "s\nsor": 1})",
                 R"(bad.json: s\nsor: unknown key)"},
        BadScene{"key with a terminal escape", R"({"length": 10, "users": [{"a\u001b[2Jb": 1}]})",
                 R"(users[0].a\u001b[2Jb: unknown key)"},
        BadScene{"value with a C1 control",
                 R"({"length": 10, "sensor": {"image_format": "a\u009bb"}})",
                 R"(found "a\u009bb")"},
        // The start of a long value is cut where a character begins: half a character made
        // the description itself fail.
        BadScene{
            "long value cut inside a character",
            R"({"length": 10, "sensor": {"image_format": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaéééé"}})",
            R"(image_format: must be "rgb24" or "grayscale8", found "aaaaaaaaaaaaaaa)"},
        BadScene{"misspelt user key", R"({"length": 10, "users": [{"heigth": 1700}]})",
                 "users[0].heigth: unknown key"},
        BadScene{"negative height", R"({"length": 10, "users": [{"height": -5}]})",
                 "users[0].height: must lie between"},
        BadScene{"fractional frame", R"({"length": 10.5})", "length: must be a whole number"},
        BadScene{"exit before enter", R"({"length": 10, "users": [{"enter": 5, "exit": 3}]})",
                 "exit (3) must come after enter (5)"},
        BadScene{"entry past the end", R"({"length": 10, "users": [{"enter": 10}]})",
                 "users[0].enter"},
        BadScene{"timeline out of order",
                 R"({"length": 100, "users": [{"timeline": [{"at": 50, "move": "stand"},
                                                            {"at": 20, "move": "stand"}]}]})",
                 "users[0].timeline[1].at: starts at frame 20"},
        BadScene{
            "overlapping entries",
            R"({"length": 100, "users": [{"timeline": [{"at": 10, "move": "wave", "frames": 30},
                                                            {"at": 30, "move": "stand"}]}]})",
            "before the entry before it ends (frame 40)"},
        BadScene{"a walk laid on top of a walk",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "walk", "to": [0, 2000], "frames": 50},
                       {"at": 10, "move": "walk", "to": [0, 3000], "frames": 20}]}]})",
                 "timeline[1].at: starts at frame 10, before the entry before it ends (frame "
                 "50); only arm movements may be laid on top"},
        BadScene{"two arm movements on top of each other",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "turn", "by_deg": 720, "frames": 90},
                       {"at": 10, "move": "wave", "frames": 30},
                       {"at": 30, "move": "hand_at_ear", "frames": 20}]}]})",
                 "timeline[2].at: starts at frame 30, before the movement laid on top before it "
                 "ends (frame 40)"},
        BadScene{"an arm pose laid on top for no time",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "walk", "to": [0, 2000], "frames": 50},
                       {"at": 10, "move": "arms_crossed", "frames": 0}]}]})",
                 "timeline[1].frames: a movement laid on top needs at least 1 frame"},
        BadScene{"a turn to a facing and by an angle",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "turn", "to_deg": 10, "by_deg": 20}]}]})",
                 "by_deg: cannot be given with to_deg"},
        BadScene{"a turn by more than ten turns",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "turn", "by_deg": 3601}]}]})",
                 "by_deg: must lie between -3600 and 3600"},
        BadScene{"a lean without an angle",
                 R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "lean"}]}]})",
                 "timeline[0]: a lean needs forward_deg or side_deg"},
        BadScene{"a seat for a crouch",
                 R"({"length": 100, "users": [{"timeline": [
                       {"at": 0, "move": "crouch", "seat_mm": 400}]}]})",
                 "seat_mm: unknown key"},
        BadScene{"a posture as the first pose", R"({"length": 100, "users": [{"pose": "sit"}]})",
                 "unknown movement \"sit\""},
        BadScene{"an unknown build", R"({"length": 10, "users": [{"build": "giant"}]})",
                 "users[0].build: must be \"adult\", \"child\", \"slim\" or \"heavy\""},
        BadScene{"a head too large", R"({"length": 10, "users": [{"proportions": {"head": 3}}]})",
                 "users[0].proportions.head: must lie between"},
        BadScene{"misspelt clothes", R"({"length": 10, "users": [{"clothes": {"hat": true}}]})",
                 "users[0].clothes.hat: unknown key"},
        BadScene{"an unknown version", R"({"length": 10, "version": 3})",
                 "version: must lie between 1 and 2"},
        BadScene{"unknown movement",
                 R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "dance"}]}]})",
                 "unknown movement \"dance\""},
        BadScene{"facing past a half turn", R"({"length": 10, "users": [{"yaw_deg": 181}]})",
                 "users[0].yaw_deg: must lie between -180 and 180, found 181"},
        BadScene{
            "turn past a half turn",
            R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "turn", "to_deg": -200}]}]})",
            "users[0].timeline[0].to_deg: must lie between -180 and 180, found -200"},
        BadScene{"turn without a facing",
                 R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "turn"}]}]})",
                 "to_deg: is missing: a turn needs its facing"},
        BadScene{
            "facing on another movement",
            R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "stand", "to_deg": 5}]}]})",
            "to_deg: unknown key"},
        BadScene{"walk without a goal",
                 R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "walk"}]}]})",
                 "a walk needs its goal"},
        BadScene{
            "too short for its cycles",
            R"({"length": 100, "users": [{"timeline": [{"at": 0, "move": "thrust", "frames": 3, "cycles": 2}]}]})",
            "at least twice the number of cycles"},
        BadScene{
            "unknown joint",
            R"({"length": 100, "users": [{"timeline": [{"at": 0, "joints": {"left_paw": [0, 0, 1]}}]}]})",
            "joints.left_paw: unknown joint"},
        BadScene{"twice the same id", R"({"length": 10, "users": [{"id": 3}, {"id": 3}]})",
                 "user id 3 is used twice at the same time"},
        BadScene{"the same id overlapping",
                 R"({"length": 10, "users": [{"id": 3, "exit": 5}, {"id": 3, "enter": 4}]})",
                 "users[1].id: user id 3 is used twice at the same time"},
        BadScene{"id 0", R"({"length": 10, "users": [{"id": 0}]})", "users[0].id"},
        BadScene{"colour out of range",
                 R"({"length": 10, "users": [{"colors": {"shirt": [0, 256, 0]}}]})",
                 "users[0].colors.shirt[1]"},
        BadScene{"pose name too long for a 20-byte buffer",
                 R"({"length": 10, "sensor": {"pose_name": "ABCDEFGHIJKLMNOPQRST"}})",
                 "1 to 19 characters"},
        BadScene{
            "box inside out",
            R"({"length": 10, "background": {"boxes": [{"min": [0, 0, 3000], "max": [-1, 1, 3100]}]}})",
            "min must be less than max"},
        BadScene{"user behind the sensor", R"({"length": 10, "users": [{"position": [0, -100]}]})",
                 "in front of the sensor"},
        BadScene{"field of view impossible", R"({"length": 10, "sensor": {"fov_deg": [0, 43]}})",
                 "sensor.fov_deg[0]"},
        BadScene{"fault ends before it starts",
                 R"({"length": 10, "faults": [{"type": "wait_fails", "from": 6, "to": 6}]})",
                 "to must come after from"},
        BadScene{"unknown fault",
                 R"({"length": 10, "faults": [{"type": "explode", "from": 1, "to": 2}]})",
                 "faults[0].type"},
        BadScene{
            "confidence above 1",
            R"({"length": 10, "users": [{"low_confidence": [{"from": 1, "to": 2, "joints": "all", "confidence": 2}]}]})",
            "confidence: must lie between 0 and 1"},
        BadScene{"depth range upside down",
                 R"({"length": 10, "sensor": {"min_depth_mm": 5000, "max_depth_mm": 4000}})",
                 "min_depth_mm must be less than max_depth_mm"}),
    [](const ::testing::TestParamInfo<BadScene>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(SceneFile, MissingFileIsNotFound) {
    SceneDescription scene;
    const auto result = scene::LoadSceneFile("/nonexistent/folder/scene.json", scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::NotFound);
    EXPECT_NE(result.message.find("/nonexistent/folder/scene.json"), std::string::npos);
}

TEST(SceneFile, ItsNameIsQuotedPrintably) {
    SceneDescription scene;
    const auto result = scene::LoadSceneFile("/nonexistent/a\nb\x1b[2J.json", scene);
    EXPECT_EQ(result.message.rfind(R"(/nonexistent/a\nb\u001b[2J.json: )", 0), 0u)
        << result.message;
}

// A folder exists but has no text to read, so it must be told apart from a path that leads
// nowhere.
TEST(SceneFile, FolderIsUnreadable) {
    scene_test::TempFolder folder;
    SceneDescription scene;
    const auto result = scene::LoadSceneFile(folder.path().string(), scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::Unreadable);
    EXPECT_NE(result.message.find(folder.path().string()), std::string::npos);
}

// Reading an empty file succeeds. The failure comes from its content, which is not a JSON value,
// so the result is Invalid and not Unreadable.
TEST(SceneFile, EmptyFileIsInvalid) {
    scene_test::TempFile file("");
    SceneDescription scene;
    const auto result = scene::LoadSceneFile(file.path(), scene);
    EXPECT_EQ(result.failure, SceneLoadFailure::Invalid);
    EXPECT_NE(result.message.find(file.path()), std::string::npos);
}

TEST(SceneFile, LoadsFromDisk) {
    scene_test::TempFile file(R"({"length": 5, "users": [{"id": 4}]})");
    SceneDescription scene;
    const auto result = scene::LoadSceneFile(file.path(), scene);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(scene.users.at(0).id, 4);
    // For a scene from disk, the source is the path exactly as it was passed in.
    EXPECT_EQ(scene.source, file.path());
}

TEST(SceneFile, DemoSceneLoadsAndRunsAboutAMinute) {
    SceneDescription scene;
    const auto result = scene::LoadSceneFile(SALTIRO_DEMO_SCENE, scene);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_TRUE(scene.loop);
    // Length counts frames, so dividing by the frame rate gives seconds; the cast keeps the
    // fraction. The tolerance allows 55 to 65 seconds, which at 30 frames per second is 1650 to
    // 1950 frames.
    EXPECT_NEAR(scene.length / static_cast<double>(scene.sensor.fps), 60.0, 5.0);
    // Two players; the second leaves and comes back, in an entry of its own under the same id.
    ASSERT_EQ(scene.users.size(), 3u);
    // The parser accepts a repeated id only if the two stays do not overlap, so this also relies
    // on the second player having left before coming back.
    EXPECT_EQ(scene.users[1].id, scene.users[2].id);
    EXPECT_EQ(scene.sensor.width, 640);
    EXPECT_EQ(scene.sensor.height, 480);
}

// Authors of fixtures copy the examples of the format's description: they must stay valid.
TEST(SceneFile, ExamplesOfTheFormatDescriptionLoad) {
    std::ifstream readme(SALTIRO_SCENE_README);
    ASSERT_TRUE(readme) << SALTIRO_SCENE_README;
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // a function declaration.
    const std::string text((std::istreambuf_iterator<char>(readme)),
                           std::istreambuf_iterator<char>());
    int examples = 0;
    // Walks through the fenced json blocks one after another. Each block has to be a complete
    // scene by itself, since it is parsed alone into a fresh description.
    for (size_t start = text.find("```json\n"); start != std::string::npos;
         start = text.find("```json\n", start)) {
        // Skips the opening fence: three backticks, "json" and the line break make 8 characters.
        start += 8;
        const size_t end = text.find("```", start);
        // A block that is never closed ends the test here, before npos can be used as a position.
        ASSERT_NE(end, std::string::npos);
        SceneDescription scene;
        const auto result =
            scene::ParseSceneText(text.substr(start, end - start), "example", scene);
        EXPECT_TRUE(result.ok()) << result.message;
        ++examples;
        // The search goes on from the closing fence, which is not taken for a new opening because
        // "json" does not follow it.
        start = end;
    }
    // Without this check, a description with no json blocks would pass with nothing tested.
    EXPECT_GT(examples, 0);
}

}  // namespace
