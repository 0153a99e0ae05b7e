/*
 * Binds the link control during the base class's data exchange, then gives it its address and
 * underline mode.
 */
#include "app/about_dlg.h"

#include "app/about_link_target.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_LINK, m_link);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_link.SetTarget(kAboutLinkTarget);
    // Set after the base call, since binding the control resets the mode to hover.
    m_link.SetUnderlineMode(CHyperLink::UNDERLINE_ALWAYS);
    return TRUE;
}

void ShowAboutBox(CWnd* pOwner) {
    CAboutDlg dlgAbout(pOwner);
    dlgAbout.DoModal();
}
