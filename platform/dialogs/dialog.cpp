/*
 * Runs modal dialogs on top of Qt. DoModal finds the template, has BuildDialog create the window,
 * calls OnInitDialog and then runs a nested event loop, which EndDialog or the destruction of the
 * widget stops. m_bEnded, m_nResult and m_pLoop link the two methods, since EndDialog can come
 * before the loop exists. WM_CLOSE is turned into an IDCANCEL command, so closing the window takes
 * the same path as cancelling.
 */
#include "platform/dialogs/dialog.h"

#include <QApplication>
#include <QEventLoop>

#include "platform/dialogs/dialog_builder.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialog_widget.h"
#include "platform/dialogs/modal_stack.h"
#include "platform/runtime/string_resources.h"
#include "platform/runtime/win_app.h"
#include "platform/windows/window_records.h"

namespace platform {

// One list for the whole program, the innermost dialog last. DoModal adds its window before
// OnInitDialog and removes it after its loop.
std::vector<HWND>& ModalDialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}

}  // namespace platform

namespace {

// Gives the focus to the first control that takes it from the Tab key.
void FocusFirstTabStop(HWND dialog) {
    platform::WindowRecord* record = platform::FindWindowRecord(dialog);
    if (record == nullptr) {
        return;
    }
    for (HWND child : record->children) {
        platform::WindowRecord* control = platform::FindWindowRecord(child);
        // The dialog is not shown yet, so isVisible would be false for all its controls; isHidden
        // tells which ones are hidden themselves.
        if (control != nullptr && (control->style & WS_TABSTOP) && control->widget &&
            control->widget->isEnabled() && !control->widget->isHidden()) {
            control->widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    const platform::DialogTemplate* tmpl = platform::FindDialogTemplate(
        static_cast<int>(m_nIDTemplate), platform::CurrentUiLanguage());
    // A set m_hWnd means that this object already has a window, so a second DoModal on it is
    // refused.
    if (tmpl == nullptr || QApplication::instance() == nullptr || m_hWnd != nullptr) {
        return -1;
    }
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (owner == nullptr) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this) {
            owner = app->m_pMainWnd->GetSafeHwnd();
        }
    }
    const HWND hwnd = platform::BuildDialog(*tmpl, *this, owner);
    // Handlers may destroy the widget; the QPointer then turns null, which the tests below rely
    // on.
    QPointer<QWidget> dialog = platform::FindWindowRecord(hwnd)->widget;
    if (owner != nullptr) {
        // Like the platform's modal loop, the owner takes no input meanwhile; other windows do.
        dialog->setWindowModality(Qt::WindowModal);
    }
    // Reset before OnInitDialog, which may already call EndDialog; the loop is then never started
    // and that result is returned. A dialog destroyed without EndDialog returns 0.
    m_bEnded = false;
    m_nResult = 0;
    platform::ModalDialogs().push_back(hwnd);

    const BOOL focusFirst = OnInitDialog();
    if (focusFirst) {
        FocusFirstTabStop(hwnd);
    }
    if (!m_bEnded && dialog) {
        QEventLoop loop;
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        m_pLoop = &loop;
        dialog->show();
        dialog->activateWindow();
        // Showing the dialog may run handlers that end it, and an exit sent to a loop that is not
        // yet running would be lost.
        if (!m_bEnded) {
            loop.exec(QEventLoop::DialogExec);
        }
        m_pLoop = nullptr;
    }
    auto& modal = platform::ModalDialogs();
    std::erase(modal, hwnd);
    if (dialog) {
        dialog->hide();
    }
    if (m_hWnd == hwnd) {
        DestroyWindow();
    }
    return m_nResult;
}

void CDialog::EndDialog(int nResult) {
    m_nResult = nResult;
    m_bEnded = true;
    if (platform::WindowRecord* record = platform::FindWindowRecord(m_hWnd);
        record != nullptr && record->widget) {
        record->widget->hide();
    }
    if (m_pLoop != nullptr) {
        static_cast<QEventLoop*>(m_pLoop)->exit(0);
    }
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        return ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                              reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
