// SIGTERM and SIGINT close the program's dialogs as their Cancel button would, also while a
// message box runs its own loop over them.

#include <gtest/gtest.h>

#include <csignal>

#include "panel_dialog.h"

namespace {

class TerminationSignalTest : public testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, TheDialogGetsItsCancelCommand) {
    RecordingDialog dialog;
    const INT_PTR result = RunModal(dialog, [&](HWND) {
        raise(GetParam());
        EXPECT_TRUE(platform::PumpMessagesUntil(
            [&] { return dialog.Count(IDCANCEL, BN_CLICKED) > 0; }, 2000));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 1);
    EXPECT_EQ(dialog.destroyCalls, 1);
}

TEST_P(TerminationSignalTest, AMessageBoxClosesFirst) {
    RecordingDialog dialog;
    int answer = 0;
    const INT_PTR result = RunModal(dialog, [&](HWND) {
        // The signal arrives while the box's own loop runs.
        platform::RunOnUiThread([] { raise(GetParam()); });
        answer = AfxMessageBox(u"still there?", MB_OK);
        EXPECT_TRUE(platform::PumpMessagesUntil(
            [&] { return dialog.Count(IDCANCEL, BN_CLICKED) > 0; }, 2000));
    });
    EXPECT_EQ(answer, IDOK);  // closed without a button
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

}  // namespace
