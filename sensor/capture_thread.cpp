#include "sensor/capture_thread.h"

#include <cstdio>
#include <mutex>

#include "sensor/openni.h"
#include "sensor/sensor_globals.h"

XnContext* const* SensorContextSlot() {
    return &g_sensorContext;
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
