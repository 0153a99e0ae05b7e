// The viewer's composition of one frame: the glue between the sensor's maps, the pixel work of
// frame_composition.h, the off-screen picture and the overlay window.

#include <mutex>

#include "sensor/openni.h"
#include "sensor/sensor_globals.h"
#include "common/frame_buffer.h"
#include "viewer/frame_buffers.h"
#include "viewer/frame_composition.h"
#include "viewer/frame_composition_effects.h"
#include "viewer/kinect_obj.h"

namespace {

constexpr XnUInt16 kMaxUsers = 15;

// The current maps of the three nodes, read into the metadata globals. False when the depth
// map or the image is missing: the frame is then skipped. Labels that are missing, or not of
// the depth map's size, count as label 0 everywhere.
bool ReadSensorMaps(FrameMaps& maps) {
    if (g_sensorContext == nullptr || g_depthNode == nullptr || g_imageNode == nullptr) {
        return false;
    }
    xnGetDepthMetaData(g_depthNode, g_depthMeta.GetUnderlying());
    xnGetImageMetaData(g_imageNode, g_imageMeta.GetUnderlying());
    const bool bLabels =
        g_userNode != nullptr &&
        xnGetUserPixels(g_userNode, 0, g_sceneMeta.GetUnderlying()) == XN_STATUS_OK &&
        g_sceneMeta.Data() != nullptr && g_sceneMeta.XRes() == g_depthMeta.XRes() &&
        g_sceneMeta.YRes() == g_depthMeta.YRes();

    maps.width = static_cast<int>(g_depthMeta.XRes());
    maps.height = static_cast<int>(g_depthMeta.YRes());
    maps.depth_mm = g_depthMeta.Data();
    maps.labels = bLabels ? g_sceneMeta.Data() : nullptr;
    maps.imageWidth = static_cast<int>(g_imageMeta.XRes());
    maps.imageHeight = static_cast<int>(g_imageMeta.YRes());
    maps.rgb = g_imageMeta.Data();
    return maps.depth_mm != nullptr && maps.rgb != nullptr && maps.width > 0 && maps.height > 0;
}

}  // namespace

void CKinectObj::ComposeFrame() {
    {
        // Node data and player records are used only while no wait refreshes or resets them.
        std::lock_guard lock(g_sensorLock);

        FrameMaps maps;
        if (!ReadSensorMaps(maps) ||
            !PrepareFrameBuffers(m_pFrame, m_pPrevFrame, maps.width, maps.height)) {
            return;
        }
        const int nSkeletonState = g_nSkeletonState;
        const CompositionSettings settings{m_nDisplayMode, m_bLabeling, m_nDepthThreshold,
                                           m_nImageThreshold};
        if (!ComposeFramePixels(maps, settings, nSkeletonState, g_afDepthHistogram, m_pFrame)) {
            return;
        }
        ApplyFrameEffects(m_nDisplayMode, nSkeletonState, m_nFrameCount, m_nEdgeThreshold, m_pFrame,
                          m_pPrevFrame);

        if (m_hMemDC != nullptr) {
            StretchDIBits(m_hMemDC, 0, 0, m_nFrameWidth, m_nFrameHeight, 0, 0, m_pFrame->biWidth,
                          m_pFrame->biHeight, FramePixels(m_pFrame),
                          reinterpret_cast<const BITMAPINFO*>(m_pFrame), DIB_RGB_COLORS, SRCCOPY);
        }

        XnUserID aUsers[kMaxUsers];
        XnUInt16 nUsers = kMaxUsers;
        if (g_userNode == nullptr || xnGetUsers(g_userNode, aUsers, &nUsers) != XN_STATUS_OK) {
            nUsers = 0;
        }
        if (nUsers > 0) {
            g_nSkeletonState = SKELETON_STATE_NONE;
            for (XnUInt16 i = 0; i < nUsers && i < kMaxUsers; ++i) {
                if (xnIsSkeletonTracking(g_userNode, aUsers[i])) {
                    if (g_nSkeletonState != SKELETON_STATE_CALIBRATING) {
                        g_nSkeletonState = SKELETON_STATE_TRACKED;
                    }
                    // The skeleton overlay and the revealed face of the user are drawn here
                    // into m_hMemDC once the games exist.
                } else if (xnIsSkeletonCalibrating(g_userNode, aUsers[i])) {
                    g_nSkeletonState = SKELETON_STATE_CALIBRATING;
                }
            }
        }
    }
    if (m_hMemDC == nullptr) {
        return;
    }
    HDC hWindowDC = ::GetDC(m_hWnd);
    SetStretchBltMode(hWindowDC, COLORONCOLOR);
    BitBlt(hWindowDC, 0, 0, m_nFrameWidth, m_nFrameHeight, m_hMemDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, hWindowDC);
}
