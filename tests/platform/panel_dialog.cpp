#include "panel_dialog.h"

#include <QWidget>
#include <QWindow>

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
ON_WM_SYSCOMMAND()
ON_NOTIFY(NM_CUSTOMDRAW, IDC_TRANSPARENCY, &RecordingDialog::OnCustomDraw)
END_MESSAGE_MAP()

INT_PTR RunModal(RecordingDialog& dialog, std::function<void(HWND)> script) {
    platform::RunOnUiThread([&dialog, script = std::move(script)] {
        const HWND hwnd = dialog.GetSafeHwnd();
        // Shown and exposed first, so the dialog paints as it would on a screen.
        QWidget* widget = platform::WidgetOf(hwnd);
        EXPECT_TRUE(platform::PumpMessagesUntil(
            [widget] {
                return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
            },
            2000));
        script(hwnd);
        // EndDialog hides the dialog at once; a dialog still shown was not ended.
        if (IsWindowVisible(hwnd)) {
            dialog.EndDialog(IDCANCEL);
        }
    });
    return dialog.DoModal();
}
