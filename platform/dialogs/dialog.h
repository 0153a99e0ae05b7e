#pragma once
// CDialog: a modal dialog built from one of the dialog templates the program registered
// (dialog_template.h), in the user-interface language. Positions and sizes of the template are
// dialog units, converted with the dialog font's base units (dialog_units.h).
//
// Keys as the platform gives them: Enter presses the push button that has the focus, else the
// default button (WM_COMMAND with its id, IDOK when there is none); Escape sends IDCANCEL;
// closing the window (title bar, Alt+F4, the system menu's Close) sends WM_SYSCOMMAND SC_CLOSE,
// whose default processing sends WM_CLOSE, which a dialog turns into IDCANCEL. Alt+Space or a
// right click opens the system menu. Tab moves through the WS_TABSTOP controls in template
// order.

#include "platform/windows/wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog, calls OnInitDialog, shows it and runs a modal loop until EndDialog;
    // then calls the virtual DestroyWindow and returns the code given to EndDialog. The parent
    // window (pParentWnd, else the application's main window unless that is this dialog) takes
    // no input while the dialog runs. -1 when the template does not exist or no application runs.
    virtual INT_PTR DoModal();

    // Ends the modal loop with `nResult` once the current message is handled; the dialog is
    // hidden at once.
    void EndDialog(int nResult);

    // Called once the controls exist, before the dialog is shown. TRUE puts the focus on the
    // first WS_TABSTOP control; FALSE leaves the focus where the handler put it.
    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();      // EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    friend struct platform::WindowAccess;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    bool m_bEnded = false;
    int m_nResult = 0;
    void* m_pLoop = nullptr;  // the running modal loop, owned by DoModal
};
