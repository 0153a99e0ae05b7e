/*
 * Passes the capture thread a pointer to m_threadParam inside the viewer, so the viewer must
 * outlive the thread; the two functions pair up through g_bCapturing and m_pThread.
 */
#include "viewer/capture_control.h"

#include "sensor/capture_thread.h"
#include "sensor/sensor_state.h"
#include "viewer/kinect_obj.h"
#include "viewer/layered_attributes.h"

void StartCapture(CKinectObj* pViewer) {
    pViewer->m_threadParam.hWnd = pViewer->GetSafeHwnd();
    pViewer->m_threadParam.nMessage = WM_FRAMEREADY;
    pViewer->m_threadParam.pContext = SensorContextSlot();
    ApplyLayeredAttributes(pViewer->GetSafeHwnd(), pViewer->m_crColorKey, pViewer->m_nAlpha);
    pViewer->ShowWindow(SW_SHOW);
    // Set before the thread starts, so that the thread cannot see the old value.
    g_bCapturing = true;
    pViewer->m_nFrameCount = 0;
    // Without a thread the window stays shown and no frame is announced.
    pViewer->m_pThread = AfxBeginThread(CaptureThreadProc, &pViewer->m_threadParam,
                                        THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
}

void EndCapture(CKinectObj* pViewer) {
    g_bCapturing = false;
    if (pViewer->m_pThread != nullptr) {
        AfxJoinThread(pViewer->m_pThread);
        // A second call then finds null and skips the join.
        pViewer->m_pThread = nullptr;
    }
}
