#pragma once
// Dialog data exchange: binding a dialog's controls to the dialog's member objects.

#include "platform/runtime/win_types.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: from the controls; FALSE: into them
    CWnd* m_pDlgWnd;
};

// Binds control `nIDC` of the dialog to `rControl` (CWnd::SubclassWindow) the first time; a
// control that is already bound stays as it is.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
