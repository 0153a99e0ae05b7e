// The viewer's work on one frame: the glue between the sensor, the pixel work of
// frame_composition.h, the off-screen picture and the overlay window.

#include <mutex>

#include "common/player_count.h"
#include "sensor/sensor_state.h"
#include "viewer/frame_composition.h"
#include "viewer/frame_composition_effects.h"
#include "viewer/kinect_obj.h"
#include "viewer/prepare_frame_buffers.h"

void CKinectObj::ComposeFrame() {
    {
        // Node data and player records are used only while no wait refreshes or resets them.
        std::lock_guard lock(g_sensorLock);

        FrameMaps maps;
        if (!m_pSensor->ReadFrameMaps(maps) ||
            !PrepareFrameBuffers(m_pFrame, m_pPrevFrame, maps.width, maps.height)) {
            return;
        }
        const int nSkeletonState = g_nSkeletonState;
        const CompositionSettings settings{m_nDisplayMode, m_bLabeling, m_nDepthThreshold,
                                           m_nImageThreshold};
        if (!ComposeFramePixels(maps, settings, nSkeletonState, g_afDepthHistogram,
                                m_pFrame.get())) {
            return;
        }
        ApplyFrameEffects(m_nDisplayMode, nSkeletonState, m_nFrameCount, m_nEdgeThreshold,
                          m_pFrame.get(), m_pPrevFrame.get());

        if (m_hMemDC != nullptr) {
            StretchDIBits(m_hMemDC, 0, 0, m_nFrameWidth, m_nFrameHeight, 0, 0, m_pFrame->biWidth,
                          m_pFrame->biHeight, FramePixels(m_pFrame.get()),
                          reinterpret_cast<const BITMAPINFO*>(m_pFrame.get()), DIB_RGB_COLORS,
                          SRCCOPY);
        }

        UserId aUsers[PLAYER_COUNT];
        const int nUsers = m_pSensor->GetUsers(aUsers, PLAYER_COUNT);
        if (nUsers > 0) {
            g_nSkeletonState = SKELETON_STATE_NONE;
            for (int i = 0; i < nUsers; ++i) {
                if (m_pSensor->IsSkeletonTracking(aUsers[i])) {
                    if (g_nSkeletonState != SKELETON_STATE_CALIBRATING) {
                        g_nSkeletonState = SKELETON_STATE_TRACKED;
                    }
                    // The skeleton overlay and the revealed face of the user are drawn here
                    // into m_hMemDC once the games exist.
                } else if (m_pSensor->IsSkeletonCalibrating(aUsers[i])) {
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
