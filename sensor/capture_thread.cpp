#include "sensor/capture_thread.h"

#include <cstdio>
#include <mutex>

#include "sensor/openni.h"
#include "sensor/sensor_globals.h"
#include "viewer/kinect_obj.h"
#include "viewer/layered_attributes.h"

void StartCapture(CKinectObj* pViewer) {
    pViewer->m_threadParam.hWnd = pViewer->GetSafeHwnd();
    pViewer->m_threadParam.nMessage = WM_FRAMEREADY;
    pViewer->m_threadParam.pContext = &g_sensorContext;
    ApplyLayeredAttributes(pViewer->GetSafeHwnd(), pViewer->m_crColorKey, pViewer->m_nAlpha);
    pViewer->ShowWindow(SW_SHOW);
    g_bCapturing = true;
    pViewer->m_nFrameCount = 0;
    // A process that exits while capturing (the display connection broke) ends the loop
    // before the thread is joined.
    platform::SetThreadStopRequestAtExit([] { g_bCapturing = false; });
    // Without a thread the window stays shown and no frame is announced.
    pViewer->m_pThread = AfxBeginThread(CaptureThreadProc, &pViewer->m_threadParam,
                                        THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
}

void EndCapture(CKinectObj* pViewer) {
    g_bCapturing = false;
    if (pViewer->m_pThread != nullptr) {
        AfxJoinThread(pViewer->m_pThread);
        pViewer->m_pThread = nullptr;
    }
}

UINT CaptureThreadProc(LPVOID pParam) {
    const auto* pThreadParam = static_cast<const CaptureThreadParam*>(pParam);
    if (!g_bCapturing) {
        return 0;
    }
    do {
        XnStatus status;
        {
            // The wait refreshes the node buffers a frame reads and runs the user callbacks:
            // never while the user-interface thread works on a frame (sensor_globals.h).
            std::lock_guard lock(g_sensorLock);
            status = xnWaitAnyUpdateAll(*pThreadParam->pContext);
        }
        if (status != XN_STATUS_OK) {
            std::printf("Read failed: %s\n", xnGetStatusString(status));
            std::fflush(stdout);
        } else {
            PostMessageW(pThreadParam->hWnd, pThreadParam->nMessage, 0, 0);
        }
        Sleep(CAPTURE_PASS_PAUSE_MS);
    } while (g_bCapturing);
    return 0;
}
