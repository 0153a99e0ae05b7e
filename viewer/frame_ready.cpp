// The viewer's handler of WM_FRAMEREADY: frame counter, frame-rate read-out, composition.

#include "platform/runtime/text.h"
#include "viewer/frame_rate_meter.h"
#include "viewer/kinect_obj.h"

namespace {

constexpr int kFrameCountCycle = 30000;

}  // namespace

LRESULT CKinectObj::OnFrameReady(WPARAM, LPARAM) {
    ++m_nFrameCount;
    // Wraps from 30000 to 1, so the count is never 0 after a frame.
    if (m_nFrameCount > kFrameCountCycle) {
        m_nFrameCount = 1;
    }
    const int nNow = static_cast<int>(crt::clock());
    // CountFrame stands first so that frames are counted even without a read-out; the shown m_nFps
    // comes from the window just finished.
    if (CountFrame({m_nFpsStart, m_nFpsElapsed, m_nFpsFrames, m_nFps}, nNow) &&
        m_pFpsEdit != nullptr) {
        m_pFpsEdit->SetWindowTextW(platform::DecimalText(m_nFps).c_str());
    }
    ComposeFrame();
    return 0;
}
