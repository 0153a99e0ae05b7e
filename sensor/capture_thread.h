#pragma once
// The capture thread: it waits for the sensor's next update and announces it to the overlay
// window with WM_FRAMEREADY, at most about 15 times a second. All frame work happens on the
// user-interface thread, in the window's handler of that message. Starting and ending capture
// (viewer/capture_control.h) belong to the viewer, whose window and fields they work on.

#include "platform/framework.h"

struct XnContext;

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

// Where the context handle lives (for CaptureThreadParam::pContext).
XnContext* const* SensorContextSlot();

// The capture thread's body; `pParam` is the viewer's CaptureThreadParam.
UINT CaptureThreadProc(LPVOID pParam);
