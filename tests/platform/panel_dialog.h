#pragma once
// A dialog on the control panel's template that records what reaches it, and a way to run it
// modally while a test script drives it from inside the modal loop.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/framework.h"
#include "platform/testing/test_hooks.h"
#include "res/resource.h"

class RecordingDialog : public CDialog {
public:
    RecordingDialog() : CDialog(IDD_CONTROL_PANEL) {}

    std::vector<std::pair<int, UINT>> commands;  // (control id, notification code)
    std::vector<UINT> sysCommands;
    int customDraws = 0;
    LRESULT customDrawAnswer = CDRF_DODEFAULT;
    int initCalls = 0;
    int destroyCalls = 0;
    std::function<void(RecordingDialog&)> onInit;

    int Count(int id, UINT code) const {
        int n = 0;
        for (const auto& [cid, ccode] : commands) {
            n += (cid == id && ccode == code) ? 1 : 0;
        }
        return n;
    }

    BOOL DestroyWindow() override {
        ++destroyCalls;
        return CDialog::DestroyWindow();
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++initCalls;
        if (onInit) {
            onInit(*this);
        }
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    void OnSysCommand(UINT nID, LPARAM lParam) {
        sysCommands.push_back(nID);
        CDialog::OnSysCommand(nID, lParam);
    }
    void OnCustomDraw(NMHDR* header, LRESULT* result) {
        ++customDraws;
        EXPECT_EQ(header->code, NM_CUSTOMDRAW);
        EXPECT_EQ(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwDrawStage, CDDS_PREPAINT);
        *result = customDrawAnswer;
    }

    DECLARE_MESSAGE_MAP()
};

// Runs the dialog modally; `script` runs inside the modal loop, then the dialog is cancelled if
// the script did not end it. Returns DoModal's result.
INT_PTR RunModal(RecordingDialog& dialog, std::function<void(HWND)> script);
