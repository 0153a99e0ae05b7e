#include "sensor/capture_thread.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "base/printable_text.h"
#include "sensor/openni.h"
#include "sensor/sensor_globals.h"

namespace {

// A run of failed waits with the same status is told twice, not once per pass (15 lines a
// second for as long as the sensor is gone): the line of its first failure, and the same line
// with the count once the run ends (a wait that succeeds, another status, capture ending).
class FailureStreak {
public:
    void Failed(XnStatus status) {
        if (m_nCount > 0 && status != m_status) {
            End();
        }
        if (m_nCount++ == 0) {
            m_status = status;
            std::printf("Read failed: %s\n", StatusText().c_str());
            std::fflush(stdout);
        }
    }

    void End() {
        if (m_nCount == 0) {
            return;
        }
        std::printf("Read failed: %s (%lu wait%s in a row)\n", StatusText().c_str(), m_nCount,
                    m_nCount == 1 ? "" : "s");
        std::fflush(stdout);
        m_nCount = 0;
    }

private:
    std::string StatusText() const { return base::PrintableText(xnGetStatusString(m_status)); }

    XnStatus m_status = XN_STATUS_OK;
    unsigned long m_nCount = 0;
};

}  // namespace

XnContext* const* SensorContextSlot() {
    return &g_sensorContext;
}

UINT CaptureThreadProc(LPVOID pParam) {
    const auto* pThreadParam = static_cast<const CaptureThreadParam*>(pParam);
    if (!g_bCapturing) {
        return 0;
    }
    FailureStreak failures;
    do {
        XnStatus status;
        {
            // The wait refreshes the node buffers a frame reads and runs the user callbacks:
            // never while the user-interface thread works on a frame (sensor_globals.h).
            std::lock_guard lock(g_sensorLock);
            status = xnWaitAnyUpdateAll(*pThreadParam->pContext);
        }
        if (status != XN_STATUS_OK) {
            failures.Failed(status);
        } else {
            failures.End();
            PostMessageW(pThreadParam->hWnd, pThreadParam->nMessage, 0, 0);
        }
        Sleep(CAPTURE_PASS_PAUSE_MS);
    } while (g_bCapturing);
    failures.End();
    return 0;
}
