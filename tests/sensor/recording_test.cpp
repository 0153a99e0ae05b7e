// Recordings: made here from the scene sensor with OpenNI's recorder, then played with the
// free user tracker, from a configuration (its path relative to the configuration's folder)
// and as --recording gives it; a depth-only recording included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sensor/config_choice.h"
#include "sensor/openni.h"

#include <XnCodecIDs.h>
#include "sensor/openni_sensor_source.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "sensor/testing/sensor_config_folder_scope.h"
#include "tests/support/test_environment.h"

// The recorder's context is opened as the program opens its own, with the framework's older
// names, which it keeps and marks deprecated.
#pragma GCC diagnostic ignored "-Wattribute-warning"

namespace {

using saltiro_test::EnvironmentScope;
using saltiro_test::TempFolder;

constexpr int kRecordedFrames = 45;

std::string SceneConfig(bool bImage, bool bMirrored) {
    const std::string node =
        std::string(R"(<Query><Vendor>Saltiro</Vendor><Name>SceneSensor</Name></Query>
      <Configuration><MapOutputMode xRes="640" yRes="480" FPS="30"/>)") +
        (bMirrored ? "<Mirror on=\"true\"/>" : "") + "</Configuration>";
    return "<OpenNI><ProductionNodes>\n<Node type=\"Depth\" name=\"Depth1\">" + node + "</Node>\n" +
           (bImage ? "<Node type=\"Image\" name=\"Image1\">" + node + "</Node>\n" : "") +
           "</ProductionNodes></OpenNI>\n";
}

// Records the scene sensor's depth (and image) into `file`, unmirrored unless asked.
void Record(const TempFolder& folder, const std::string& file, bool bImage,
            bool bMirrored = false) {
    folder.Write("record.xml", SceneConfig(bImage, bMirrored));
    XnContext* pContext = nullptr;
    ASSERT_EQ(xnInitFromXmlFile((folder.Path() / "record.xml").c_str(), &pContext, nullptr),
              XN_STATUS_OK);
    XnNodeHandle hDepth = nullptr;
    XnNodeHandle hImage = nullptr;
    ASSERT_EQ(xnFindExistingNodeByType(pContext, XN_NODE_TYPE_DEPTH, &hDepth), XN_STATUS_OK);
    XnNodeHandle hRecorder = nullptr;
    ASSERT_EQ(xnCreateRecorder(pContext, "oni", &hRecorder), XN_STATUS_OK);
    ASSERT_EQ(xnSetRecorderDestination(hRecorder, XN_RECORD_MEDIUM_FILE, file.c_str()),
              XN_STATUS_OK);
    ASSERT_EQ(xnAddNodeToRecording(hRecorder, hDepth, XN_CODEC_16Z_EMB_TABLES), XN_STATUS_OK);
    if (bImage) {
        ASSERT_EQ(xnFindExistingNodeByType(pContext, XN_NODE_TYPE_IMAGE, &hImage), XN_STATUS_OK);
        ASSERT_EQ(xnAddNodeToRecording(hRecorder, hImage, XN_CODEC_JPEG), XN_STATUS_OK);
    }
    ASSERT_EQ(xnStartGeneratingAll(pContext), XN_STATUS_OK);
    for (int i = 0; i < kRecordedFrames; ++i) {
        ASSERT_EQ(xnWaitAndUpdateAll(pContext), XN_STATUS_OK);
    }
    xnProductionNodeRelease(hRecorder);
    if (hImage != nullptr) {
        xnProductionNodeRelease(hImage);
    }
    xnProductionNodeRelease(hDepth);
    xnContextRelease(pContext);
}

std::string VendorAndName(XnNodeHandle hNode) {
    const XnProductionNodeDescription* pDescription =
        xnNodeInfoGetDescription(xnGetNodeInfo(hNode));
    return std::string(pDescription->strVendor) + "/" + pDescription->strName;
}

// Starts the set-up, checks what it built and plays until the tracker finds the player.
void PlayWithTheTracker(bool bImage) {
    const SensorClient client{[](int, int) { return 1; }, nullptr};
    ASSERT_EQ(SetupSensor(client), 1) << LastSensorSetupCause();
    EXPECT_EQ(VendorAndName(g_userNode), "Saltiro/DepthTracker");
    EXPECT_EQ(g_imageNode != nullptr, bImage);
    // The recording is unmirrored and the player cannot mirror: the program turns the maps.
    EXPECT_TRUE(g_bMirrorMaps);

    int nUsers = 0;
    bool bBlack = true;
    for (int i = 0; i < 3 * kRecordedFrames && nUsers == 0; ++i) {
        ASSERT_EQ(xnWaitAndUpdateAll(g_sensorContext), XN_STATUS_OK);
        std::lock_guard lock(g_sensorLock);
        FrameMaps maps;
        ASSERT_TRUE(TheOpenNiSensor().ReadFrameMaps(maps));
        ASSERT_EQ(maps.width, 640);
        ASSERT_EQ(maps.imageWidth, 640);
        bBlack = std::all_of(maps.rgb, maps.rgb + 640 * 480 * 3, [](uint8_t v) { return v == 0; });
        // The maps are the recorded ones turned left to right.
        EXPECT_EQ(maps.depth_mm[0], g_depthMeta.Data()[639]);
        UserId aUsers[8];
        nUsers = TheOpenNiSensor().GetUsers(aUsers, 8);
    }
    EXPECT_GT(nUsers, 0) << "the tracker found nobody on the recording";
    EXPECT_EQ(bBlack, !bImage) << "without an image the camera's pixels are black";
    ShutdownSensorContext();
}

class RecordingTest : public ::testing::TestWithParam<bool> {
protected:
    EnvironmentScope m_registry{"OPEN_NI_INSTALL_PATH", SALTIRO_TEST_OPENNI_ROOT};
    EnvironmentScope m_scene{"SALTIRO_SCENE", SALTIRO_TEST_SCENE};
    TempFolder m_folder;
};

TEST_P(RecordingTest, ARecordingFromTheSceneSensorPlaysWithTheTracker) {
    const bool bImage = GetParam();
    const std::string take = (m_folder.Path() / "takes/take.oni").string();
    std::filesystem::create_directories(m_folder.Path() / "takes");
    Record(m_folder, take, bImage);
    ASSERT_TRUE(std::filesystem::exists(take));

    // From a configuration: the recording named relative to its folder, mirrored as asked.
    const TempFolder configFolder;
    std::filesystem::create_directories(configFolder.Path() / "takes");
    std::filesystem::copy_file(take, configFolder.Path() / "takes/take.oni");
    configFolder.Write("SamplesConfig.xml",
                       "<OpenNI><ProductionNodes>\n<GlobalMirror on=\"true\"/>\n"
                       "<Recording file=\"takes/take.oni\"/>\n"
                       "<Node type=\"User\" name=\"User1\"><Query><Vendor>Saltiro</Vendor>"
                       "<Name>DepthTracker</Name></Query></Node>\n"
                       "</ProductionNodes></OpenNI>\n");
    {
        SCOPED_TRACE("from a configuration");
        const SensorConfigFolderScope config(configFolder.Path());
        PlayWithTheTracker(bImage);
    }

    // As --recording gives it.
    ConfigChoice choice;
    choice.source = ConfigSource::Recording;
    choice.recordingFile = take;
    SetConfigurationChoice(choice);
    {
        SCOPED_TRACE("--recording");
        PlayWithTheTracker(bImage);
    }
    SetConfigurationChoice(ConfigChoice{ConfigSource::BesideProgram, "", ""});
}

// A recording made mirrored is already as the live picture is: nothing is turned again.
TEST(Recording, AMirroredRecordingIsNotTurnedAgain) {
    const EnvironmentScope registry{"OPEN_NI_INSTALL_PATH", SALTIRO_TEST_OPENNI_ROOT};
    const EnvironmentScope scene{"SALTIRO_SCENE", SALTIRO_TEST_SCENE};
    const TempFolder folder;
    const std::string take = (folder.Path() / "mirrored.oni").string();
    Record(folder, take, false, true);
    SetConfigurationChoice(ConfigChoice{ConfigSource::Recording, "", take});
    const SensorClient client{[](int, int) { return 1; }, nullptr};
    ASSERT_EQ(SetupSensor(client), 1) << LastSensorSetupCause();
    EXPECT_TRUE(xnIsMirrored(g_depthNode));
    EXPECT_FALSE(g_bMirrorMaps);
    ASSERT_EQ(xnWaitAndUpdateAll(g_sensorContext), XN_STATUS_OK);
    {
        std::lock_guard lock(g_sensorLock);
        FrameMaps maps;
        ASSERT_TRUE(TheOpenNiSensor().ReadFrameMaps(maps));
        EXPECT_EQ(maps.depth_mm, g_depthMeta.Data());
    }
    ShutdownSensorContext();
    SetConfigurationChoice(ConfigChoice{ConfigSource::BesideProgram, "", ""});
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutImage, RecordingTest, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "DepthAndImage" : "DepthOnly";
                         });

}  // namespace
