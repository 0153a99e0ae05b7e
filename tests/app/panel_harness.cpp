#include "tests/app/panel_harness.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/runtime/text.h"

namespace saltiro_test {

MessageBoxLog& MessageBoxes() {
    static MessageBoxLog log;
    return log;
}

void MessageBoxEnvironment::SetUp() {
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        MessageBoxes().boxes.push_back(request);
        return (request.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
}

void MessageBoxEnvironment::TearDown() {
    platform::SetMessageBoxHandler({});
}

INT_PTR RunPanel(CSaltiroDlg& dlg, const std::function<void()>& body) {
    // Queued before DoModal, which returns only once the panel has closed. The captured references
    // stay good because this frame waits there.
    platform::RunOnUiThread([&dlg, &body] {
        body();
        if (dlg.GetSafeHwnd() != nullptr && ::IsWindowVisible(dlg.GetSafeHwnd())) {
            platform::ClickControl(ControlOf(dlg, IDCANCEL));
        }
    });
    return dlg.DoModal();
}

HWND ControlOf(const CSaltiroDlg& dlg, int nID) {
    return ::GetDlgItem(dlg.GetSafeHwnd(), nID);
}

CString TextOf(const CSaltiroDlg& dlg, int nID) {
    CString text;
    dlg.GetDlgItemTextW(nID, text);
    return text;
}

void Click(const CSaltiroDlg& dlg, int nID) {
    platform::ClickControl(ControlOf(dlg, nID));
}

std::string OpenNiConfig(const std::string& nodes) {
    return "<OpenNI>\n"
           "  <Log writeToConsole=\"false\" writeToFile=\"false\"><LogLevel value=\"3\"/></Log>\n"
           "  <ProductionNodes>\n" +
           nodes +
           "  </ProductionNodes>\n"
           "</OpenNI>\n";
}

}  // namespace saltiro_test
