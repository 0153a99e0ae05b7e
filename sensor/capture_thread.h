#pragma once
// The capture thread: it waits for the sensor's next update and announces it to the overlay
// window with WM_FRAMEREADY, at most about 15 times a second. All frame work happens on the
// user-interface thread, in the window's handler of that message.

#include "platform/framework.h"

struct XnContext;
class CKinectObj;
class CWinThread;

// The private message that announces a sensor update; both parameters 0.
inline constexpr UINT WM_FRAMEREADY = WM_USER + 3;

// Pause after every pass of the capture loop, in milliseconds.
inline constexpr DWORD CAPTURE_PASS_PAUSE_MS = 66;

// What the capture thread is given; the viewer holds it for as long as the thread runs.
struct CaptureThreadParam {
    HWND hWnd = nullptr;                   // receives the message
    UINT nMessage = 0;                     // WM_FRAMEREADY
    XnContext* const* pContext = nullptr;  // the context handle, read before every wait
};

// Shows the viewer's overlay window with its alpha, sets g_bCapturing and starts the capture
// thread. User-interface thread, after a successful SetupSensor.
void StartCapture(CKinectObj* pViewer);

// Clears g_bCapturing and waits for the viewer's capture thread to end (the pass under way
// finishes first: a wait, its message or line, the pause). Nothing when no thread runs.
// User-interface thread.
void EndCapture(CKinectObj* pViewer);

// The capture thread's body; `pParam` is the viewer's CaptureThreadParam.
UINT CaptureThreadProc(LPVOID pParam);
