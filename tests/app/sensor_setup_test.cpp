// Start with configurations the set-up must refuse: each gives the failure box with the cause
// and its fix as its second line, the same line on the standard error, leaves the panel stopped
// with nothing left open, and Start works again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/testing/gdi_accounting.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "tests/app/panel_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::MessageBoxes;
using saltiro_test::OpenNiConfig;
using saltiro_test::RunPanel;
using saltiro_test::TextOf;

// In place of SamplesConfig.xml's content: a folder of that name.
const char kFolder[] = "(a folder)";

struct BadConfiguration {
    const char* name;
    const char* content;  // null: no SamplesConfig.xml at all
    SensorSetupOutcome outcome;
    std::string expectedOutput;
    // The cause line, on the standard error after "Saltiro: " and as the box's second line;
    // {config} stands for the configuration file, {registry} for the registry OpenNI reads,
    // {tracker} for the tracker's library.
    std::string expectedCause;
};

std::vector<BadConfiguration> BadConfigurations() {
    static const std::string depthOnly = OpenNiConfig("<Node type=\"Depth\" name=\"Depth1\"/>\n");
    static const std::string noImageModule = OpenNiConfig(
        "<Node type=\"Depth\" name=\"Depth1\"/>\n<Node type=\"Image\" name=\"Image1\"/>\n");
    static const std::string missingRecording =
        OpenNiConfig("<Recording file=\"/nonexistent/take.oni\"/>\n");
    static const std::string missingRelativeRecording =
        OpenNiConfig("<Recording file=\"takes/take.oni\"/>\n");
    static const std::string noTracker = OpenNiConfig(
        "<Node type=\"Depth\" name=\"Depth1\"/>\n"
        "<Node type=\"User\" name=\"User1\"><Query><Vendor>Saltiro</Vendor>"
        "<Name>DepthTracker</Name></Query></Node>\n");
    static const std::string unregisteredScene = OpenNiConfig(
        "<Node type=\"Depth\" name=\"Depth1\"><Query><Vendor>Saltiro</Vendor>"
        "<Name>SceneSensor</Name></Query></Node>\n");
    const std::string missing = "The configuration file {config} is missing or cannot be used (";
    const std::string chooseOne =
        "): put one there, or choose one with --config FILE or --sensor "
        "scene|camera|tracker-on-scene";
    const std::string correctIt = "): correct it, or choose another with --config FILE or --sensor";
    const std::string noUserModule =
        "No module offers users and skeletons (OpenNI registry {registry}): register the tracker "
        "with OPEN_NI_INSTALL_PATH=" SALTIRO_TEST_OPENNI_ROOT " niReg -r {tracker}";
    return {
        {"missing", nullptr, SensorSetupOutcome::ContextNotOpened, "",
         missing + "No such file or directory" + chooseOne},
        // OpenNI's reader would ask for 2^63 bytes and abort the program.
        {"a folder", kFolder, SensorSetupOutcome::ContextNotOpened, "",
         missing + "a folder, not a file" + chooseOne},
        {"empty", "", SensorSetupOutcome::ContextNotOpened, "",
         "The configuration file {config} is broken at line 1 (no element at all" + correctIt},
        {"malformed",
         "<OpenNI>\n<ProductionNodes>\n<Node type=", SensorSetupOutcome::ContextNotOpened, "",
         "The configuration file {config} is broken at line 3 (the element <Node> is not closed "
         "with '>'" +
             correctIt},
        {"mismatched", "<OpenNI>\n<ProductionNodes>\n</OpenNI>\n",
         SensorSetupOutcome::ContextNotOpened, "",
         "The configuration file {config} is broken at line 3 (</OpenNI> where </ProductionNodes> "
         "(opened at line 2) belongs" +
             correctIt},
        {"missing recording", missingRecording.c_str(), SensorSetupOutcome::ContextNotOpened, "",
         "The recording /nonexistent/take.oni that {config} names is not there (or cannot be "
         "read)"},
        // A relative recording is looked for beside the configuration, not in the working folder.
        {"missing relative recording", missingRelativeRecording.c_str(),
         SensorSetupOutcome::ContextNotOpened, "",
         "The recording {folder}/takes/take.oni that {config} names is not there (or cannot be "
         "read)"},
        // The sample registry offers a depth-only device and no camera module.
        {"node no module provides", noImageModule.c_str(), SensorSetupOutcome::NoNodePresent, "",
         "No OpenNI module for a depth camera is registered in {registry}: install one (for a "
         "Kinect: sudo apt-get install libopenni-sensor-pointclouds0)"},
        {"no tracker registered", noTracker.c_str(), SensorSetupOutcome::NoNodePresent, "",
         noUserModule},
        {"scene sensor not registered", unregisteredScene.c_str(),
         SensorSetupOutcome::NoNodePresent, "",
         "{config} asks for the scene sensor (vendor Saltiro, name SceneSensor), but the OpenNI "
         "module registry {registry} does not list libSaltiroScene.so: register it with "
         "OPEN_NI_INSTALL_PATH=" SALTIRO_TEST_OPENNI_ROOT
         " niReg -r {scene}, or, with a depth camera, choose the camera (saltiro --sensor "
         "camera)"},
        // The sample module is a depth-only device: the context opens, and no user node can be
        // made for it.
        {"depth-only device", depthOnly.c_str(), SensorSetupOutcome::NoUserNode, "", noUserModule},
    };
}

std::string Substituted(std::string text, const std::filesystem::path& folder) {
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::pair<std::string, std::string> fields[] = {
        {"{config}", (folder / "SamplesConfig.xml").string()},
        {"{folder}", folder.string()},
        {"{registry}", std::string(SALTIRO_TEST_OPENNI_ROOT) + "/var/lib/ni/modules.xml"},
        {"{tracker}", (bin.parent_path() / "lib/libSaltiroTracker.so").string()},
        {"{scene}", (bin.parent_path() / "lib/libSaltiroScene.so").string()},
    };
    for (const auto& [field, value] : fields) {
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at)) {
            text.replace(at, field.size(), value);
            at += value.size();
        }
    }
    return text;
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
    if (bad.content == kFolder) {
        std::filesystem::create_directory(folder.Path() / "SamplesConfig.xml");
    } else if (bad.content != nullptr) {
        folder.Write("SamplesConfig.xml", bad.content);
    }
    const std::string cause = Substituted(bad.expectedCause, folder.Path());
    const std::string expectedError = "Saltiro: " + cause + "\n";
    SensorConfigFolderScope config(folder.Path());
    MessageBoxes().Clear();

    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        const int nGdiObjects = platform::LiveGdiObjectCount();
        const int nDeviceContexts = platform::LiveDeviceContextCount();
        for (int nPress = 1; nPress <= 2; ++nPress) {
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            Click(dlg, IDOK);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), expectedError)
                << "press " << nPress;
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), bad.expectedOutput)
                << "press " << nPress;
            EXPECT_EQ(LastSensorSetupOutcome(), bad.outcome) << "press " << nPress;

            ASSERT_EQ(MessageBoxes().boxes.size(), static_cast<size_t>(nPress));
            const platform::MessageBoxRequest& box = MessageBoxes().boxes.back();
            EXPECT_EQ(box.text, u"Failed to initialize Kinect\n" + platform::WideFromUtf8(cause));
            EXPECT_EQ(box.type, MB_OK);

            EXPECT_EQ(dlg.m_pViewer, nullptr);
            EXPECT_EQ(TextOf(dlg, IDOK), u"&Start");
            EXPECT_EQ(g_sensorContext, nullptr);
            EXPECT_EQ(g_szCalibrationPose, nullptr);
            EXPECT_FALSE(g_bCapturing);
            EXPECT_EQ(OverlayWindowCount(), 0);
            EXPECT_EQ(platform::LiveGdiObjectCount(), nGdiObjects);
            EXPECT_EQ(platform::LiveDeviceContextCount(), nDeviceContexts);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(BadConfigurations, FailingStart, ::testing::ValuesIn(BadConfigurations()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

#ifdef SALTIRO_SENSOR_OPENNI_ROOT
// The Kinect's own module, with no Kinect attached: the enumeration error it reports is what
// the set-up prints.
TEST(SensorSetup, ADeviceModuleWithoutItsDevicePrintsItsEnumerationError) {
    saltiro_test::EnvironmentScope registry("OPEN_NI_INSTALL_PATH", SALTIRO_SENSOR_OPENNI_ROOT);
    saltiro_test::TempFolder folder;
    folder.Write("SamplesConfig.xml", OpenNiConfig("<Node type=\"Depth\" name=\"Depth1\"/>\n"));
    SensorConfigFolderScope config(folder.Path());
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    std::string output;
    std::string error;
    RunPanel(dlg, [&] {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Click(dlg, IDOK);
        output = ::testing::internal::GetCapturedStdout();
        error = ::testing::internal::GetCapturedStderr();
    });
    EXPECT_TRUE(std::regex_match(
        error, std::regex("Saltiro: No camera found \\(Device: PrimeSense/SensorV2/[0-9.]+: The "
                          "device is not connected!\\): plug the depth camera in .*\n")))
        << error;
    EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::NoNodePresent);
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
    ::testing::internal::CaptureStdout();
    CSaltiroDlg dlg;
    MessageBoxes().Clear();
    {
        const SensorConfigFolderScope config(CString(u"configs-") + char16_t(0xD800));
        RunPanel(dlg, [&] { Click(dlg, IDOK); });
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LastSensorSetupOutcome(), SensorSetupOutcome::BadConfigPath);
    EXPECT_EQ(MessageBoxes().boxes.size(), 1u);
    EXPECT_EQ(g_sensorContext, nullptr);
}

}  // namespace
