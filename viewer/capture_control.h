#pragma once
// Starting and ending the capture of a viewer. They live with the viewer rather than the
// sensor because they work on the viewer's window and fields; the sensor gives the thread's body.

class CKinectObj;

// Shows the viewer's overlay window with its alpha, sets g_bCapturing and starts the capture
// thread. User-interface thread, after a successful SetupSensor.
void StartCapture(CKinectObj* pViewer);

// Clears g_bCapturing and waits for the viewer's capture thread to end (the pass under way
// finishes first: a wait, its message or line, the pause). Nothing when no thread runs.
// User-interface thread.
void EndCapture(CKinectObj* pViewer);
