#include "viewer/kinect_obj.h"

#include "common/display_mode.h"
#include "games/face_pictures.h"
#include "res/resource.h"
#include "sensor/capture_thread.h"
#include "sensor/openni_sensor_source.h"
#include "sensor/sensor_setup.h"
#include "sensor/sensor_state.h"
#include "viewer/capture_control.h"
#include "viewer/layered_attributes.h"
#include "viewer/overlay_geometry.h"

namespace {

constexpr char16_t kOverlayClassName[] = u"Saltiro";
constexpr int kInitialEdgeThreshold = 180;
// The position here is the index in m_hHandBitmaps: right-hand pictures at 0 to 2, left-hand ones
// at 3 to 5, so a left sign is its right one plus 3.
constexpr int kHandBitmapIds[HAND_BITMAP_COUNT] = {IDB_SCISSORS_RIGHT, IDB_PAPER_RIGHT,
                                                   IDB_ROCK_RIGHT,     IDB_SCISSORS_LEFT,
                                                   IDB_PAPER_LEFT,     IDB_ROCK_LEFT};

void RegisterOverlayClass() {
    WNDCLASSW wndClass;
    // The class outlives the viewer that registered it, so a later viewer finds it here and
    // registers nothing.
    if (GetClassInfoW(AfxGetInstanceHandle(), kOverlayClassName, &wndClass)) {
        return;
    }
    // The zeroed fields leave the class without a background brush, so DefWindowProcW paints no
    // background of its own.
    wndClass = WNDCLASSW{};
    wndClass.style = 0;
    wndClass.lpfnWndProc = ::DefWindowProcW;
    wndClass.hInstance = AfxGetInstanceHandle();
    wndClass.lpszClassName = kOverlayClassName;
    if (!AfxRegisterClass(&wndClass)) {
        AfxThrowResourceException();
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CKinectObj, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_CREATE()
ON_MESSAGE(WM_FRAMEREADY, &CKinectObj::OnFrameReady)
END_MESSAGE_MAP()

CKinectObj::CKinectObj(CWnd* pDialog) {
    m_pDialog = pDialog;
    m_pSensor = &TheOpenNiSensor();
    g_bPoseRequired = FALSE;
    m_nDepthThreshold = 20;
    m_nImageThreshold = 200;
    m_phFaces = nullptr;
    m_nFaceCount = 0;
    m_nFpsFrames = 0;
    m_nFps = 0;
    g_bCapturing = false;
    g_nSkeletonState = SKELETON_STATE_NONE;
    m_nDisplayMode = DISPLAY_IMAGE;
    RegisterOverlayClass();
    m_hMemDC = nullptr;
}

// A viewer whose set-up failed never made its window or pictures; one that ran is torn down
// by DestroyWindow first. The frame buffers go with their owners in either case.
CKinectObj::~CKinectObj() = default;

int CKinectObj::CreateOverlayWindow(int nWidth, int nHeight) {
    HDC hScreenDC = ::GetDC(nullptr);
    m_nScreenWidth = GetDeviceCaps(hScreenDC, HORZRES);
    m_nScreenHeight = GetDeviceCaps(hScreenDC, VERTRES);
    ::ReleaseDC(nullptr, hScreenDC);

    m_nFrameWidth = nWidth;
    m_nFrameHeight = nHeight;
    m_nEdgeThreshold = kInitialEdgeThreshold;

    HMODULE hUser32 = GetModuleHandleW(u"USER32.DLL");
    if (hUser32 == nullptr) {
        AfxMessageBox(u"Failed to load USER32.DLL", MB_OK);
        return -1;
    }
    g_pfnSetLayeredWindowAttributes = reinterpret_cast<PFN_SET_LAYERED_WINDOW_ATTRIBUTES>(
        GetProcAddress(hUser32, "SetLayeredWindowAttributes"));

    const RECT rcCentred = CentredOverlayRect(m_nScreenWidth, m_nScreenHeight, nWidth, nHeight);
    m_rcOverlay = CRect(rcCentred.left, rcCentred.top, rcCentred.right, rcCentred.bottom);
    m_crColorKey = RGB(0, 0, 0);

    // The pictures are loaded before the window is made: a window shown and hidden at once and
    // shown again much later (the face files take a while) can stay unmapped under some window
    // managers, so the window's show, hide and capture's show follow each other closely.
    const FacePictures faces = LoadFacePictures();
    m_phFaces = faces.m_phFaces;
    m_nFaceCount = faces.m_nFaceCount;

    for (int i = 0; i < HAND_BITMAP_COUNT; ++i) {
        m_hHandBitmaps[i] =
            LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kHandBitmapIds[i]));
    }
    GetObjectW(m_hHandBitmaps[0], sizeof(m_bmHand), &m_bmHand);

    HWND hOwner = m_pDialog != nullptr ? m_pDialog->GetSafeHwnd() : nullptr;
    CreateEx(0, kOverlayClassName, u"", WS_POPUP, 0, 0, nWidth, nHeight, hOwner, nullptr, nullptr);
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    ApplyLayeredAttributes(m_hWnd, m_crColorKey, 0);
    SetWindowPos(&wndTop, m_rcOverlay.left, m_rcOverlay.top, m_rcOverlay.Width(),
                 m_rcOverlay.Height(), SWP_SHOWWINDOW);
    ShowWindow(SW_HIDE);

    if (m_hMemDC == nullptr) {
        HDC hWindowDC = ::GetDC(m_hWnd);
        m_hMemBitmap = CreateCompatibleBitmap(hWindowDC, nWidth, nHeight);
        m_hMemDC = CreateCompatibleDC(hWindowDC);
        m_pMemBitmapSelection = std::make_unique<platform::SelectionGuard>(m_hMemDC, m_hMemBitmap);
        PatBlt(m_hMemDC, 0, 0, nWidth, nHeight, BLACKNESS);
        ::ReleaseDC(m_hWnd, hWindowDC);
    }
    return 1;
}

BOOL CKinectObj::DestroyWindow() {
    // The pictures themselves go with their array.
    FacePictures faces{m_phFaces, m_nFaceCount};
    ReleaseFacePictures(faces);
    m_phFaces = faces.m_phFaces;
    m_nFaceCount = faces.m_nFaceCount;
    if (m_hMemDC != nullptr) {
        // The off-screen picture is released with its device context, once it is no longer
        // selected into it.
        m_pMemBitmapSelection.reset();
        DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
    }
    if (m_hMemBitmap != nullptr) {
        DeleteObject(m_hMemBitmap);
        m_hMemBitmap = nullptr;
    }
    // No wait may run in a context that is being shut down, nor read this viewer's parameter
    // block after it is gone: the capture thread has ended before anything below.
    EndCapture(this);
    m_pFrame.reset();
    m_pPrevFrame.reset();
    ShutdownSensorContext();
    ReleaseHandBitmaps();
    return CWnd::DestroyWindow();
}

void CKinectObj::ReleaseHandBitmaps() {
    for (HBITMAP& hBitmap : m_hHandBitmaps) {
        if (hBitmap != nullptr) {
            DeleteObject(hBitmap);
            hBitmap = nullptr;
        }
    }
}

void CKinectObj::OnLButtonDown(UINT nFlags, CPoint point) {
    RECT rcWindow;
    GetWindowRect(&rcWindow);
    // The drag works in screen coordinates, because client ones shift as the window itself moves.
    POINT ptScreen = point;
    ClientToScreen(&ptScreen);
    const POINT ptAnchor = DragAnchorForPress(rcWindow, ptScreen);
    m_ptDragAnchor = CPoint(ptAnchor.x, ptAnchor.y);
    CWnd::OnLButtonDown(nFlags, point);
}

void CKinectObj::OnMouseMove(UINT nFlags, CPoint point) {
    RECT rcWindow;
    GetWindowRect(&rcWindow);
    POINT ptScreen = point;
    ClientToScreen(&ptScreen);
    const DragStep step = DragStepForMove(nFlags, rcWindow, ptScreen, m_ptDragAnchor);
    // Stored even when the window stays put, since a move without the left button also changes the
    // anchor.
    m_ptDragAnchor = CPoint(step.ptAnchor.x, step.ptAnchor.y);
    if (step.bMove) {
        MoveWindow(step.ptTopLeft.x, step.ptTopLeft.y, rcWindow.right - rcWindow.left,
                   rcWindow.bottom - rcWindow.top, TRUE);
    }
    CWnd::OnMouseMove(nFlags, point);
}
