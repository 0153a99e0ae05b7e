// The viewer's overlay window, pictures and teardown, and its frame handler, without a sensor.
#include <gtest/gtest.h>

#include "common/display_mode.h"
#include "platform/gdi.h"
#include "platform/testing/gdi_accounting.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "tests/app/panel_harness.h"
#include "viewer/kinect_obj.h"
#include "viewer/layered_attributes.h"
#include "viewer/overlay_geometry.h"

namespace {

using saltiro_test::ControlOf;
using saltiro_test::MessageBoxes;
using saltiro_test::RunPanel;
using saltiro_test::TextOf;

// The rectangle starts zeroed, so a failed call gives an empty one and not stray values.
RECT WindowRectOf(HWND hWnd) {
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

TEST(Viewer, ConstructionSetsItsStartingValuesAndClearsTheSensorFlags) {
    g_bCapturing = true;
    g_nSkeletonState = SKELETON_STATE_TRACKED;
    g_bPoseRequired = TRUE;
    CKinectObj viewer(nullptr);
    EXPECT_FALSE(g_bCapturing);
    EXPECT_EQ(g_nSkeletonState, SKELETON_STATE_NONE);
    EXPECT_EQ(g_bPoseRequired, FALSE);
    EXPECT_EQ(viewer.m_nDisplayMode, DISPLAY_IMAGE);
    EXPECT_EQ(viewer.m_nDepthThreshold, 20);
    EXPECT_EQ(viewer.m_nImageThreshold, 200);
    EXPECT_EQ(viewer.m_nFps, 0);
    EXPECT_EQ(viewer.m_nFpsFrames, 0);
    EXPECT_EQ(viewer.m_phFaces, nullptr);
    EXPECT_EQ(viewer.m_nFaceCount, 0);
    EXPECT_EQ(viewer.m_hMemDC, nullptr);
    EXPECT_EQ(viewer.m_pFrame, nullptr);
    EXPECT_EQ(viewer.m_pPrevFrame, nullptr);
    EXPECT_EQ(viewer.GetSafeHwnd(), nullptr);
}

TEST(Viewer, OverlayWindowIsCentredHiddenTransparentAndOwnedByThePanel) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        const int nGdiObjects = platform::LiveGdiObjectCount();
        const int nDeviceContexts = platform::LiveDeviceContextCount();
        auto viewer = std::make_unique<CKinectObj>(&dlg);
        ASSERT_EQ(viewer->CreateOverlayWindow(640, 480), 1);
        const HWND hOverlay = viewer->GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(hOverlay));
        EXPECT_EQ(platform::ClassNameOf(hOverlay), u"Saltiro");
        EXPECT_EQ(platform::OwnerOf(hOverlay), dlg.GetSafeHwnd());
        EXPECT_FALSE(::IsWindowVisible(hOverlay));
        EXPECT_NE(::GetWindowLongW(hOverlay, GWL_EXSTYLE) & WS_EX_LAYERED, 0);

        const auto attributes = platform::LayeredAttributesOf(hOverlay);
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->crKey, RGB(0, 0, 0));
        EXPECT_EQ(attributes->bAlpha, 0);
        EXPECT_EQ(attributes->dwFlags, LWA_COLORKEY | LWA_ALPHA);

        HDC hScreen = ::GetDC(nullptr);
        const int nScreenWidth = GetDeviceCaps(hScreen, HORZRES);
        const int nScreenHeight = GetDeviceCaps(hScreen, VERTRES);
        ::ReleaseDC(nullptr, hScreen);
        EXPECT_EQ(viewer->m_nScreenWidth, nScreenWidth);
        EXPECT_EQ(viewer->m_nScreenHeight, nScreenHeight);
        const RECT expected = CentredOverlayRect(nScreenWidth, nScreenHeight, 640, 480);
        const RECT actual = WindowRectOf(hOverlay);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
        EXPECT_EQ(viewer->m_rcOverlay.left, expected.left);
        EXPECT_EQ(viewer->m_rcOverlay.bottom, expected.bottom);
        EXPECT_EQ(viewer->m_nFrameWidth, 640);
        EXPECT_EQ(viewer->m_nFrameHeight, 480);
        EXPECT_EQ(viewer->m_nEdgeThreshold, 180);

        for (HBITMAP hBitmap : viewer->m_hHandBitmaps) {
            EXPECT_NE(hBitmap, nullptr);
        }
        EXPECT_EQ(viewer->m_bmHand.bmWidth, 48);
        EXPECT_EQ(viewer->m_bmHand.bmHeight, 48);
        EXPECT_EQ(viewer->m_bmHand.bmBitsPixel, 24);
        EXPECT_NE(viewer->m_hMemDC, nullptr);
        // The sample faces beside the program, every one loaded.
        EXPECT_EQ(viewer->m_nFaceCount, 5);
        ASSERT_NE(viewer->m_phFaces, nullptr);
        for (int i = 0; i < viewer->m_nFaceCount; ++i) {
            EXPECT_NE(viewer->m_phFaces[i], nullptr) << i;
        }
        // The faces, six hand signs and the off-screen picture, and its device context.
        EXPECT_EQ(platform::LiveGdiObjectCount(), nGdiObjects + 5 + 7);
        EXPECT_EQ(platform::LiveDeviceContextCount(), nDeviceContexts + 1);

        viewer->DestroyWindow();
        EXPECT_FALSE(::IsWindow(hOverlay));
        EXPECT_EQ(viewer->m_hMemDC, nullptr);
        EXPECT_EQ(platform::LiveGdiObjectCount(), nGdiObjects);
        EXPECT_EQ(platform::LiveDeviceContextCount(), nDeviceContexts);
    });
}

TEST(Viewer, WithoutAnOwningPanelTheWindowHasNoOwner) {
    CKinectObj viewer(nullptr);
    ASSERT_EQ(viewer.CreateOverlayWindow(32, 24), 1);
    EXPECT_EQ(platform::OwnerOf(viewer.GetSafeHwnd()), nullptr);
    viewer.DestroyWindow();
}

TEST(Viewer, WithoutTheWindowingLibraryNothingIsMade) {
    // The box log is shared by the tests, so it is emptied before exactly one box is expected.
    MessageBoxes().Clear();
    const int nGdiObjects = platform::LiveGdiObjectCount();
    const size_t nWindows = platform::TopLevelWindows().size();
    platform::SetUser32Available(false);
    CKinectObj viewer(nullptr);
    const int nResult = viewer.CreateOverlayWindow(640, 480);
    // Switched back before the first check, because a failing ASSERT leaves the test at once and
    // would otherwise leave the library unavailable for the tests that follow.
    platform::SetUser32Available(true);
    EXPECT_EQ(nResult, -1);
    ASSERT_EQ(MessageBoxes().boxes.size(), 1u);
    EXPECT_EQ(MessageBoxes().boxes[0].text, u"Failed to load USER32.DLL");
    EXPECT_EQ(MessageBoxes().boxes[0].type, MB_OK);
    // The failure has to come before anything is created: no window, no device context and no hand
    // pictures, with the object and window counts unchanged.
    EXPECT_EQ(viewer.GetSafeHwnd(), nullptr);
    EXPECT_EQ(viewer.m_hMemDC, nullptr);
    EXPECT_EQ(viewer.m_hHandBitmaps[0], nullptr);
    EXPECT_EQ(platform::LiveGdiObjectCount(), nGdiObjects);
    EXPECT_EQ(platform::TopLevelWindows().size(), nWindows);
}

// Paints a white bar across the top rows of the window so that the colour key leaves them
// visible and they take the mouse.
void PaintVisibleBar(HWND hWnd, int nWidth) {
    HDC hDC = ::GetDC(hWnd);
    HPEN hPen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ hPrevious = SelectObject(hDC, hPen);
    // Fills rows 0 to 19. LineTo leaves out its end point, so each line covers x from 0 to nWidth
    // - 1.
    for (int y = 0; y < 20; ++y) {
        MoveToEx(hDC, 0, y, nullptr);
        LineTo(hDC, nWidth, y);
    }
    // The pen has to be selected out of the device context before it is deleted, since GDI does
    // not allow deleting an object still in use there.
    SelectObject(hDC, hPrevious);
    DeleteObject(hPen);
    ::ReleaseDC(hWnd, hDC);
}

TEST(Viewer, DraggingWithTheLeftButtonMovesTheWindow) {
    CKinectObj viewer(nullptr);
    ASSERT_EQ(viewer.CreateOverlayWindow(64, 48), 1);
    const HWND hOverlay = viewer.GetSafeHwnd();
    // Shown as capture start shows it: at alpha 0 no pixel would take input.
    ApplyLayeredAttributes(hOverlay, viewer.m_crColorKey, 255);
    viewer.ShowWindow(SW_SHOW);
    PaintVisibleBar(hOverlay, 64);
    platform::PumpMessagesFor(10);

    // Black is the colour key: no input there.
    EXPECT_FALSE(platform::SendMouse(hOverlay, WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 40}));

    const RECT before = WindowRectOf(hOverlay);
    ASSERT_TRUE(platform::SendMouse(hOverlay, WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 10}));
    EXPECT_EQ(viewer.m_ptDragAnchor.x, 10);
    EXPECT_EQ(viewer.m_ptDragAnchor.y, 10);
    ASSERT_TRUE(platform::SendMouse(hOverlay, WM_MOUSEMOVE, MK_LBUTTON, POINT{15, 12}));
    const RECT moved = WindowRectOf(hOverlay);
    EXPECT_EQ(moved.left, before.left + 5);
    EXPECT_EQ(moved.top, before.top + 2);
    EXPECT_EQ(moved.right - moved.left, 64);
    EXPECT_EQ(moved.bottom - moved.top, 48);
    // The centred place is kept as it was.
    EXPECT_EQ(viewer.m_rcOverlay.left, before.left);

    // Without the button the anchor becomes the pointer's screen position.
    ASSERT_TRUE(platform::SendMouse(hOverlay, WM_MOUSEMOVE, 0, POINT{3, 4}));
    EXPECT_EQ(viewer.m_ptDragAnchor.x, moved.left + 3);
    EXPECT_EQ(viewer.m_ptDragAnchor.y, moved.top + 4);
    EXPECT_EQ(WindowRectOf(hOverlay).left, moved.left);
    viewer.DestroyWindow();
}

TEST(Viewer, FrameHandlerCountsFramesAndShowsTheFirstRate) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        CKinectObj viewer(&dlg);
        ASSERT_EQ(viewer.CreateOverlayWindow(64, 48), 1);
        // The viewer writes its frame rate to this control. The test connects it by hand, as
        // creating the overlay is the only other set-up done here.
        viewer.m_pFpsEdit = dlg.GetDlgItem(IDC_FPS);
        const HWND hOverlay = viewer.GetSafeHwnd();

        // No sensor context: the frame is counted, and composing it is skipped.
        EXPECT_EQ(::SendMessageW(hOverlay, WM_FRAMEREADY, 0, 0), 0);
        EXPECT_EQ(viewer.m_nFrameCount, 1);
        EXPECT_EQ(viewer.m_nFpsFrames, 1);
        // The first frame already writes to the field, and the rate it shows is still 0.
        EXPECT_EQ(TextOf(dlg, IDC_FPS), u"0");
        EXPECT_EQ(viewer.m_pFrame, nullptr);

        // At 30000 the frame counter starts over, so the next frame is number 1 and not 30001. The
        // count behind the frame rate is separate and goes on from 1 to 2.
        viewer.m_nFrameCount = 30000;
        ::SendMessageW(hOverlay, WM_FRAMEREADY, 0, 0);
        EXPECT_EQ(viewer.m_nFrameCount, 1);
        EXPECT_EQ(viewer.m_nFpsFrames, 2);
        // Destroyed inside the dialog's loop, while the panel that owns the window and holds the
        // rate field still exists.
        viewer.DestroyWindow();
    });
}

}  // namespace
