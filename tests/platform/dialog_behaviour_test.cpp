// How the dialog and its controls behave: which changes notify the dialog, the spin arrows,
// the trackbar's custom draw, the dialog keys, and how the modal loop ends.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "panel_dialog.h"

namespace {

// Drives a live dialog and checks what it reports back. A RecordingDialog is opened through
// RunModal, whose callback gets the window handle while the dialog is up and acts either as code,
// through the dialog's own calls, or as a user, through platform helpers that type, click and
// drag. The dialog keeps the commands, custom draws and calls it receives, and the tests compare
// these with the state of the controls. Since the record keeps growing, tests clear it or note a
// starting count before the step they measure.
CString TextOf(HWND hwnd) {
    CString text(GetWindowTextLengthW(hwnd) + 1, u'\0');
    // The size passed in counts the terminator but the returned length does not, so the resize
    // drops the spare unit.
    text.resize(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size())));
    return text;
}

TEST(DialogNotificationTest, EditTextFromCodeNotifiesEveryTime) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        dialog.SetDlgItemTextW(IDC_IMAGE_VALUE, u"0");
        dialog.SetDlgItemTextW(IDC_IMAGE_VALUE, u"0");  // the same text again still notifies
        dialog.GetDlgItem(IDC_DEPTH_VALUE)->SetWindowTextW(u"200");
        // Nothing is cleared before this point, so a count of exactly 2 also shows that opening
        // the dialog sent no EN_CHANGE for this edit.
        EXPECT_EQ(dialog.Count(IDC_IMAGE_VALUE, EN_CHANGE), 2);
        EXPECT_EQ(dialog.Count(IDC_DEPTH_VALUE, EN_CHANGE), 1);
        CString text;
        dialog.GetDlgItemTextW(IDC_DEPTH_VALUE, text);
        EXPECT_EQ(text, u"200");

        // Typing replaces the text that was there: 200 gives way to 12a instead of becoming
        // 20012a.
        platform::TypeText(GetDlgItem(hwnd, IDC_DEPTH_VALUE), u"12a");
        EXPECT_EQ(TextOf(GetDlgItem(hwnd, IDC_DEPTH_VALUE)), u"12a");
        // One notification came from SetWindowTextW above; the keys '1', '2' and 'a' add three.
        // This edit takes letters, so the last key counts as well.
        EXPECT_EQ(dialog.Count(IDC_DEPTH_VALUE, EN_CHANGE), 1 + 3);  // one per key
    });
}

// The edit is both read-only and limited to digits. Read-only blocks typing altogether, so it has
// to be lifted before the digit filter can be seen at work.
TEST(DialogNotificationTest, DigitsOnlyEditRefusesTypedLetters) {
    RecordingDialog dialog;
    RunModal(dialog, [](HWND hwnd) {
        HWND fps = GetDlgItem(hwnd, IDC_FPS);
        // Read-only: typing changes nothing, code does.
        platform::TypeText(fps, u"12");
        EXPECT_EQ(TextOf(fps), u"");
        SetWindowTextW(fps, u"15");
        EXPECT_EQ(TextOf(fps), u"15");
        // Read-only is switched off on the Qt widget itself. The assertion stops the callback
        // before a null pointer could be used.
        auto* edit = qobject_cast<QLineEdit*>(platform::WidgetOf(fps));
        ASSERT_NE(edit, nullptr);
        edit->setReadOnly(false);
        platform::TypeText(fps, u"3x4");
        // The 'x' is dropped and the two digits replace the 15 set from code.
        EXPECT_EQ(TextOf(fps), u"34");
    });
}

TEST(DialogNotificationTest, CheckBoxesNotifyOnUserClicksOnly) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        dialog.CheckDlgButton(IDC_LABELING, BST_CHECKED);
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LABELING), 1u);
        // GetDlgItem gives a general window pointer; the cast holds because the control with this
        // id is a check box.
        static_cast<CButton*>(dialog.GetDlgItem(IDC_SKELETON))->SetCheck(BST_CHECKED);
        EXPECT_EQ(static_cast<CButton*>(dialog.GetDlgItem(IDC_SKELETON))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(dialog.Count(IDC_LABELING, BN_CLICKED), 0);
        EXPECT_EQ(dialog.Count(IDC_SKELETON, BN_CLICKED), 0);

        platform::ClickControl(GetDlgItem(hwnd, IDC_LABELING));
        EXPECT_EQ(dialog.Count(IDC_LABELING, BN_CLICKED), 1);
        // The click toggles the state set from code: checked by CheckDlgButton, now clear again.
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LABELING), 0u);
    });
}

TEST(DialogNotificationTest, ListSelectionNotifiesOnUserChoiceOnly) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_EFFECT));
        EXPECT_EQ(list->GetCurSel(), CB_ERR);
        // AddString returns the index of the new item, so the three calls give 0, 1 and 2.
        EXPECT_EQ(list->AddString(u"None"), 0);
        EXPECT_EQ(list->GetCurSel(), CB_ERR);  // adding selects nothing
        EXPECT_EQ(list->AddString(u"Diff"), 1);
        EXPECT_EQ(list->AddString(u"Laplacian"), 2);
        EXPECT_EQ(list->SetCurSel(0), 0);
        // The last index is 2. An index past it fails and also clears the selection, so item 0 is
        // no longer current afterwards.
        EXPECT_EQ(list->SetCurSel(7), CB_ERR);
        EXPECT_EQ(list->GetCurSel(), CB_ERR);
        // Selects item 0 again so that the user's choice of item 2 below is a real change.
        list->SetCurSel(0);
        EXPECT_EQ(dialog.Count(IDC_EFFECT, CBN_SELCHANGE), 0);

        platform::ChooseComboItem(GetDlgItem(hwnd, IDC_EFFECT), 2);
        EXPECT_EQ(dialog.Count(IDC_EFFECT, CBN_SELCHANGE), 1);
        EXPECT_EQ(list->GetCurSel(), 2);
        CString text;
        // The return value is the length of the text, 9 characters for "Laplacian".
        EXPECT_EQ(list->GetLBText(2, text), 9);
        EXPECT_EQ(text, u"Laplacian");
    });
}

TEST(SpinControlTest, ArrowsStepTheBuddyTextWithinTheRange) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        auto* spin = static_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(IDC_DEPTH_SPIN));
        spin->SetRange(0, 255);
        int lower = -1;
        int upper = -1;
        spin->GetRange32(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 255);
        HWND spinHwnd = GetDlgItem(hwnd, IDC_DEPTH_SPIN);
        HWND edit = GetDlgItem(hwnd, IDC_DEPTH_VALUE);

        dialog.SetDlgItemTextW(IDC_DEPTH_VALUE, u"200");
        // Drops the notification caused by setting 200, so that the count below covers the arrow
        // clicks alone.
        dialog.commands.clear();
        platform::ClickSpinArrow(spinHwnd, true);
        EXPECT_EQ(TextOf(edit), u"201");
        platform::ClickSpinArrow(spinHwnd, false);
        platform::ClickSpinArrow(spinHwnd, false);
        EXPECT_EQ(TextOf(edit), u"199");
        // Three clicks, 200 to 201, 200 and 199, with one notification for each change of text.
        EXPECT_EQ(dialog.Count(IDC_DEPTH_VALUE, EN_CHANGE), 3);

        // The buddy's text is read first; at the end of the range nothing changes.
        dialog.SetDlgItemTextW(IDC_DEPTH_VALUE, u"255");
        // Cleared again because setting 255 notified too; the zero below must speak for the click
        // only.
        dialog.commands.clear();
        platform::ClickSpinArrow(spinHwnd, true);
        EXPECT_EQ(TextOf(edit), u"255");
        EXPECT_EQ(dialog.Count(IDC_DEPTH_VALUE, EN_CHANGE), 0);
        // A typed value beyond the range comes back into it.
        dialog.SetDlgItemTextW(IDC_DEPTH_VALUE, u"300");
        platform::ClickSpinArrow(spinHwnd, true);
        // The step starts from the 300 found in the edit and the result is held to the upper end,
        // 255.
        EXPECT_EQ(TextOf(edit), u"255");
        dialog.SetDlgItemTextW(IDC_DEPTH_VALUE, u"0");
        platform::ClickSpinArrow(spinHwnd, false);
        // The lower end holds in the same way: a step down from 0 stays at 0.
        EXPECT_EQ(TextOf(edit), u"0");

        // Arrow keys in the buddy step too.
        platform::PressKey(edit, platform::VK_UP);
        EXPECT_EQ(TextOf(edit), u"1");
        // The position agrees with the text after a step made by key, not only after a click on an
        // arrow.
        EXPECT_EQ(spin->GetPos32(), 1);
    });
}

// No SetRange is called here, so the initial range applies, with 100 as its lower end and 0 as its
// upper end. Stepping up therefore subtracts: 5 becomes 4.
TEST(SpinControlTest, FreshControlRunsFromHundredDownToZero) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        dialog.SetDlgItemTextW(IDC_IMAGE_VALUE, u"5");
        // The top arrow moves towards the upper end, which is 0 here.
        platform::ClickSpinArrow(GetDlgItem(hwnd, IDC_IMAGE_SPIN), true);
        EXPECT_EQ(TextOf(GetDlgItem(hwnd, IDC_IMAGE_VALUE)), u"4");
    });
}

TEST(TrackbarTest, EveryPaintAsksTheDialogFirst) {
    RecordingDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        auto* slider = static_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_TRANSPARENCY));
        slider->SetRange(0, 255);
        // A position outside the range is held to its nearest end, so 300 becomes 255. The range
        // has to be set before this for the limit to apply.
        slider->SetPos(300);
        EXPECT_EQ(slider->GetPos(), 255);
        EXPECT_EQ(slider->GetRangeMin(), 0);
        EXPECT_EQ(slider->GetRangeMax(), 255);

        HWND trackbar = GetDlgItem(hwnd, IDC_TRANSPARENCY);
        // The trackbar may have been painted while the dialog opened, so the checks count from
        // here and not from zero.
        const int before = dialog.customDraws;
        platform::RepaintWindow(trackbar);
        EXPECT_EQ(dialog.customDraws, before + 1);
        platform::RepaintWindow(trackbar);
        EXPECT_EQ(dialog.customDraws, before + 2);

        platform::DragTrackbarTo(trackbar, 40);
        EXPECT_EQ(slider->GetPos(), 40);
        // The paint that follows a drag may come later through the message loop, so messages are
        // pumped for a limited time until the count passes the two repaints above.
        EXPECT_TRUE(
            platform::PumpMessagesUntil([&] { return dialog.customDraws > before + 2; }, 2000));
    });
}

// One key press and the button whose BN_CLICKED must come first as a result. The name also becomes
// the last part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct KeyCase {
    const char* name;
    UINT key;
    int focusId;  // control that has the focus, 0 for none chosen
    int expectedCommand;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class DialogKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeyTest, KeySendsTheCommandOfTheRightButton) {
    const KeyCase& keyCase = GetParam();
    RecordingDialog dialog;
    RunModal(dialog, [&dialog, &keyCase](HWND hwnd) {
        // A focusId of 0 sends the key to the dialog window itself.
        HWND target = keyCase.focusId != 0 ? GetDlgItem(hwnd, keyCase.focusId) : hwnd;
        // Forgets commands recorded while the dialog opened, so that front() is the first one the
        // key caused.
        dialog.commands.clear();
        platform::PressKey(target, keyCase.key);
        // Leaves the callback when nothing was recorded, because front() on an empty list is
        // undefined.
        ASSERT_FALSE(dialog.commands.empty());
        EXPECT_EQ(dialog.commands.front().first, keyCase.expectedCommand);
        EXPECT_EQ(dialog.commands.front().second, BN_CLICKED);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    testing::Values(KeyCase{"EnterOnEditPressesDefault", platform::VK_RETURN, IDC_IMAGE_VALUE,
                            IDOK},
                    KeyCase{"EnterOnCheckBoxPressesDefault", platform::VK_RETURN, IDC_IMAGE, IDOK},
                    KeyCase{"EnterOnCloseButtonPressesIt", platform::VK_RETURN, IDCANCEL, IDCANCEL},
                    KeyCase{"EscapeCancels", platform::VK_ESCAPE, IDC_DEPTH_VALUE, IDCANCEL},
                    KeyCase{"SpaceOnCheckBoxClicksIt", platform::VK_SPACE, IDC_REVEAL, IDC_REVEAL}),
    [](const auto& info) { return std::string(info.param.name); });

// Ends a dialog in four ways: default key, close button, window close and EndDialog during
// initialization. The separate scopes give each case a fresh dialog with its counters at their
// starting values.
TEST(ModalLoopTest, EndCodesAndTheFinalDestroyWindow) {
    {
        RecordingDialog dialog;
        EXPECT_EQ(
            RunModal(dialog, [](HWND hwnd) { platform::PressKey(hwnd, platform::VK_RETURN); }),
            IDOK);
        EXPECT_EQ(dialog.initCalls, 1);
        EXPECT_EQ(dialog.destroyCalls, 1);
        // The dialog object outlives its window, and its handle is reset once the window is gone.
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    }
    {
        RecordingDialog dialog;
        EXPECT_EQ(
            RunModal(dialog, [](HWND hwnd) { platform::ClickControl(GetDlgItem(hwnd, IDCANCEL)); }),
            IDCANCEL);
        EXPECT_EQ(dialog.destroyCalls, 1);
    }
    {
        // Closing the window goes through WM_SYSCOMMAND and ends as IDCANCEL.
        RecordingDialog dialog;
        // Closes the Qt widget directly, so the request reaches the dialog from the window and not
        // from a button.
        EXPECT_EQ(RunModal(dialog, [](HWND hwnd) { platform::WidgetOf(hwnd)->close(); }), IDCANCEL);
        ASSERT_EQ(dialog.sysCommands.size(), 1u);
        EXPECT_EQ(dialog.sysCommands[0], SC_CLOSE);
        EXPECT_EQ(dialog.destroyCalls, 1);
    }
    {
        // Ended during OnInitDialog: no loop runs; the window is still destroyed.
        RecordingDialog dialog;
        // The 42 belongs to no button, which shows that DoModal hands back the value given to
        // EndDialog unchanged.
        dialog.onInit = [](RecordingDialog& self) { self.EndDialog(42); };
        EXPECT_EQ(dialog.DoModal(), 42);
        EXPECT_EQ(dialog.destroyCalls, 1);
    }
    // Checked after the four scopes, so a window left behind by one of them would show up here.
    EXPECT_TRUE(platform::TopLevelWindows().empty());
}

TEST(ModalLoopTest, ControlsGoWithTheirDialog) {
    RecordingDialog dialog;
    HWND button = nullptr;
    RunModal(dialog, [&button, &dialog](HWND hwnd) {
        // The handle leads back to the very object that opened the dialog, not to a wrapper made
        // for the lookup.
        EXPECT_EQ(CWnd::FromHandle(hwnd), &dialog);
        button = GetDlgItem(hwnd, IDOK);
        EXPECT_TRUE(IsWindow(button));
        EXPECT_TRUE(IsWindowVisible(button));
        EXPECT_TRUE(IsWindowEnabled(button));
    });
    // The handle was saved while the dialog was open. Once the modal loop has ended it no longer
    // names a window, and looking it up gives null.
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(CWnd::FromHandle(button), nullptr);
}

}  // namespace
