// Set-ups on the scene sensor that the program must refuse or accept as configured, and waits
// that fail while running.
#include <gtest/gtest.h>

#include <string>

#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::MessageBoxes;
using saltiro_test::OpenNiConfig;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::TextOf;
using saltiro_test::WaitForFrames;

// The node's name is its type with a 1 added, so "Depth" becomes "Depth1". With no configuration
// text the Configuration element is left out altogether.
std::string SceneNode(const std::string& type, const std::string& configuration = "") {
    return "<Node type=\"" + type + "\" name=\"" + type +
           "1\"><Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>" +
           (configuration.empty() ? "" : "<Configuration>" + configuration + "</Configuration>") +
           "</Node>\n";
}

std::string Mode(int nWidth, int nHeight) {
    return "<MapOutputMode xRes=\"" + std::to_string(nWidth) + "\" yRes=\"" +
           std::to_string(nHeight) + "\" FPS=\"30\"/>";
}

// One set-up that must fail. The refusal may come from the configuration, from the scene, or from
// both together: "grey image" and "pose without detection" use the same three nodes and differ
// only in their scene.
struct RefusedSetup {
    const char* name;
    const char* scene;
    std::string config;
    SensorSetupOutcome outcome;
    // Compared with the whole of stdout for one press, so an empty string means that nothing may
    // be printed.
    std::string expectedOutput;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedSetup. Without it a failing case would be shown as raw bytes.
void PrintTo(const RefusedSetup& refused, std::ostream* os) {
    *os << refused.name;
}

std::vector<RefusedSetup> RefusedSetups() {
    return {
        {"resolutions differ", "empty_room.json",
         OpenNiConfig(SceneNode("Depth", Mode(640, 480)) + SceneNode("Image", Mode(320, 240)) +
                      SceneNode("User")),
         SensorSetupOutcome::ResolutionMismatch,
         "The device depth and image resolution must be equal!\n"},
        {"grey image", "grayscale_image.json",
         OpenNiConfig(SceneNode("Depth") + SceneNode("Image") + SceneNode("User")),
         SensorSetupOutcome::NotRgb24, "The device image format must be RGB24\n"},
        {"pose without detection", "pose_without_detection.json",
         OpenNiConfig(SceneNode("Depth") + SceneNode("Image") + SceneNode("User")),
         SensorSetupOutcome::NoPoseDetection, "Pose required, but not supported\n"},
    };
}

class RefusedSceneSetup : public ::testing::TestWithParam<RefusedSetup> {};

TEST_P(RefusedSceneSetup, PrintsItsLineClosesTheContextAndCanBeRetried) {
    const RefusedSetup& refused = GetParam();
    SceneRun run(refused.scene, refused.config);
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        for (int nPress = 1; nPress <= 2; ++nPress) {
            ::testing::internal::CaptureStdout();
            Click(dlg, IDOK);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), refused.expectedOutput);
            EXPECT_EQ(LastSensorSetupOutcome(), refused.outcome);
            ASSERT_EQ(MessageBoxes().boxes.size(), static_cast<size_t>(nPress));
            const CString& text = MessageBoxes().boxes.back().text;
            EXPECT_EQ(text.substr(0, text.find(u'\n')), u"Failed to initialize Kinect");
            EXPECT_NE(text.find(u'\n'), CString::npos) << "the cause on the second line";
            EXPECT_EQ(dlg.m_pViewer, nullptr);
            EXPECT_EQ(TextOf(dlg, IDOK), u"&Start");
            // What the set-up opened is closed again, the pose buffer included.
            EXPECT_EQ(g_sensorContext, nullptr);
            EXPECT_EQ(g_szCalibrationPose, nullptr);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(SceneSensor, RefusedSceneSetup, ::testing::ValuesIn(RefusedSetups()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, so "grey image" becomes "grey_image". Two cases
                                 // must not end up with the same name after this.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A sensor with depth and users but no camera image runs: no box, a running viewer.
TEST(SceneSetup, ADepthOnlySensorStarts) {
    SceneRun run("empty_room.json", OpenNiConfig(SceneNode("Depth") + SceneNode("User")));
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::Succeeded);
        EXPECT_TRUE(MessageBoxes().boxes.empty());
        EXPECT_NE(dlg.m_pViewer, nullptr);
        EXPECT_EQ(g_imageNode, nullptr);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(g_sensorContext, nullptr);
}

TEST(SceneSetup, WithoutItsOverlayWindowTheViewerDoesNotStart) {
    SceneRun run("empty_room.json");
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        platform::SetUser32Available(false);
        Click(dlg, IDOK);
        platform::SetUser32Available(true);
        EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::NoOverlayWindow);
        ASSERT_EQ(MessageBoxes().boxes.size(), 2u);
        EXPECT_EQ(MessageBoxes().boxes[0].text, u"Failed to load USER32.DLL");
        EXPECT_EQ(MessageBoxes().boxes[1].text,
                  u"Failed to initialize Kinect\nThe overlay window could not be made");
        EXPECT_EQ(dlg.m_pViewer, nullptr);
        EXPECT_EQ(g_sensorContext, nullptr);
        EXPECT_FALSE(g_bCapturing);
        // With the library back, Start works.
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        EXPECT_TRUE(WaitForFrames(dlg, 2));
        Click(dlg, IDOK);
    });
}

TEST(SceneSetup, AConfigurationWithoutAUserNodeGetsOneCreated) {
    // Only Depth and Image are named here, so the user node checked below has to come from the
    // set-up itself.
    SceneRun run("empty_room.json", OpenNiConfig(SceneNode("Depth") + SceneNode("Image")));
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        EXPECT_NE(g_userNode, nullptr);
        EXPECT_TRUE(WaitForFrames(dlg, 2));
        Click(dlg, IDOK);
    });
}

TEST(SceneSetup, ANodeThatNeedsAPoseHasItsNameBeforeGenerationStarts) {
    SceneRun run("pose_with_detection.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        // Read straight after the click, with no wait for frames in between: the pose name must
        // already be there when Start returns.
        EXPECT_EQ(g_bPoseRequired, TRUE);
        ASSERT_NE(g_szCalibrationPose, nullptr);
        EXPECT_STREQ(g_szCalibrationPose, "KneelingArcherPose1");
        Click(dlg, IDOK);
        // Stop resets the pointer as well, so the name must not be used after it.
        EXPECT_EQ(g_szCalibrationPose, nullptr);
    });
}

TEST(SceneSetup, FailingWaitsPrintTheirReasonOnceAndTheirCountWhenTheyEnd) {
    SceneRun run("failing_waits.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        ::testing::internal::CaptureStdout();
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        const std::string line =
            std::string("Read failed: ") + xnGetStatusString(XN_STATUS_WAIT_DATA_TIMEOUT);
        // Scene frames 10 to 40 fail; the frames after them are announced again.
        const bool bResumed = WaitForFrames(dlg, 14, 20000 * saltiro_test::kSlowdown);
        Click(dlg, IDOK);
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bResumed);
        // One line as the failures begin, one with their count as they end: nothing between.
        ASSERT_EQ(output.rfind(line + "\n" + line + " (", 0), 0u) << output;
        const std::string tail = output.substr(2 * line.size() + 3);
        size_t digits = 0;
        const unsigned long count = std::stoul(tail, &digits);
        EXPECT_GT(count, 1u) << output;
        EXPECT_EQ(tail.substr(digits), " waits in a row)\n") << output;
    });
}

}  // namespace
