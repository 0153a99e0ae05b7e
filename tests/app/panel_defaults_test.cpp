// The panel as it first appears, in the language the session's locale chooses. Built twice: with
// an English locale (LANG=C) and with a Japanese one (LANG=ja_JP.UTF-8), and
// SALTIRO_TEST_EXPECTS_JAPANESE saying which.
#include <gtest/gtest.h>

#include "common/display_mode.h"
#include "res/resource.h"
#include "tests/app/panel_harness.h"

namespace {

using saltiro_test::RunPanel;
using saltiro_test::TextOf;

// Both tables fill this aggregate by position, so the member order is part of their meaning:
// moving a member here without moving its entry in both tables pairs a control with another
// control's text. The index into effects is also the item's index in the effect list.
struct PanelTexts {
    CString caption, start, close, image, depth, labeling, skeleton, rps, reveal, about;
    CString effects[3];
};

// An ampersand is part of the expected text, because a control's text keeps its mnemonic marker:
// the start button reads back as "&Start", not "Start".
const PanelTexts kEnglish{u"Trevasi",
                          u"&Start",
                          u"&Close",
                          u"Image",
                          u"Depth",
                          u"Labeling",
                          u"Skelton",
                          u"Rock Paper Scissors",
                          u"TREVASI",
                          u"&About Saltiro...",
                          {u"None", u"Diff", u"Laplacian"}};
const PanelTexts kJapanese{u"トレヴァシ",
                           u"開始",
                           u"閉じる",
                           u"イメージ画像",
                           u"深度画像",
                           u"ラベル付け",
                           u"スケルトン",
                           u"じゃんけん",
                           u"トレヴァシ",
                           u"バージョン情報 Saltiro(&A)...",
                           {u"なし", u"差分", u"ラプラシアン"}};

// The choice is fixed when the test is built and the locale is not looked at here, so a build has
// to run under the LANG that matches its macro. The reference stays valid because both tables live
// as long as the program.
const PanelTexts& ExpectedTexts() {
    return SALTIRO_TEST_EXPECTS_JAPANESE ? kJapanese : kEnglish;
}

TEST(PanelDefaults, ShowsTheTemplateTextsOfTheLocalesLanguage) {
    const PanelTexts& texts = ExpectedTexts();
    CSaltiroDlg dlg;
    // The controls exist only while the panel is open, so every read of them happens inside the
    // body.
    RunPanel(dlg, [&] {
        CString caption;
        dlg.GetWindowTextW(caption);
        EXPECT_EQ(caption, texts.caption);
        EXPECT_EQ(TextOf(dlg, IDOK), texts.start);
        EXPECT_EQ(TextOf(dlg, IDCANCEL), texts.close);
        EXPECT_EQ(TextOf(dlg, IDC_IMAGE), texts.image);
        EXPECT_EQ(TextOf(dlg, IDC_DEPTH), texts.depth);
        EXPECT_EQ(TextOf(dlg, IDC_LABELING), texts.labeling);
        EXPECT_EQ(TextOf(dlg, IDC_SKELETON), texts.skeleton);
        EXPECT_EQ(TextOf(dlg, IDC_ROCK_PAPER_SCISSORS), texts.rps);
        EXPECT_EQ(TextOf(dlg, IDC_REVEAL), texts.reveal);

        auto* pEffect = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_EFFECT));
        // A failed ASSERT returns from this lambda only. The loop below is then skipped, and
        // RunPanel still closes the panel.
        ASSERT_EQ(pEffect->GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            CString item;
            pEffect->GetLBText(i, item);
            EXPECT_EQ(item, texts.effects[i]) << "item " << i;
        }
        EXPECT_EQ(pEffect->GetCurSel(), 0);

        const auto items = platform::SystemMenuItems(dlg.GetSafeHwnd());
        // The size is unsigned, so with a single item size() - 2 would wrap to a huge index. The
        // check therefore comes before the two items at the end are read.
        ASSERT_GE(items.size(), 2u);
        EXPECT_TRUE(items[items.size() - 2].separator);
        EXPECT_EQ(items.back().id, static_cast<UINT_PTR>(ID_SYSCMD_ABOUT));
        EXPECT_EQ(items.back().text, texts.about);
    });
}

TEST(PanelDefaults, HoldsTheStartingSettings) {
    CSaltiroDlg dlg;
    EXPECT_EQ(dlg.m_pViewer, nullptr);
    EXPECT_EQ(dlg.m_nAlpha, 255);
    EXPECT_NE(dlg.m_hIcon, nullptr);
    RunPanel(dlg, [&] {
        // The thresholds come from the edits' texts, through their change handlers.
        EXPECT_EQ(TextOf(dlg, IDC_IMAGE_VALUE), u"0");
        EXPECT_EQ(TextOf(dlg, IDC_DEPTH_VALUE), u"200");
        EXPECT_EQ(dlg.m_nImageThreshold, 0);
        EXPECT_EQ(dlg.m_nDepthThreshold, 200);
        EXPECT_EQ(dlg.m_nAlpha, 255);
        EXPECT_EQ(dlg.m_bLabeling, TRUE);
        EXPECT_EQ(dlg.m_bSkeleton, TRUE);
        EXPECT_EQ(dlg.m_bRockPaperScissors, FALSE);
        EXPECT_EQ(dlg.m_bReveal, TRUE);
        // The mode is the one the ticked boxes show (Image alone, no effect), from the start.
        EXPECT_EQ(dlg.m_nDisplayMode, DISPLAY_IMAGE);

        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_IMAGE), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_DEPTH), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_LABELING), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SKELETON), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ROCK_PAPER_SCISSORS),
                  static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_REVEAL), static_cast<UINT>(BST_CHECKED));

        for (int nSpin : {IDC_IMAGE_SPIN, IDC_DEPTH_SPIN}) {
            int nLower = -1;
            int nUpper = -1;
            static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(nSpin))->GetRange32(nLower, nUpper);
            EXPECT_EQ(nLower, 0) << nSpin;
            EXPECT_EQ(nUpper, 255) << nSpin;
        }
        auto* pTransparency = static_cast<CSliderCtrl*>(dlg.GetDlgItem(IDC_TRANSPARENCY));
        EXPECT_EQ(pTransparency->GetRangeMin(), 0);
        EXPECT_EQ(pTransparency->GetRangeMax(), 255);
        EXPECT_EQ(pTransparency->GetPos(), 255);
        EXPECT_EQ(dlg.m_pViewer, nullptr);
    });
}

}  // namespace
