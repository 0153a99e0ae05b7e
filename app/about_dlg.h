#pragma once
// The About box (template IDD_ABOUTBOX): the application icon, the product and version line, a
// second line, a picture, OK, and a link to the project's home page. Shown modally; nothing is
// read back from it.

#include "app/hyper_link.h"
#include "platform/framework.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

    CHyperLink m_link;  // control IDC_ABOUT_LINK

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};

// Shows the About box over `pOwner` until the user closes it (what the panel's About item and
// its keys call).
void ShowAboutBox(CWnd* pOwner);
