// How users are led through pose detection, calibration and tracking, and what that does to
// their player records, on the scene sensor.
#include <gtest/gtest.h>

#include <mutex>

#include "games/player.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::WaitForFrames;

// OpenNI is asked directly, under the sensor lock. With no user node the answer is false and the
// null handle never reaches OpenNI.
bool IsTracked(XnUserID nUserId) {
    std::lock_guard lock(g_sensorLock);
    return g_userNode != nullptr && xnIsSkeletonTracking(g_userNode, nUserId);
}

// The lock is taken anew for each poll inside IsTracked, so this function does not hold it while
// messages are pumped.
bool WaitUntilTracked(XnUserID nUserId, int timeout_ms = 15000 * saltiro_test::kSlowdown) {
    return platform::PumpMessagesUntil([&] { return IsTracked(nUserId); }, timeout_ms);
}

TEST(UserTracking, FailedCalibrationsAreRetriedUntilOneSucceeds) {
    SceneRun run("retried_calibration.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        // ASSERT leaves only the lambda, which is enough to keep the dereference of m_pViewer
        // below from running on null.
        ASSERT_NE(dlg.m_pViewer, nullptr);
        EXPECT_TRUE(WaitUntilTracked(1));
        // The target is a total, not an increment: at frame 40 this waits for frame 42, so that
        // g_nSkeletonState is read after frames that follow the start of tracking.
        ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 2));
        EXPECT_EQ(g_nSkeletonState, SKELETON_STATE_TRACKED);
        Click(dlg, IDOK);
    });
}

TEST(UserTracking, WhereAPoseIsNeededCalibrationWaitsForIt) {
    SceneRun run("pose_calibration.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        EXPECT_EQ(g_bPoseRequired, TRUE);
        EXPECT_TRUE(WaitUntilTracked(1));
        Click(dlg, IDOK);
    });
}

TEST(UserTracking, WithoutThePoseNothingHappensForTheUser) {
    SceneRun run("pose_never_taken.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        // A negative result needs a bounded run: the user must still be untracked once 20 frames
        // have passed.
        ASSERT_TRUE(WaitForFrames(dlg, 20));
        EXPECT_FALSE(IsTracked(1));
        EXPECT_EQ(g_nSkeletonState, SKELETON_STATE_NONE);
        Click(dlg, IDOK);
    });
}

TEST(UserTracking, ANewUserGetsAFreshPlayerRecord) {
    SceneRun run("standing_player.json");
    // Values other than zero go in before Start; otherwise the zeros expected below would prove no
    // reset.
    g_aPlayers[1].m_fMaxReach = 400.0f;
    g_aPlayers[1].m_fRevealState = 2.0f;
    g_aPlayers[1].m_nFacePick = 17;
    g_aPlayers[1].m_nHandSign = 2;
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_TRUE(WaitForFrames(dlg, 3));
        // Held to the end of the lambda, so all four fields are read under one lock.
        std::lock_guard lock(g_sensorLock);
        EXPECT_EQ(g_aPlayers[1].m_fMaxReach, 0.0f);
        EXPECT_EQ(g_aPlayers[1].m_fRevealState, 0.0f);
        EXPECT_EQ(g_aPlayers[1].m_nFacePick, 0);
        EXPECT_EQ(g_aPlayers[1].m_nHandSign, 0);
    });
}

TEST(UserTracking, AUserIdBeyondTheTableIsTrackedAndTouchesNoRecord) {
    SceneRun run("high_id_player.json");
    // Every record gets the same mark, so a changed hand sign shows up whichever slot it lands in.
    for (CPlayer& player : g_aPlayers) {
        player.m_nHandSign = 3;
    }
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        EXPECT_TRUE(WaitUntilTracked(15));
        ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 2));
        EXPECT_EQ(g_nSkeletonState, SKELETON_STATE_TRACKED);
        Click(dlg, IDOK);
    });
    for (const CPlayer& player : g_aPlayers) {
        EXPECT_EQ(player.m_nHandSign, 3);
    }
}

}  // namespace
