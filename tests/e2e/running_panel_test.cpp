// Start, frames, the frame rate, Stop and closing, on the scene sensor.
#include <gtest/gtest.h>

#include <chrono>

#include "common/display_mode.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "sensor/sensor_setup.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::ControlOf;
using saltiro_test::MessageBoxes;
using saltiro_test::QuarterSizeConfig;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::TextOf;
using saltiro_test::WaitForFrames;
using Clock = std::chrono::steady_clock;

// The pause after every pass caps the rate at 15. Under the sanitizers the sensor's own
// rendering inside each wait takes long enough to lower it noticeably.
// The plain build checks the rate; the sanitizer builds, several times slower and run beside
// other threaded tests, check only that the read-out shows a rate of its own.
constexpr int kLowestExpectedFps = saltiro_test::kSlowdown > 1 ? 1 : 12;
constexpr int kSecondWindowTimeoutMs = 20000 * saltiro_test::kSlowdown;

int ElapsedMs(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(RunningPanel, StartShowsTheOverlayAndFramesArrive) {
    SceneRun run("empty_room.json");
    MessageBoxes().Clear();
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr)
            << "set-up stopped at " << static_cast<int>(LastSensorSetupOutcome());
        EXPECT_TRUE(MessageBoxes().boxes.empty());
        EXPECT_EQ(TextOf(dlg, IDOK), u"&Stop");
        const HWND hOverlay = dlg.m_pViewer->GetSafeHwnd();
        // Shown at Start, before any frame.
        EXPECT_TRUE(::IsWindowVisible(hOverlay));
        const auto attributes = platform::LayeredAttributesOf(hOverlay);
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->bAlpha, 255);
        EXPECT_EQ(attributes->crKey, RGB(0, 0, 0));
        EXPECT_EQ(dlg.m_pViewer->m_nFrameWidth, 640);
        EXPECT_EQ(dlg.m_pViewer->m_nFrameHeight, 480);
        EXPECT_TRUE(g_bCapturing);

        EXPECT_TRUE(WaitForFrames(dlg, 5));
        EXPECT_EQ(TextOf(dlg, IDC_FPS), u"0");  // the first window's read-out
        ASSERT_NE(dlg.m_pViewer->m_pFrame, nullptr);
        EXPECT_EQ(dlg.m_pViewer->m_pFrame->biWidth, 640);
        EXPECT_EQ(dlg.m_pViewer->m_pFrame->biHeight, 480);
        Click(dlg, IDOK);
    });
}

TEST(RunningPanel, TheFrameRateReadOutBecomesAboutFifteen) {
    SceneRun run("empty_room.json", QuarterSizeConfig());
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_EQ(dlg.m_pViewer->m_nFrameWidth, 320);
        // The read-out changes with the first frame of the second measuring window.
        ASSERT_TRUE(WaitForFrames(dlg, 121, kSecondWindowTimeoutMs));
        const std::string shown = platform::Utf8FromWide(TextOf(dlg, IDC_FPS));
        const int nFps = std::stoi(shown);
        EXPECT_GE(nFps, kLowestExpectedFps) << shown;
        EXPECT_LE(nFps, 15) << shown;
        Click(dlg, IDOK);
    });
}

TEST(RunningPanel, StopEndsEverythingWithinASecond) {
    SceneRun run("standing_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_TRUE(WaitForFrames(dlg, 10));
        const HWND hOverlay = dlg.m_pViewer->GetSafeHwnd();

        const Clock::time_point before = Clock::now();
        Click(dlg, IDOK);
        const int nStopMs = ElapsedMs(before);
        EXPECT_GE(nStopMs, 200);  // the pause before the teardown
        EXPECT_LT(nStopMs, 1000);

        EXPECT_EQ(dlg.m_pViewer, nullptr);
        EXPECT_EQ(TextOf(dlg, IDOK), u"&Start");
        EXPECT_FALSE(::IsWindow(hOverlay));
        EXPECT_FALSE(g_bCapturing);
        EXPECT_EQ(g_sensorContext, nullptr);
        EXPECT_EQ(g_szCalibrationPose, nullptr);
        // Frames announced before the Stop went to a window that is gone.
        platform::PumpMessagesFor(150);
        EXPECT_TRUE(::IsWindowVisible(dlg.GetSafeHwnd()));
    });
}

TEST(RunningPanel, StartAndStopManyTimesInARow) {
    SceneRun run("standing_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        for (int nRound = 1; nRound <= 8; ++nRound) {
            Click(dlg, IDOK);
            ASSERT_NE(dlg.m_pViewer, nullptr) << "round " << nRound;
            // Every Start counts its frames from nothing, on a context of its own.
            EXPECT_EQ(dlg.m_pViewer->m_nFrameCount, 0) << "round " << nRound;
            EXPECT_NE(g_sensorContext, nullptr);
            ASSERT_TRUE(WaitForFrames(dlg, 3)) << "round " << nRound;
            Click(dlg, IDOK);
            ASSERT_EQ(dlg.m_pViewer, nullptr) << "round " << nRound;
            EXPECT_EQ(g_sensorContext, nullptr);
        }
        EXPECT_EQ(TextOf(dlg, IDOK), u"&Start");
    });
}

TEST(RunningPanel, StartCopiesTheSettingsMadeWhileStopped) {
    SceneRun run("empty_room.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDC_DEPTH);  // Image and Depth: DISPLAY_IMAGE_DEPTH
        Click(dlg, IDC_LABELING);
        Click(dlg, IDC_ROCK_PAPER_SCISSORS);
        platform::TypeText(ControlOf(dlg, IDC_IMAGE_VALUE), u"150");
        platform::TypeText(ControlOf(dlg, IDC_DEPTH_VALUE), u"30");
        platform::DragTrackbarTo(ControlOf(dlg, IDC_TRANSPARENCY), 90);
        platform::PumpMessagesUntil([&] { return dlg.m_nAlpha == 90; }, 1000);
        platform::ChooseComboItem(ControlOf(dlg, IDC_EFFECT), 2);

        Click(dlg, IDOK);
        CKinectObj* pViewer = dlg.m_pViewer;
        ASSERT_NE(pViewer, nullptr);
        EXPECT_EQ(pViewer->m_nDisplayMode, DISPLAY_LAPLACIAN);
        EXPECT_EQ(pViewer->m_bLabeling, FALSE);
        EXPECT_EQ(pViewer->m_bSkeleton, TRUE);
        EXPECT_EQ(pViewer->m_bRockPaperScissors, TRUE);
        EXPECT_EQ(pViewer->m_bReveal, TRUE);
        EXPECT_EQ(pViewer->m_nImageThreshold, 150);
        EXPECT_EQ(pViewer->m_nDepthThreshold, 30);
        EXPECT_EQ(pViewer->m_nAlpha, 90);
        EXPECT_EQ(platform::LayeredAttributesOf(pViewer->GetSafeHwnd())->bAlpha, 90);
        Click(dlg, IDOK);
    });
}

TEST(RunningPanel, ClosingWhileRunningStopsFirst) {
    SceneRun run("standing_player.json");
    CSaltiroDlg dlg;
    HWND hOverlay = nullptr;
    const INT_PTR nResult = RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        hOverlay = dlg.m_pViewer->GetSafeHwnd();
        ASSERT_TRUE(WaitForFrames(dlg, 3));
        platform::PressKey(dlg.GetSafeHwnd(), platform::VK_ESCAPE);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(dlg.m_pViewer, nullptr);
    EXPECT_FALSE(::IsWindow(hOverlay));
    EXPECT_FALSE(g_bCapturing);
    EXPECT_EQ(g_sensorContext, nullptr);
}

}  // namespace
