// The About box: built from its template in both languages with the link bound and set up,
// and opened modally from the control panel's system menu.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "app/about_dlg.h"
#include "app/about_link_target.h"
#include "app/saltiro_dlg.h"
#include "platform/runtime/string_resources.h"
#include "res/resource.h"
#include "tests/about/about_test_support.h"

using about_test::RunModal;

namespace {

struct LanguageCase {
    platform::UiLanguage language;
    const char16_t* versionLine;
};

CString CaptionOf(HWND hwnd) {
    // The reported length leaves out the terminator, so the buffer gets one character more, and
    // the resize then cuts the text to the count really copied. For "About" the buffer holds 6
    // characters and the result 5.
    CString text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, u'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

TEST(AboutBox, ShowsItsTemplateWithTheLinkBoundInBothLanguages) {
    const LanguageCase cases[] = {
        {platform::UiLanguage::English, u"Trevasi , Version 1.0"},
        {platform::UiLanguage::Japanese, u"トレヴァシ Version 1.01"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language == platform::UiLanguage::Japanese ? "Japanese" : "English");
        // Set before the dialog exists, so that its template is taken in this language.
        platform::SetUiLanguage(c.language);
        CAboutDlg dlg;
        // The checks run inside the modal loop, because the window and its controls exist only
        // while DoModal is running.
        const INT_PTR result = RunModal(dlg, [&] {
            const HWND hDlg = dlg.GetSafeHwnd();
            EXPECT_EQ(CaptionOf(hDlg), u"About");
            const HWND hLink = ::GetDlgItem(hDlg, IDC_ABOUT_LINK);
            // A failed ASSERT returns from the lambda only. RunModal still presses OK afterwards,
            // so the dialog closes and the loop goes on to the next language.
            ASSERT_NE(hLink, nullptr);
            // Comparing addresses proves that the control is bound to the member itself and not to
            // some other wrapper for the same handle.
            EXPECT_EQ(CWnd::FromHandle(hLink), &dlg.m_link);
            EXPECT_EQ(dlg.m_link.m_strTarget, kAboutLinkTarget);
            EXPECT_EQ(dlg.m_link.m_nUnderlineMode, CHyperLink::UNDERLINE_ALWAYS);
            EXPECT_FALSE(dlg.m_link.m_bLinkOpened);
            EXPECT_EQ(CaptionOf(::GetDlgItem(hDlg, IDOK)), u"OK");
            QStringList texts;
            for (const QLabel* label : platform::WidgetOf(hDlg)->findChildren<QLabel*>()) {
                texts.push_back(label->text());
            }
            // The list compares whole strings, so a label must match the version line exactly,
            // spaces included.
            EXPECT_TRUE(texts.contains(QString::fromStdU16String(c.versionLine)));
            // The picture takes the bitmap's size.
            bool pictureFound = false;
            for (const QLabel* label : platform::WidgetOf(hDlg)->findChildren<QLabel*>()) {
                pictureFound = pictureFound || label->size() == QSize(96, 36);
            }
            EXPECT_TRUE(pictureFound);
        });
        // IDOK comes from the button press that RunModal sends once the checks are done.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_link.GetSafeHwnd(), nullptr);  // unbound with its dialog
    }
    // The language outlives this test, so it is put back for those that follow.
    platform::SetUiLanguage(platform::UiLanguage::English);
}

TEST(AboutBox, ThePanelsAboutItemOpensItModallyAndThePanelStays) {
    CSaltiroDlg panel;
    HWND hPanel = nullptr;
    HWND hAboutSeen = nullptr;
    HWND hOwnerSeen = nullptr;
    bool panelStayed = false;
    // Queued before DoModal, which blocks: the task runs once the panel's own loop is turning.
    platform::RunOnUiThread([&] {
        hPanel = panel.GetSafeHwnd();
        EXPECT_TRUE(platform::ChooseSystemMenuItem(hPanel, ID_SYSCMD_ABOUT));
        about_test::WhenModalInside(hPanel, [&](HWND hAbout) {
            hAboutSeen = hAbout;
            // The owner is read while the box is open, since the handle names no window by the
            // time the expectations at the end run.
            hOwnerSeen = platform::OwnerOf(hAbout);
            EXPECT_EQ(CaptionOf(hAbout), u"About");
            EXPECT_TRUE(::IsWindowVisible(hAbout));
            platform::ClickControl(::GetDlgItem(hAbout, IDOK));
            // Back in the panel's loop once the About box has ended.
            platform::RunOnUiThread([&] {
                panelStayed = !::IsWindow(hAboutSeen) && ::IsWindowVisible(hPanel) &&
                              platform::ActiveModalDialog() == hPanel;
                // Ends the panel's loop; without it DoModal below would not return.
                platform::ClickControl(::GetDlgItem(hPanel, IDCANCEL));
            });
        });
    });
    panel.DoModal();
    ASSERT_NE(hAboutSeen, nullptr);
    EXPECT_NE(hAboutSeen, hPanel);
    EXPECT_EQ(hOwnerSeen, hPanel);
    EXPECT_TRUE(panelStayed);
}
