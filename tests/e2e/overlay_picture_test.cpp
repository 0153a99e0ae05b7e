// What the overlay window shows of the scene: the users where the sensor sees them, and the red
// view while a user is being calibrated.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <mutex>

#include "common/display_mode.h"
#include "platform/presentation/window_pictures.h"
#include "res/resource.h"
#include "sensor/sensor_globals.h"
#include "tests/e2e/scene_harness.h"

namespace {

using saltiro_test::Click;
using saltiro_test::RunPanel;
using saltiro_test::SceneRun;
using saltiro_test::WaitForFrames;

// The overlay's picture as a user sees it (top row first), with what the sensor gives now. The
// scenes stand still, so the maps of the latest update are the maps of the picture.
struct Observation {
    QImage picture;
    int width = 0;
    int height = 0;
    std::vector<uint16_t> depth_mm;
    std::vector<uint16_t> labels;
    XnPoint3D torso{};  // projective
    bool bTorsoKnown = false;
    std::vector<XnPoint3D> hands;  // projective, the confident ones
};

// A confident joint of a tracked user in projective coordinates. Call with g_sensorLock held.
bool ProjectedJoint(XnUserID nUser, XnSkeletonJoint eJoint, XnPoint3D& projective) {
    XnSkeletonJointPosition joint{};
    if (!xnIsSkeletonTracking(g_userNode, nUser) ||
        xnGetSkeletonJointPosition(g_userNode, nUser, eJoint, &joint) != XN_STATUS_OK ||
        joint.fConfidence < 0.5f) {
        return false;
    }
    xnConvertRealWorldToProjective(g_depthNode, 1, &joint.position, &projective);
    return true;
}

// Whether a pixel lies where a hand circle (radius up to 48, a 10-pixel pen) may be drawn.
bool NearAHand(const Observation& seen, int x, int y) {
    for (const XnPoint3D& hand : seen.hands) {
        if (std::abs(x - static_cast<int>(hand.X)) <= 56 &&
            std::abs(y - static_cast<int>(hand.Y)) <= 56) {
            return true;
        }
    }
    return false;
}

Observation Observe(const CKinectObj& viewer) {
    Observation seen;
    std::lock_guard lock(g_sensorLock);
    if (const QImage* surface = platform::WindowSurface(viewer.GetSafeHwnd())) {
        seen.picture = surface->copy();
    }
    seen.width = static_cast<int>(g_depthMeta.XRes());
    seen.height = static_cast<int>(g_depthMeta.YRes());
    const size_t nPixels = static_cast<size_t>(seen.width) * seen.height;
    seen.depth_mm.assign(g_depthMeta.Data(), g_depthMeta.Data() + nPixels);
    if (xnGetUserPixels(g_userNode, 0, g_sceneMeta.GetUnderlying()) == XN_STATUS_OK &&
        g_sceneMeta.Data() != nullptr) {
        seen.labels.assign(g_sceneMeta.Data(), g_sceneMeta.Data() + nPixels);
    }
    seen.bTorsoKnown = ProjectedJoint(1, XN_SKEL_TORSO, seen.torso);
    for (XnSkeletonJoint eHand : {XN_SKEL_RIGHT_HAND, XN_SKEL_LEFT_HAND}) {
        XnPoint3D hand;
        if (ProjectedJoint(1, eHand, hand)) {
            seen.hands.push_back(hand);
        }
    }
    return seen;
}

bool IsBlack(QRgb pixel) {
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

TEST(OverlayPicture, AUserShowsInColourWhereTheSensorSeesThem) {
    SceneRun run("standing_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDC_IMAGE);     // no box ticked: only the users, in colour (Labeling is on)
        Click(dlg, IDC_SKELETON);  // and no limbs over them
        ASSERT_EQ(dlg.m_nDisplayMode, DISPLAY_NONE);
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_TRUE(
            platform::PumpMessagesUntil([&] { return g_nSkeletonState == SKELETON_STATE_TRACKED; },
                                        10000 * saltiro_test::kSlowdown));
        ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 3));

        const Observation seen = Observe(*dlg.m_pViewer);
        ASSERT_EQ(seen.picture.width(), 640);
        ASSERT_EQ(seen.picture.height(), 480);
        ASSERT_EQ(seen.labels.size(), 640u * 480u);
        int nUserPixels = 0;
        int nMismatches = 0;
        for (int y = 0; y < seen.height; ++y) {
            for (int x = 0; x < seen.width; ++x) {
                const size_t i = static_cast<size_t>(y) * seen.width + x;
                const QRgb pixel = seen.picture.pixel(x, y);
                const bool bUser = seen.labels[i] == 1 && seen.depth_mm[i] != 0;
                nUserPixels += bUser ? 1 : 0;
                if (NearAHand(seen, x, y)) {
                    continue;  // the hand circles are the overlay's
                }
                // User 1 takes the red row of the colour table.
                const bool bRed = qRed(pixel) > 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
                nMismatches += (bUser ? !bRed : !IsBlack(pixel)) ? 1 : 0;
            }
        }
        EXPECT_GT(nUserPixels, 5000);
        EXPECT_EQ(nMismatches, 0);

        // The body stands left of the middle in the scene; the sensor's skeleton puts its torso
        // on it in the picture.
        ASSERT_TRUE(seen.bTorsoKnown);
        const QRgb torsoPixel =
            seen.picture.pixel(static_cast<int>(seen.torso.X), static_cast<int>(seen.torso.Y));
        EXPECT_GT(qRed(torsoPixel), 0);
        EXPECT_NE(static_cast<int>(seen.torso.X) / 100, 3) << "not in the middle";
        Click(dlg, IDOK);
    });
}

TEST(OverlayPicture, ACalibratingUserTurnsEveryPixelWithDepthRed) {
    SceneRun run("calibrating_player.json");
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        Click(dlg, IDOK);
        ASSERT_NE(dlg.m_pViewer, nullptr);
        ASSERT_TRUE(platform::PumpMessagesUntil(
            [&] { return g_nSkeletonState == SKELETON_STATE_CALIBRATING; },
            10000 * saltiro_test::kSlowdown));
        ASSERT_TRUE(WaitForFrames(dlg, dlg.m_pViewer->m_nFrameCount + 3));
        EXPECT_EQ(g_nSkeletonState, SKELETON_STATE_CALIBRATING);

        const Observation seen = Observe(*dlg.m_pViewer);
        ASSERT_EQ(seen.picture.width(), seen.width);
        int nWithDepth = 0;
        int nNotRed = 0;
        for (int y = 0; y < seen.height; ++y) {
            for (int x = 0; x < seen.width; ++x) {
                const uint16_t d = seen.depth_mm[static_cast<size_t>(y) * seen.width + x];
                if (d == 0 || d >= 8000) {
                    continue;
                }
                ++nWithDepth;
                const QRgb pixel = seen.picture.pixel(x, y);
                nNotRed += qRed(pixel) > 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0 ? 0 : 1;
            }
        }
        EXPECT_GT(nWithDepth, 640 * 480 / 2);
        EXPECT_EQ(nNotRed, 0);
        Click(dlg, IDOK);
    });
}

}  // namespace
