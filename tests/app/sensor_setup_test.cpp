// Start with configurations the set-up must refuse: each gives the failure box and its line on
// the standard output, leaves the panel stopped with nothing left open, and Start works again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/drawing/gdi_accounting.h"
#include "res/resource.h"
#include "sensor/sensor_config_folder.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "tests/app/panel_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::MessageBoxes;
using saltiro_test::OpenNiConfig;
using saltiro_test::RunPanel;
using saltiro_test::TextOf;

// OpenNI's text for an enumeration that found no candidate at all, and the line's newline.
const std::string kNothingEnumerated =
    "One or more of the following nodes could not be enumerated:\n\n\n";

// In place of SamplesConfig.xml's content: a folder of that name.
const char kFolder[] = "(a folder)";

// One refused configuration with what Start must report for it. The expected output is the whole
// of the standard output, while the expected error leaves out the path, which is known only once
// the test has made its folder.
struct BadConfiguration {
    const char* name;
    const char* content;  // null: no SamplesConfig.xml at all
    SensorSetupOutcome outcome;
    std::string expectedOutput;
    // The standard error's one line after "Saltiro: <folder>/SamplesConfig.xml: ".
    std::string expectedError;
};

// The rows keep bare pointers to their content, so the strings behind c_str() are static; plain
// locals would be gone when the test framework uses the rows. The prefix notOpened may be a local,
// as each row builds its own string from it.
std::vector<BadConfiguration> BadConfigurations() {
    static const std::string depthOnly = OpenNiConfig("<Node type=\"Depth\" name=\"Depth1\"/>\n");
    static const std::string noImageModule = OpenNiConfig(
        "<Node type=\"Depth\" name=\"Depth1\"/>\n<Node type=\"Image\" name=\"Image1\"/>\n");
    static const std::string missingRecording =
        OpenNiConfig("<Recording file=\"/nonexistent/take.oni\"/>\n");
    const std::string notOpened = "the sensor context did not open: ";
    return {
        {"missing", nullptr, SensorSetupOutcome::ContextNotOpened, "",
         notOpened + "No such file or directory"},
        // OpenNI's reader would ask for 2^63 bytes and abort the program.
        {"a folder", kFolder, SensorSetupOutcome::ContextNotOpened, "",
         notOpened + "a folder, not a file"},
        {"empty", "", SensorSetupOutcome::ContextNotOpened, "",
         notOpened + "The file is corrupted!"},
        {"malformed", "<OpenNI><ProductionNodes><Node type=", SensorSetupOutcome::ContextNotOpened,
         "", notOpened + "The file is corrupted!"},
        // The player of the recording is enumerated like a node, and found nowhere.
        {"missing recording", missingRecording.c_str(), SensorSetupOutcome::NoNodePresent,
         kNothingEnumerated,
         "no module provides a node the configuration asks for: Can't create any node of the "
         "requested type!"},
        {"node no module provides", noImageModule.c_str(), SensorSetupOutcome::NoNodePresent,
         kNothingEnumerated,
         "no module provides a node the configuration asks for: Can't create any node of the "
         "requested type!"},
        // The sample module is a depth-only device: the context opens, and no user node can be
        // made for it.
        {"depth-only device", depthOnly.c_str(), SensorSetupOutcome::NoUserNode, "",
         "no user node: Can't create any node of the requested type!"},
    };
}

// GoogleTest finds this overload through the type's namespace and prints the row's name in place
// of its raw bytes.
void PrintTo(const BadConfiguration& bad, std::ostream* os) {
    *os << bad.name;
}

class FailingStart : public ::testing::TestWithParam<BadConfiguration> {};

int OverlayWindowCount() {
    int nCount = 0;
    for (HWND hWnd : platform::TopLevelWindows()) {
        // Overlays are recognised by their window class alone, so the name here has to match the
        // one they are registered with.
        nCount += platform::ClassNameOf(hWnd) == u"Saltiro" ? 1 : 0;
    }
    return nCount;
}

TEST_P(FailingStart, ShowsTheBoxLeavesNothingAndCanBePressedAgain) {
    const BadConfiguration& bad = GetParam();
    saltiro_test::TempFolder folder;
    // This compares addresses, not text: only the row that holds kFolder itself matches. It is
    // tested first because the marker is not null either and would otherwise be written out as a
    // file's content.
    if (bad.content == kFolder) {
        std::filesystem::create_directory(folder.Path() / "SamplesConfig.xml");
    } else if (bad.content != nullptr) {
        folder.Write("SamplesConfig.xml", bad.content);
    }
    const std::string expectedError = "Saltiro: " + (folder.Path() / "SamplesConfig.xml").string() +
                                      ": " + bad.expectedError + "\n";
    // Destroyed before the folder object declared above it, so the override ends first.
    saltiro_test::ConfigFolderScope config(folder.Path());
    MessageBoxes().Clear();

    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        // The baselines are taken with the panel already open, so its own drawing objects are
        // included and a difference can come only from pressing Start.
        const int nGdiObjects = platform::LiveGdiObjectCount();
        const int nDeviceContexts = platform::LiveDeviceContextCount();
        // The second press shows that the first failure left nothing in its way. Output is
        // captured anew for each press, so each comparison sees the lines of one attempt.
        for (int nPress = 1; nPress <= 2; ++nPress) {
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            // The failure box is answered by the installed handler, so the click returns with the
            // whole attempt finished and the captured output can be read straight away.
            Click(dlg, IDOK);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), expectedError)
                << "press " << nPress;
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), bad.expectedOutput)
                << "press " << nPress;
            EXPECT_EQ(LastSensorSetupOutcome(), bad.outcome) << "press " << nPress;

            // The log is not cleared between presses, so it holds one box after the first and two
            // after the second, and the newest is at the back. The ASSERT keeps back() from being
            // called on an empty log.
            ASSERT_EQ(MessageBoxes().boxes.size(), static_cast<size_t>(nPress));
            const platform::MessageBoxRequest& box = MessageBoxes().boxes.back();
            EXPECT_EQ(box.text, u"Failed to initialize Kinect");
            EXPECT_EQ(box.type, MB_OK);

            EXPECT_EQ(dlg.m_pViewer, nullptr);
            EXPECT_EQ(TextOf(dlg, IDOK), u"&Start");
            EXPECT_EQ(g_sensorContext, nullptr);
            EXPECT_EQ(g_szCalibrationPose, nullptr);
            EXPECT_FALSE(g_bCapturing);
            EXPECT_EQ(OverlayWindowCount(), 0);
            // Compared with the count from before both presses, so a single object left over by
            // the first attempt already fails here.
            EXPECT_EQ(platform::LiveGdiObjectCount(), nGdiObjects);
            EXPECT_EQ(platform::LiveDeviceContextCount(), nDeviceContexts);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(BadConfigurations, FailingStart, ::testing::ValuesIn(BadConfigurations()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ from each other. "depth-only device"
                             // becomes "depth_only_device".
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

#ifdef SALTIRO_SENSOR_OPENNI_ROOT
// The Kinect's own module, with no Kinect attached: the enumeration error it reports is what
// the set-up prints.
TEST(SensorSetup, ADeviceModuleWithoutItsDevicePrintsItsEnumerationError) {
    // Set before Start is pressed, as opening the context is what makes OpenNI look for its
    // modules.
    saltiro_test::EnvironmentScope registry("OPEN_NI_INSTALL_PATH", SALTIRO_SENSOR_OPENNI_ROOT);
    saltiro_test::TempFolder folder;
    // The same configuration as the depth-only row above, but with this module the outcome is
    // NoNodePresent instead of NoUserNode: the enumeration itself fails.
    folder.Write("SamplesConfig.xml", OpenNiConfig("<Node type=\"Depth\" name=\"Depth1\"/>\n"));
    saltiro_test::ConfigFolderScope config(folder.Path());
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    std::string output;
    RunPanel(dlg, [&] {
        ::testing::internal::CaptureStdout();
        Click(dlg, IDOK);
        output = ::testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::NoNodePresent);
    // regex_match has to cover the whole output, so an extra line would fail. The module's version
    // is matched as any run of digits and dots.
    EXPECT_TRUE(std::regex_match(
        output, std::regex("One or more of the following nodes could not be enumerated:\n\n"
                           "Device: PrimeSense/SensorV2/[0-9.]+: The device is not connected!\n"
                           "\n")))
        << output;
    EXPECT_EQ(MessageBoxes().boxes.size(), 1u);
    EXPECT_EQ(g_sensorContext, nullptr);
}
#endif

TEST(SensorSetup, APathWithoutAMultibyteFormOpensNothing) {
    // 0xD800 is half of a surrogate pair on its own and has no UTF-8 form. It is set directly
    // because ConfigFolderScope builds its string from UTF-8 and could not pass it on.
    SetSensorConfigFolderForTests(CString(u"configs-") + char16_t(0xD800));
    ::testing::internal::CaptureStdout();
    CSaltiroDlg dlg;
    MessageBoxes().Clear();
    RunPanel(dlg, [&] { Click(dlg, IDOK); });
    // No scope object restores the folder here, so it is reset by hand, ahead of the checks, for
    // the tests that follow.
    SetSensorConfigFolderForTests(CString());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::BadConfigPath);
    EXPECT_EQ(MessageBoxes().boxes.size(), 1u);
    EXPECT_EQ(g_sensorContext, nullptr);
}

}  // namespace
