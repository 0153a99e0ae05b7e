// The sensor read interface over OpenNI, on the scene sensor playing one standing player: what
// the viewer and the games read through it agrees with the maps OpenNI gives.
#include "sensor/openni_sensor_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "sensor/testing/sensor_config_folder_scope.h"
#include "tests/support/test_environment.h"

namespace {

using saltiro_test::EnvironmentScope;
using saltiro_test::TempFolder;

// Filled by RecordReset, a free function with no fixture to store into. It outlives a test, so
// SetUp empties it before the sensor starts.
std::vector<UserId> g_resetUsers;

void RecordReset(UserId nUserId) {
    g_resetUsers.push_back(nUserId);
}

class OpenNiSensorSourceTest : public testing::Test {
protected:
    void SetUp() override {
        folder_.Write("SamplesConfig.xml", ReadFile(SALTIRO_PRODUCT_CONFIG));
        config_.emplace(folder_.Path());
        g_resetUsers.clear();
        int nWidth = 0;
        int nHeight = 0;
        const SensorClient client{[&](int w, int h) {
                                      nWidth = w;
                                      nHeight = h;
                                      return 1;
                                  },
                                  RecordReset};
        ASSERT_EQ(SetupSensor(client), 1);
        EXPECT_EQ(nWidth, 640);
        EXPECT_EQ(nHeight, 480);
    }
    void TearDown() override {
        ShutdownSensorContext();
        config_.reset();
    }

    // A file that cannot be opened gives an empty string, not a failure of its own.
    static std::string ReadFile(const char* path) {
        std::string content;
        if (FILE* file = std::fopen(path, "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
                content.append(buffer, n);
            }
            std::fclose(file);
        }
        return content;
    }

    // Waits for updates until user 1 is tracked; false after `nUpdates` waits.
    bool WaitUntilTracked(int nUpdates) {
        for (int i = 0; i < nUpdates; ++i) {
            // Blocks until some node has new data, so the tracking state is asked once per update.
            // An OpenNI error ends the wait at once instead of using up the remaining tries.
            if (xnWaitAnyUpdateAll(g_sensorContext) != XN_STATUS_OK) {
                return false;
            }
            if (sensor_.IsSkeletonTracking(1)) {
                return true;
            }
        }
        return false;
    }

    EnvironmentScope registry_{"OPEN_NI_INSTALL_PATH", SALTIRO_TEST_OPENNI_ROOT};
    EnvironmentScope scene_{"SALTIRO_SCENE", SALTIRO_TEST_SCENE};
    TempFolder folder_;
    std::optional<SensorConfigFolderScope> config_;
    SensorSource& sensor_ = TheOpenNiSensor();
};

TEST_F(OpenNiSensorSourceTest, ReadsTheFrameTheUsersAndTheirJoints) {
    ASSERT_TRUE(WaitUntilTracked(30));
    // The whole list is compared, so a second reset of user 1 or a reset of another user fails
    // too.
    EXPECT_EQ(g_resetUsers, std::vector<UserId>{1}) << "the new user's record is reset";

    FrameMaps maps;
    ASSERT_TRUE(sensor_.ReadFrameMaps(maps));
    EXPECT_EQ(maps.width, 640);
    EXPECT_EQ(maps.height, 480);
    EXPECT_EQ(maps.imageWidth, 640);
    ASSERT_NE(maps.depth_mm, nullptr);
    ASSERT_NE(maps.rgb, nullptr);
    ASSERT_NE(maps.labels, nullptr);
    EXPECT_EQ(sensor_.DepthXRes(), 640u);
    EXPECT_EQ(sensor_.DepthYRes(), 480u);

    UserId aUsers[4] = {};
    ASSERT_EQ(sensor_.GetUsers(aUsers, 4), 1);
    EXPECT_EQ(aUsers[0], 1u);
    // With no room in the array the count is 0, not the number of users present.
    EXPECT_EQ(sensor_.GetUsers(aUsers, 0), 0);
    EXPECT_FALSE(sensor_.IsSkeletonCalibrating(1));
    EXPECT_FALSE(sensor_.IsSkeletonTracking(2));

    // The player stands 2.5 m away: the torso projects onto a pixel labelled with the player,
    // at about its depth.
    const SkeletonJointPosition torso = sensor_.GetSkeletonJointPosition(1, JOINT_TORSO);
    EXPECT_GE(torso.fConfidence, 0.5f);
    EXPECT_NEAR(torso.position.Z, 2500.0f, 300.0f);
    Point3D projective[2];
    // The second point lies on the optical axis. With X and Y at 0 it lands on half of 640 x 480,
    // that is 320, 240, whatever its depth, and its Z is expected back unchanged.
    const Point3D realWorld[2] = {torso.position, {0.0f, 0.0f, 2500.0f}};
    sensor_.ConvertRealWorldToProjective(2, realWorld, projective);
    const int x = static_cast<int>(projective[0].X);
    const int y = static_cast<int>(projective[0].Y);
    // Has to be fatal: x and y index the maps below, and a point outside the picture would read
    // beyond them. The maps are row by row, so pixel 320, 240 is entry 240 * 640 + 320 = 153920.
    ASSERT_TRUE(x >= 0 && x < maps.width && y >= 0 && y < maps.height) << x << ", " << y;
    EXPECT_EQ(maps.labels[y * maps.width + x], 1);
    EXPECT_NEAR(maps.depth_mm[y * maps.width + x], torso.position.Z, 300.0f);
    EXPECT_NEAR(projective[1].X, 320.0f, 1.0f) << "the optical axis projects to the centre";
    EXPECT_NEAR(projective[1].Y, 240.0f, 1.0f);
    EXPECT_FLOAT_EQ(projective[1].Z, 2500.0f);

    // Joints of a user the sensor does not know come back unconfident.
    EXPECT_EQ(sensor_.GetSkeletonJointPosition(9, JOINT_HEAD).fConfidence, 0.0f);
}

}  // namespace
