// The system menu: the window's own Close, the appended items, and the commands they send.

#include <gtest/gtest.h>

#include "panel_dialog.h"

namespace {

// Runs a RecordingDialog modally and examines its system menu from a script inside the modal loop.
// AppendAbout, set as onInit, adds its items before the script runs; a chosen item arrives in the
// dialog as a system command, which is recorded and then passed to the base class. RunModal
// cancels a dialog the script leaves open.
constexpr UINT kAboutCommand = ID_SYSCMD_ABOUT;

// FALSE asks for the window's menu in order to change it, whereas TRUE restores the original one.
void AppendAbout(RecordingDialog& dialog) {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->AppendMenuW(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenuW(MF_STRING, kAboutCommand, u"&About Saltiro..."));
}

TEST(SystemMenuTest, AppendedItemsFollowTheWindowsOwnClose) {
    RecordingDialog dialog;
    dialog.onInit = AppendAbout;
    RunModal(dialog, [](HWND hwnd) {
        const std::vector<platform::MenuItem> items = platform::SystemMenuItems(hwnd);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].id, SC_CLOSE);
        EXPECT_EQ(items[0].text, u"&Close");
        EXPECT_TRUE(items[1].separator);
        EXPECT_EQ(items[2].id, kAboutCommand);
        EXPECT_EQ(items[2].text, u"&About Saltiro...");
    });
}

TEST(SystemMenuTest, ChosenItemSendsItsCommandAndTheDialogKeepsRunning) {
    RecordingDialog dialog;
    dialog.onInit = AppendAbout;
    const INT_PTR result = RunModal(dialog, [&dialog](HWND hwnd) {
        ASSERT_TRUE(platform::ChooseSystemMenuItem(hwnd, kAboutCommand));
        ASSERT_TRUE(platform::PumpMessagesUntil([&] { return !dialog.sysCommands.empty(); }, 2000));
        EXPECT_EQ(dialog.sysCommands, std::vector<UINT>{kAboutCommand});
        EXPECT_EQ(platform::ActiveModalDialog(), hwnd);
        // IDOK shows that the script got this far: a failed ASSERT leaves the script early, and
        // RunModal then ends the dialog with IDCANCEL.
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(SystemMenuTest, CloseItemEndsTheDialogAsCancel) {
    RecordingDialog dialog;
    const INT_PTR result = RunModal(dialog, [&dialog](HWND hwnd) {
        ASSERT_TRUE(platform::ChooseSystemMenuItem(hwnd, SC_CLOSE));
        // EndDialog hides the dialog, so this wait shows that the Close item ended it and not
        // RunModal's own cancel, which gives the same result.
        EXPECT_TRUE(platform::PumpMessagesUntil([&] { return !IsWindowVisible(hwnd); }, 2000));
        EXPECT_EQ(dialog.sysCommands, std::vector<UINT>{SC_CLOSE});
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(SystemMenuTest, AltSpaceOpensIt) {
    RecordingDialog dialog;
    RunModal(dialog, [](HWND hwnd) {
        EXPECT_FALSE(platform::IsSystemMenuOpen(hwnd));
        // Also while a push button has the focus, which would otherwise take the space.
        platform::PressKey(GetDlgItem(hwnd, IDOK), platform::VK_SPACE, platform::kKeyAlt);
        EXPECT_TRUE(platform::IsSystemMenuOpen(hwnd));
    });
    // The space opened the menu and did not also press the focused button.
    EXPECT_TRUE(dialog.Count(IDOK, BN_CLICKED) == 0);
}

TEST(SystemMenuTest, RevertDropsTheAppendedItems) {
    RecordingDialog dialog;
    dialog.onInit = AppendAbout;
    RunModal(dialog, [&dialog](HWND hwnd) {
        // Reverting returns no menu to work on. Of the three items only the window's own Close is
        // left.
        EXPECT_EQ(dialog.GetSystemMenu(TRUE), nullptr);
        EXPECT_EQ(platform::SystemMenuItems(hwnd).size(), 1u);
        EXPECT_FALSE(AppendMenuW(nullptr, MF_STRING, 1, u"x"));
    });
}

}  // namespace
