#pragma once
// Driving the control panel from tests: running it modally with a test body inside its loop,
// reading its controls, answering its message boxes, and folders holding a SamplesConfig.xml.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/saltiro_dlg.h"
#include "platform/framework.h"
#include "platform/testing/test_hooks.h"
#include "sensor/testing/sensor_config_folder_scope.h"
#include "tests/support/test_environment.h"

namespace saltiro_test {

// Answers every box with its first button and keeps what was asked.
struct MessageBoxLog {
    std::vector<platform::MessageBoxRequest> boxes;
    void Clear() { boxes.clear(); }
};
MessageBoxLog& MessageBoxes();

class MessageBoxEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Runs the panel modally; `body` runs inside its loop, then the panel is closed with its Close
// button (if the body left it open). Returns DoModal's result.
INT_PTR RunPanel(CSaltiroDlg& dlg, const std::function<void()>& body);

HWND ControlOf(const CSaltiroDlg& dlg, int nID);
CString TextOf(const CSaltiroDlg& dlg, int nID);
void Click(const CSaltiroDlg& dlg, int nID);

// An OpenNI configuration with the given production nodes (XML inside <ProductionNodes>).
std::string OpenNiConfig(const std::string& nodes);

}  // namespace saltiro_test
