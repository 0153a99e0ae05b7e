/*
 * Runs the whole program inside InitInstance, as one modal control panel.
 */
#include "app/saltiro_app.h"

#include "app/saltiro_dlg.h"

BEGIN_MESSAGE_MAP(CSaltiroApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CSaltiroApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(kSaltiroRegistryKey);

    CSaltiroDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The panel is a local object, so the pointer must not outlive it.
    m_pMainWnd = nullptr;
    return FALSE;
}
