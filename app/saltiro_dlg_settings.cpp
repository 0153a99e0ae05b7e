// The control panel's setting handlers. Each computes one setting and stores it in the panel
// and, while a viewer runs, in the viewer's field of the same name; the viewer's next frame
// uses it.

#include "app/display_mode_choice.h"
#include "app/saltiro_dlg.h"
#include "app/threshold_text.h"
#include "res/resource.h"
#include "viewer/kinect_obj.h"
#include "viewer/layered_attributes.h"

namespace {

BOOL IsTicked(const CWnd& dialog, int nIDButton) {
    return dialog.IsDlgButtonChecked(nIDButton) == BST_CHECKED ? TRUE : FALSE;
}

}  // namespace

void CSaltiroDlg::SetDisplayModeFromBoxes() {
    m_nDisplayMode = DisplayModeFromBoxes(IsTicked(*this, IDC_IMAGE), IsTicked(*this, IDC_DEPTH));
    if (m_pViewer != nullptr) {
        m_pViewer->m_nDisplayMode = m_nDisplayMode;
    }
}

void CSaltiroDlg::OnBnClickedImage() {
    SetDisplayModeFromBoxes();
}

void CSaltiroDlg::OnBnClickedDepth() {
    SetDisplayModeFromBoxes();
}

void CSaltiroDlg::OnCbnSelchangeEffect() {
    const int nSelection = static_cast<CComboBox*>(GetDlgItem(IDC_EFFECT))->GetCurSel();
    m_nDisplayMode = DisplayModeFromEffectSelection(nSelection, IsTicked(*this, IDC_IMAGE),
                                                    IsTicked(*this, IDC_DEPTH));
    if (m_pViewer != nullptr) {
        m_pViewer->m_nDisplayMode = m_nDisplayMode;
    }
}

void CSaltiroDlg::OnEnChangeImageValue() {
    CString strText;
    GetDlgItemTextW(IDC_IMAGE_VALUE, strText);
    m_nImageThreshold = ParseThresholdText(strText);
    if (m_pViewer != nullptr) {
        m_pViewer->m_nImageThreshold = m_nImageThreshold;
    }
}

void CSaltiroDlg::OnEnChangeDepthValue() {
    CString strText;
    GetDlgItemTextW(IDC_DEPTH_VALUE, strText);
    m_nDepthThreshold = ParseThresholdText(strText);
    if (m_pViewer != nullptr) {
        m_pViewer->m_nDepthThreshold = m_nDepthThreshold;
    }
}

// Runs at every repaint of the trackbar, so the window's attributes change only when the
// position really differs from the alpha in force.
void CSaltiroDlg::OnNMCustomdrawTransparency(NMHDR*, LRESULT* pResult) {
    *pResult = CDRF_DODEFAULT;
    const int nPos = static_cast<CSliderCtrl*>(GetDlgItem(IDC_TRANSPARENCY))->GetPos();
    if (nPos == m_nAlpha) {
        return;
    }
    m_nAlpha = nPos;
    if (m_pViewer != nullptr) {
        m_pViewer->m_nAlpha = nPos;
        ApplyLayeredAttributes(m_pViewer->GetSafeHwnd(), m_pViewer->m_crColorKey, nPos);
    }
}

void CSaltiroDlg::OnBnClickedLabeling() {
    m_bLabeling = IsTicked(*this, IDC_LABELING);
    if (m_pViewer != nullptr) {
        m_pViewer->m_bLabeling = m_bLabeling;
    }
}

void CSaltiroDlg::OnBnClickedSkeleton() {
    m_bSkeleton = IsTicked(*this, IDC_SKELETON);
    if (m_pViewer != nullptr) {
        m_pViewer->m_bSkeleton = m_bSkeleton;
    }
}

void CSaltiroDlg::OnBnClickedRockPaperScissors() {
    m_bRockPaperScissors = IsTicked(*this, IDC_ROCK_PAPER_SCISSORS);
    if (m_pViewer != nullptr) {
        m_pViewer->m_bRockPaperScissors = m_bRockPaperScissors;
    }
}

void CSaltiroDlg::OnBnClickedReveal() {
    m_bReveal = IsTicked(*this, IDC_REVEAL);
    if (m_pViewer != nullptr) {
        m_pViewer->m_bReveal = m_bReveal;
    }
}
