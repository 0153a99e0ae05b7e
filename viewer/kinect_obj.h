#pragma once
// The viewer: exists from Start to Stop. It owns the overlay window (a borderless layered popup
// of the frame's size, black transparent), the off-screen picture each frame is drawn into, the
// two frame buffers, the hand-sign and face pictures, its copy of every setting, the frame-rate
// state and the capture thread's parameter block. User-interface thread only, except that the
// capture thread reads m_threadParam while it runs.

#include <memory>

#include "common/frame_buffer.h"
#include "games/game_view.h"
#include "platform/drawing/gdi_selection_guard.h"
#include "platform/framework.h"
#include "platform/gdi.h"
#include "sensor/capture_thread.h"
#include "sensor/sensor_source.h"

class CKinectObj : public CWnd {
public:
    // Registers the window class "Saltiro" when it is not registered yet; throws
    // CResourceException when that fails.
    explicit CKinectObj(CWnd* pDialog);
    ~CKinectObj() override;

    // Creates the hidden, fully transparent overlay window centred on the screen, the pictures
    // and the black off-screen picture, nWidth x nHeight. 1 on success; -1 (after a message
    // box) when the windowing library is missing, and then nothing is made.
    int CreateOverlayWindow(int nWidth, int nHeight);

    // The teardown: releases the pictures, the off-screen picture and the frame buffers, ends
    // capture, closes the sensor context and destroys the window.
    BOOL DestroyWindow() override;

    // Composes the current sensor frame and shows it.
    void ComposeFrame();

    // What the skeleton overlay and the games read of this viewer in the current frame.
    GameView ViewForGames() const;

    // --- The panel and the window ---
    CWnd* m_pDialog = nullptr;   // the owning panel; may be null
    CWnd* m_pFpsEdit = nullptr;  // the panel's frame-rate read-out
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    int m_nFrameWidth = 0;  // of the overlay window and the off-screen picture
    int m_nFrameHeight = 0;
    CRect m_rcOverlay;  // the centred place of the window; dragging does not change it
    CPoint m_ptDragAnchor;

    // --- The viewer's copy of the settings: the panel writes them, every frame reads them ---
    int m_nDisplayMode = 0;
    int m_nDepthThreshold = 0;
    int m_nImageThreshold = 0;
    int m_nEdgeThreshold = 0;
    int m_nAlpha = 0;
    COLORREF m_crColorKey = 0;
    BOOL m_bLabeling = FALSE;
    BOOL m_bSkeleton = FALSE;
    BOOL m_bRockPaperScissors = FALSE;
    BOOL m_bReveal = FALSE;

    // --- The pictures ---
    HDC m_hMemDC = nullptr;    // the off-screen picture's device context
    FrameBuffer m_pPrevFrame;  // previous picture of the difference effect
    FrameBuffer m_pFrame;      // the composed picture
    HBITMAP m_hHandBitmaps[HAND_BITMAP_COUNT] = {};
    BITMAP m_bmHand;               // description of m_hHandBitmaps[0]
    HBITMAP* m_phFaces = nullptr;  // m_nFaceCount face pictures on the C heap
    int m_nFaceCount = 0;
    // The off-screen picture's bitmap, selected into m_hMemDC for as long as the guard lives;
    // the teardown ends the selection before it releases the picture.
    HBITMAP m_hMemBitmap = nullptr;
    std::unique_ptr<platform::SelectionGuard> m_pMemBitmapSelection;

    // --- The frame count and the frame-rate meter ---
    int m_nFrameCount = 0;  // frames handled since capture start, cycling 1 to 30000
    int m_nFpsStart = 0;    // clock at the first frame of the measuring window, milliseconds
    int m_nFpsElapsed = 0;  // milliseconds from m_nFpsStart to the latest frame
    int m_nFpsFrames = 0;   // position of the latest frame in the measuring window
    int m_nFps = 0;

    // --- Capture ---
    CaptureThreadParam m_threadParam;
    CWinThread* m_pThread = nullptr;
    // What every frame reads of the sensor: the program's OpenNI sensor unless a test gives
    // another.
    SensorSource* m_pSensor = nullptr;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void ReleaseHandBitmaps();
};
