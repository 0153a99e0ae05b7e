#include "app/saltiro_dlg.h"

#include <vector>

#include "app/about_dlg.h"
#include "app/panel_placement.h"
#include "common/display_mode.h"
#include "games/player.h"
#include "platform/runtime/text.h"
#include "res/resource.h"
#include "sensor/sensor_setup.h"
#include "sensor/sensor_state.h"
#include "sensor/setup_cause.h"
#include "viewer/capture_control.h"
#include "viewer/kinect_obj.h"
#include "viewer/layered_attributes.h"

namespace {

constexpr UINT kSysCommandMask = 0xFFF0;
constexpr DWORD kStopPauseMs = 200;
constexpr int kSpinLower = 0;
constexpr int kSpinUpper = 255;
constexpr int kAlphaOpaque = 255;

// The last set-up's cause in the user interface's language; English where the string table
// has no text for it.
CString SetupCauseText() {
    const SetupCause& cause = LastSensorSetupCauseFields();
    if (cause.kind == SetupCauseKind::None) {
        return CString();
    }
    const CString strTemplate = LoadString(IDS_SETUP_CAUSE_FIRST + static_cast<int>(cause.kind));
    if (strTemplate.empty()) {
        return platform::WideFromUtf8(LastSensorSetupCause());
    }
    std::vector<CString> fields;
    for (const std::string& field : cause.fields) {
        fields.push_back(platform::WideFromUtf8(field));
    }
    return FillCauseTemplate(strTemplate, fields);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSaltiroDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_COMMAND(ID_HELP, &CSaltiroDlg::OnHelp)
ON_BN_CLICKED(IDOK, &CSaltiroDlg::OnBnClickedStart)
ON_BN_CLICKED(IDC_IMAGE, &CSaltiroDlg::OnBnClickedImage)
ON_BN_CLICKED(IDC_DEPTH, &CSaltiroDlg::OnBnClickedDepth)
ON_EN_CHANGE(IDC_IMAGE_VALUE, &CSaltiroDlg::OnEnChangeImageValue)
ON_EN_CHANGE(IDC_DEPTH_VALUE, &CSaltiroDlg::OnEnChangeDepthValue)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_TRANSPARENCY, &CSaltiroDlg::OnNMCustomdrawTransparency)
ON_CBN_SELCHANGE(IDC_EFFECT, &CSaltiroDlg::OnCbnSelchangeEffect)
ON_BN_CLICKED(IDC_LABELING, &CSaltiroDlg::OnBnClickedLabeling)
ON_BN_CLICKED(IDC_SKELETON, &CSaltiroDlg::OnBnClickedSkeleton)
ON_BN_CLICKED(IDC_ROCK_PAPER_SCISSORS, &CSaltiroDlg::OnBnClickedRockPaperScissors)
ON_BN_CLICKED(IDC_REVEAL, &CSaltiroDlg::OnBnClickedReveal)
END_MESSAGE_MAP()

CSaltiroDlg::CSaltiroDlg(CWnd* pParent) : CDialog(IDD_CONTROL_PANEL, pParent) {
    CWinApp* pApp = AfxGetApp();
    m_hIcon = pApp != nullptr ? pApp->LoadIcon(IDR_MAINFRAME) : nullptr;
    m_pViewer = nullptr;
    m_nAlpha = kAlphaOpaque;
    // The mode the boxes show at start (Image ticked, Depth not, no effect): the first picture
    // agrees with the panel.
    m_nDisplayMode = DISPLAY_IMAGE;
}

CSaltiroDlg::~CSaltiroDlg() = default;

BOOL CSaltiroDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE); pSysMenu != nullptr) {
        const CString strAboutItem = LoadString(IDS_ABOUT_ITEM);
        if (!strAboutItem.empty()) {
            pSysMenu->AppendMenuW(MF_SEPARATOR);
            pSysMenu->AppendMenuW(MF_STRING, ID_SYSCMD_ABOUT, strAboutItem.c_str());
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The edits' change notifications store the two thresholds.
    GetDlgItem(IDC_IMAGE_VALUE)->SetWindowTextW(platform::DecimalText(0).c_str());
    GetDlgItem(IDC_DEPTH_VALUE)->SetWindowTextW(platform::DecimalText(200).c_str());
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DEPTH_SPIN))->SetRange(kSpinLower, kSpinUpper);
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_IMAGE_SPIN))->SetRange(kSpinLower, kSpinUpper);

    CheckDlgButton(IDC_DEPTH, BST_UNCHECKED);
    CheckDlgButton(IDC_IMAGE, BST_CHECKED);

    m_bLabeling = TRUE;
    CheckDlgButton(IDC_LABELING, BST_CHECKED);
    CheckDlgButton(IDC_SKELETON, BST_CHECKED);
    m_bSkeleton = TRUE;
    m_bRockPaperScissors = FALSE;
    CheckDlgButton(IDC_ROCK_PAPER_SCISSORS, BST_UNCHECKED);
    m_bReveal = TRUE;
    CheckDlgButton(IDC_REVEAL, BST_CHECKED);

    m_nAlpha = kAlphaOpaque;
    auto* pTransparency = static_cast<CSliderCtrl*>(GetDlgItem(IDC_TRANSPARENCY));
    pTransparency->SetRange(0, kAlphaOpaque, FALSE);
    pTransparency->SetPos(m_nAlpha);

    auto* pEffect = static_cast<CComboBox*>(GetDlgItem(IDC_EFFECT));
    pEffect->AddString(LoadString(IDS_EFFECT_NONE).c_str());
    pEffect->AddString(LoadString(IDS_EFFECT_DIFF).c_str());
    pEffect->AddString(LoadString(IDS_EFFECT_LAPLACIAN).c_str());
    pEffect->SetCurSel(0);
    PlaceClearOfPicture();
    return TRUE;
}

void CSaltiroDlg::PlaceClearOfPicture() {
    HDC hScreenDC = ::GetDC(nullptr);
    const int nScreenWidth = GetDeviceCaps(hScreenDC, HORZRES);
    const int nScreenHeight = GetDeviceCaps(hScreenDC, VERTRES);
    ::ReleaseDC(nullptr, hScreenDC);
    CRect rect;
    GetWindowRect(&rect);
    if (nScreenWidth <= 0 || nScreenHeight <= 0 || rect.Width() <= 0) {
        return;
    }
    const POINT pt =
        PanelPositionClearOfPicture(nScreenWidth, nScreenHeight, rect.Width(), rect.Height(),
                                    kExpectedPictureWidth, kExpectedPictureHeight);
    SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CSaltiroDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & kSysCommandMask) == ID_SYSCMD_ABOUT) {
        ShowAboutBox(this);
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CSaltiroDlg::OnHelp() {
    // F1: the About box, the same way the system menu's About item opens it.
    OnSysCommand(ID_SYSCMD_ABOUT, 0);
}

void CSaltiroDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Created only for the minimized panel, since the base OnPaint above needs the update region
    // that a CPaintDC would already have validated.
    CPaintDC dc(this);
    SendMessageW(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, rounding an odd remainder up: a width of 35 and an icon of 32 give x = 2.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CSaltiroDlg::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}

// This handles IDOK, so the default button toggles the viewer instead of closing the dialog.
void CSaltiroDlg::OnBnClickedStart() {
    if (m_pViewer == nullptr) {
        StartViewer();
    } else {
        StopViewer();
        SetDlgItemTextW(IDOK, LoadString(IDS_START).c_str());
    }
}

void CSaltiroDlg::StartViewer() {
    CKinectObj* pViewer = nullptr;
    try {
        pViewer = new CKinectObj(this);
    } catch (const CResourceException&) {
        // No window class, no viewer: the same as any failed Start.
        pViewer = nullptr;
    }
    if (pViewer != nullptr) {
        pViewer->m_pFpsEdit = GetDlgItem(IDC_FPS);
    }
    const SensorClient client{[pViewer](int nWidth, int nHeight) {
                                  return pViewer->CreateOverlayWindow(nWidth, nHeight);
                              },
                              ResetPlayer};
    if (pViewer == nullptr || !SetupSensor(client)) {
        // The first line as it always was; the second says what is wrong and what to do.
        CString strText = LoadString(IDS_INIT_FAILED);
        if (const CString strCause = SetupCauseText(); !strCause.empty()) {
            strText += u"\n";
            strText += strCause;
        }
        AfxMessageBox(strText.c_str(), MB_OK);
        delete pViewer;
        return;
    }
    m_pViewer = pViewer;
    m_pViewer->m_nDisplayMode = m_nDisplayMode;
    m_pViewer->m_nDepthThreshold = m_nDepthThreshold;
    m_pViewer->m_nImageThreshold = m_nImageThreshold;
    m_pViewer->m_nAlpha = m_nAlpha;
    ApplyLayeredAttributes(m_pViewer->GetSafeHwnd(), m_pViewer->m_crColorKey, m_pViewer->m_nAlpha);
    m_pViewer->m_bLabeling = m_bLabeling;
    m_pViewer->m_bSkeleton = m_bSkeleton;
    m_pViewer->m_bRockPaperScissors = m_bRockPaperScissors;
    m_pViewer->m_bReveal = m_bReveal;
    StartCapture(m_pViewer);
    SetDlgItemTextW(IDOK, LoadString(IDS_STOP).c_str());
}

// Needs a running viewer; both callers check m_pViewer first.
void CSaltiroDlg::StopViewer() {
    m_pViewer->ShowWindow(SW_HIDE);
    g_bCapturing = false;
    Sleep(kStopPauseMs);
    // The pause alone does not make sure the capture thread has ended (a wait may take
    // longer): it is joined before the teardown shuts its context down.
    EndCapture(m_pViewer);
    m_pViewer->DestroyWindow();
    delete m_pViewer;
    // Keeps the setting handlers away from the deleted object and lets the next click start a new
    // viewer.
    m_pViewer = nullptr;
}

BOOL CSaltiroDlg::DestroyWindow() {
    // The viewer holds a pointer to the panel's FPS edit, so it has to go before the panel's
    // windows do.
    if (m_pViewer != nullptr) {
        StopViewer();
    }
    return CDialog::DestroyWindow();
}
