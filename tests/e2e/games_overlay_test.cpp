// The games as a player sees them on the scene sensor: a reveal puts a face picture over the
// head, a thrust puts the computer's sign over the hand and takes that hand's circle away.
#include <gtest/gtest.h>

#include <QImage>
#include <mutex>

#include "games/player.h"
#include "games/reveal_game.h"
#include "platform/presentation/window_pictures.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::WaitForFrames;

constexpr QRgb kCircleRed = 0xFFFF0000u;

// A tracked user's joint in projective coordinates, whatever its confidence. Call with
// g_sensorLock held.
XnPoint3D ProjectedJoint(XnUserID nUser, XnSkeletonJoint eJoint) {
    XnSkeletonJointPosition joint{};
    xnGetSkeletonJointPosition(g_userNode, nUser, eJoint, &joint);
    XnPoint3D projective{};
    xnConvertRealWorldToProjective(g_depthNode, 1, &joint.position, &projective);
    return projective;
}

// The pixels of a bitmap of the layer at its natural size, read through a blit onto a picture
// of the test's own.
QImage PixelsOf(HBITMAP hBitmap) {
    BITMAP bm;
    GetObjectW(hBitmap, sizeof bm, &bm);
    QImage image(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
    image.fill(0xFF123456u);
    const HWND hImage = reinterpret_cast<HWND>(&image);
    platform::RegisterWindowSurface(hImage, &image, [] {});
    HDC hImageDC = ::GetDC(hImage);
    HDC hBitmapDC = CreateCompatibleDC(hImageDC);
    HGDIOBJ hOld = SelectObject(hBitmapDC, hBitmap);
    BitBlt(hImageDC, 0, 0, bm.bmWidth, bm.bmHeight, hBitmapDC, 0, 0, SRCCOPY);
    SelectObject(hBitmapDC, hOld);
    DeleteDC(hBitmapDC);
    ::ReleaseDC(hImage, hImageDC);
    platform::UnregisterWindowSurface(hImage);
    return image;
}

struct Comparison {
    int nOpaque = 0;   // source pixels that are not black
    int nMatched = 0;  // ... found in the picture where the stretch puts them
};

// Compares the square of `nSide` at (nLeft, nTop) of the overlay with `source` (its nSourceSide
// square) stretched onto it, row and column k taking source k x nSourceSide / nSide.
Comparison CompareStretched(const QImage& overlay, const QImage& source, int nSourceSide, int nLeft,
                            int nTop, int nSide) {
    Comparison result;
    for (int dy = 0; dy < nSide; ++dy) {
        for (int dx = 0; dx < nSide; ++dx) {
            const int sx = dx * nSourceSide / nSide;
            const int sy = dy * nSourceSide / nSide;
            const int x = nLeft + dx;
            const int y = nTop + dy;
            if (sx >= source.width() || sy >= source.height() || x < 0 || y < 0 ||
                x >= overlay.width() || y >= overlay.height()) {
                continue;
            }
            const QRgb pixel = source.pixel(sx, sy) | 0xFF000000u;
            if ((pixel & 0xFFFFFFu) == 0) {
                continue;
            }
            ++result.nOpaque;
            result.nMatched += overlay.pixel(x, y) == pixel ? 1 : 0;
        }
    }
    return result;
}

// Pure red pixels in the box of half-width nReach around (x, y), leaving out those where the
// overlay shows a sign's own red.
int CircleRedAround(const QImage& overlay, const XnPoint3D& at, int nReach) {
    int nRed = 0;
    for (int y = static_cast<int>(at.Y) - nReach; y <= static_cast<int>(at.Y) + nReach; ++y) {
        for (int x = static_cast<int>(at.X) - nReach; x <= static_cast<int>(at.X) + nReach; ++x) {
            if (overlay.valid(x, y) && overlay.pixel(x, y) == kCircleRed) {
                ++nRed;
            }
        }
    }
    return nRed;
}

template <typename Done>
bool WaitUnderLock(Done done, int timeout_ms = 20000 * saltiro_test::kSlowdown) {
    return platform::PumpMessagesUntil(
        [&] {
            std::lock_guard lock(g_sensorLock);
            return done();
        },
        timeout_ms);
}

TEST(GamesOverlay, ARevealDrawsAFacePictureOverTheHead) {
    SceneRun run("reveal_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);  // Skeleton and the hide-and-reveal box are on from the start
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_GE(dlg.m_pViewer->m_nFaceCount, 1);
        ASSERT_TRUE(WaitUnderLock([] { return g_aPlayers[1].m_fRevealState == REVEAL_SHOWN; }));
        // The arms have come to rest open.
        ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 15));

        // Held while the picture and the joints are read, and let go before Stop, whose join
        // waits for the capture thread, which may be waiting for this lock.
        std::unique_lock lock(g_sensorLock);
        const CKinectObj& viewer = *dlg.m_pViewer;
        const QImage overlay = platform::WindowSurface(viewer.GetSafeHwnd())->copy();
        const XnPoint3D head = ProjectedJoint(1, XN_SKEL_HEAD);
        const XnPoint3D neck = ProjectedJoint(1, XN_SKEL_NECK);
        const QImage face =
            PixelsOf(viewer.m_phFaces[g_aPlayers[1].m_nFacePick % viewer.m_nFaceCount]);
        // The frame is as large as the depth map: the centre is 16 pixels below the head, the
        // side twice the head-to-neck distance.
        const float fDistance = std::hypot(head.X - neck.X, head.Y - neck.Y);
        const int nSide = static_cast<int>(fDistance / 160.0f * 320.0f);
        const int nHalf = nSide / 2;
        ASSERT_GT(nSide, 40);
        const Comparison seen =
            CompareStretched(overlay, face, 320, static_cast<int>(head.X - nHalf),
                             static_cast<int>(head.Y + 16 - nHalf), nSide);
        EXPECT_GT(seen.nOpaque, nSide * nSide / 4);
        EXPECT_EQ(seen.nMatched, seen.nOpaque);
        lock.unlock();
        Click(dlg, IDOK);
    });
}

TEST(GamesOverlay, AThrustDrawsASignOverTheHandAndNoCircleForIt) {
    SceneRun run("thrust_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        // Only the overlay on black (no picture, no users in colour, no limbs): pure red near
        // the hands is a circle's or the sign's own.
        Click(dlg, IDC_IMAGE);
        Click(dlg, IDC_LABELING);
        Click(dlg, IDC_SKELETON);
        Click(dlg, IDC_ROCK_PAPER_SCISSORS);
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        const CKinectObj& viewer = *dlg.m_pViewer;
        ASSERT_TRUE(WaitUnderLock([] {
            return g_userNode != nullptr && xnIsSkeletonTracking(g_userNode, 1) &&
                   g_aPlayers[1].m_fMaxReach > 0.0f;
        }));
        ASSERT_TRUE(WaitForFrames(dlg, viewer.m_nFrameCount + 2));
        {
            // Before the thrust: the right hand has its circle.
            std::lock_guard lock(g_sensorLock);
            if (g_aPlayers[1].m_nHandSign == 0) {
                const QImage overlay = platform::WindowSurface(viewer.GetSafeHwnd())->copy();
                EXPECT_GT(CircleRedAround(overlay, ProjectedJoint(1, XN_SKEL_RIGHT_HAND), 56), 0);
            }
        }
        ASSERT_TRUE(WaitUnderLock([] { return g_aPlayers[1].m_nHandSign != 0; }));
        ASSERT_TRUE(WaitForFrames(dlg, viewer.m_nFrameCount + 15));

        std::unique_lock lock(g_sensorLock);  // let go before Stop, as above
        const int nSign = g_aPlayers[1].m_nHandSign - 1;
        ASSERT_GE(nSign, 0);
        ASSERT_LT(nSign, 3);
        const QImage overlay = platform::WindowSurface(viewer.GetSafeHwnd())->copy();
        const XnPoint3D hand = ProjectedJoint(1, XN_SKEL_RIGHT_HAND);
        const QImage sign = PixelsOf(viewer.m_hHandBitmaps[nSign]);  // the right hand's
        const Comparison seen = CompareStretched(overlay, sign, 48, static_cast<int>(hand.X - 48),
                                                 static_cast<int>(hand.Y - 48), 96);
        EXPECT_GT(seen.nOpaque, 96 * 96 / 8);
        EXPECT_EQ(seen.nMatched, seen.nOpaque);
        // Around the hand, only the sign's own red: no circle, whose 10-pixel ring would reach
        // out to 53 pixels from the hand.
        int nSignRed = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                nSignRed += (sign.pixel(x / 2, y / 2) | 0xFF000000u) == kCircleRed ? 1 : 0;
            }
        }
        EXPECT_EQ(CircleRedAround(overlay, hand, 56), nSignRed);
        lock.unlock();
        Click(dlg, IDOK);
    });
}

}  // namespace
