// The link control in a dialog: its colours and underline through hover, leaving (seen on the
// 100 ms timer), successful and failed clicks; its cursor, tooltip and size. The pointer is
// moved for real (Qt's offscreen platform turns it into mouse events), so the messages arrive
// as the user's would.

#include <gtest/gtest.h>

#include <QCursor>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "app/about_dlg.h"
#include "app/link_opening.h"
#include "platform/gdi.h"
#include "platform/shell/program_start.h"
#include "res/resource.h"
#include "tests/about/about_test_support.h"

using about_test::DesktopScope;
using about_test::MessageBoxes;
using about_test::RecordedArguments;
using about_test::RecordingScript;
using about_test::RunModal;
using about_test::ScratchFolder;

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 238);
constexpr COLORREF kPurple = RGB(85, 26, 139);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The text colour the link's dialog gives it for its next paint.
COLORREF TextColour(const CHyperLink& link) {
    HDC dc = CreateCompatibleDC(nullptr);
    ::SendMessageW(link.GetParent()->GetSafeHwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(link.GetSafeHwnd()));
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

bool Underlined(CHyperLink& link) {
    LOGFONTW lf;
    return GetLogFontOf(reinterpret_cast<HGDIOBJ>(link.SendMessageW(WM_GETFONT)), &lf) &&
           lf.lfUnderline != 0;
}

// Moves the pointer to a point of the link (offset from its top-left corner) or away from it.
void PointAt(const CHyperLink& link, int dx = 2, int dy = 2) {
    RECT rect;
    link.GetWindowRect(&rect);
    QCursor::setPos(rect.left + dx, rect.top + dy);
    platform::PumpMessagesFor(10);
}

void PointAway(const CHyperLink& link) {
    RECT rect;
    link.GetWindowRect(&rect);
    QCursor::setPos(rect.right + 200, rect.bottom + 200);
    platform::PumpMessagesFor(10);
}

// Waits for the hover timer's tick to notice.
bool WaitForLeave(const CHyperLink& link) {
    return platform::PumpMessagesUntil([&] { return !link.m_bHovering; }, 1000);
}

// A click on the link, and the wait for the opening's answer, which comes as a message.
bool ClickAndAwaitTheAnswer(CHyperLink& link) {
    platform::ClickControl(link.GetSafeHwnd());
    return platform::PumpMessagesUntil([&] { return link.m_pOpening == nullptr; }, 10000);
}

// A desktop whose opener is a recording script ending with `exitCode`, and no browser.
struct FakeOpener {
    ScratchFolder folder;
    std::filesystem::path record = folder.Path() / "opener.args";
    DesktopScope scope{folder.Path() / "bin", folder.Path() / "xdg"};
    explicit FakeOpener(int exitCode) { Install(exitCode); }
    void Install(int exitCode) {
        std::filesystem::remove(record);
        folder.Write("bin/xdg-open", RecordingScript(record, exitCode), true);
    }
};

// The About box's layout with a link whose text and target a test sets before it is bound.
class LinkDialog : public CDialog {
public:
    LinkDialog(CString text, CString target) : CDialog(IDD_ABOUTBOX), m_text(std::move(text)) {
        m_link.m_strTarget = std::move(target);
    }
    BOOL OnInitDialog() override {
        SetDlgItemTextW(IDC_ABOUT_LINK, m_text.c_str());
        return CDialog::OnInitDialog();
    }
    CHyperLink m_link;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_ABOUT_LINK, m_link); }

private:
    CString m_text;
};

}  // namespace

TEST(HyperLink, HoverUnderlinesAndReddensUntilATimerTickFindsThePointerGone) {
    CAboutDlg dlg;
    RunModal(dlg, [&] {
        CHyperLink& link = dlg.m_link;
        link.SetUnderlineMode(CHyperLink::UNDERLINE_ON_HOVER);
        PointAway(link);
        EXPECT_EQ(TextColour(link), kBlue);
        EXPECT_FALSE(Underlined(link));

        PointAt(link);
        EXPECT_TRUE(link.m_bHovering);
        EXPECT_EQ(TextColour(link), kRed);
        EXPECT_TRUE(Underlined(link));
        // Ticks that find the pointer still there change nothing.
        platform::PumpMessagesFor(250);
        EXPECT_TRUE(link.m_bHovering);

        PointAway(link);
        ASSERT_TRUE(WaitForLeave(link));
        EXPECT_EQ(TextColour(link), kBlue);
        EXPECT_FALSE(Underlined(link));
    });
}

TEST(HyperLink, TheAboutBoxLinkStaysUnderlinedWhenThePointerLeaves) {
    CAboutDlg dlg;
    RunModal(dlg, [&] {
        CHyperLink& link = dlg.m_link;
        EXPECT_TRUE(Underlined(link));
        PointAt(link);
        EXPECT_TRUE(Underlined(link));
        PointAway(link);
        ASSERT_TRUE(WaitForLeave(link));
        EXPECT_TRUE(Underlined(link));
        EXPECT_EQ(TextColour(link), kBlue);
    });
}

TEST(HyperLink, ASuccessfulClickIsPurpleAtOnceAndAFailedOneClearsIt) {
    FakeOpener opener(0);
    CAboutDlg dlg;
    RunModal(dlg, [&] {
        CHyperLink& link = dlg.m_link;
        const size_t boxesBefore = MessageBoxes().size();
        const int beepsBefore = platform::MessageBeepCount();
        PointAt(link);
        ASSERT_TRUE(ClickAndAwaitTheAnswer(link));
        EXPECT_TRUE(link.m_bLinkOpened);
        EXPECT_FALSE(link.m_bHovering);
        EXPECT_EQ(TextColour(link), kPurple);  // the pointer is still over it
        const auto arguments = RecordedArguments(opener.record);
        ASSERT_TRUE(arguments);
        EXPECT_EQ(*arguments, std::vector<std::string>{"https://saltiro.example.org/"});
        EXPECT_EQ(MessageBoxes().size(), boxesBefore);
        EXPECT_EQ(platform::MessageBeepCount(), beepsBefore);

        // Moving again makes it red until the pointer leaves; then purple again.
        PointAt(link, 4, 3);
        EXPECT_EQ(TextColour(link), kRed);
        PointAway(link);
        ASSERT_TRUE(WaitForLeave(link));
        EXPECT_EQ(TextColour(link), kPurple);

        // The opener finds no handler and there is no browser: one beep, one box, not opened.
        opener.Install(3);
        PointAt(link);
        ASSERT_TRUE(ClickAndAwaitTheAnswer(link));
        EXPECT_FALSE(link.m_bLinkOpened);
        EXPECT_EQ(platform::MessageBeepCount(), beepsBefore + 1);
        ASSERT_EQ(MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(MessageBoxes().back().text, OpenErrorText(SE_ERR_NOASSOC));
        EXPECT_EQ(MessageBoxes().back().type & 0xF0, MB_ICONEXCLAMATION);
        PointAway(link);
        ASSERT_TRUE(WaitForLeave(link));
        EXPECT_EQ(TextColour(link), kBlue);

        // The box is still usable: the next click opens.
        opener.Install(0);
        ASSERT_TRUE(ClickAndAwaitTheAnswer(link));
        EXPECT_TRUE(link.m_bLinkOpened);
        EXPECT_TRUE(::IsWindowVisible(dlg.GetSafeHwnd()));
    });
}

TEST(HyperLink, TheBoxGoesOnWhileTheOpenerTakesItsTimeAndItsAnswerFollows) {
    // Openers that answer after a second and a half, as one that runs the browser in the
    // foreground does: the dialog's own timer keeps ticking meanwhile.
    struct Case {
        int exitCode;
        bool bOpened;
    };
    for (const Case& c : {Case{0, true}, Case{3, false}}) {
        SCOPED_TRACE(c.exitCode);
        FakeOpener opener(0);
        opener.folder.Write("bin/xdg-open",
                            "#!/bin/sh\n/bin/sleep 1.5\nexit " + std::to_string(c.exitCode) + "\n",
                            true);
        CAboutDlg dlg;
        RunModal(dlg, [&] {
            CHyperLink& link = dlg.m_link;
            const size_t boxesBefore = MessageBoxes().size();
            const int beepsBefore = platform::MessageBeepCount();
            int ticks = 0;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
            timer.start(20);
            platform::ClickControl(link.GetSafeHwnd());
            EXPECT_NE(link.m_pOpening, nullptr) << "the click waited for the opener";
            // Another click while the opener runs asks for nothing more.
            platform::ClickControl(link.GetSafeHwnd());
            ASSERT_TRUE(
                platform::PumpMessagesUntil([&] { return link.m_pOpening == nullptr; }, 10000));
            timer.stop();
            // About 75 ticks in 1.5 s; a wait on this thread lets none through.
            EXPECT_GE(ticks, 15);
            EXPECT_EQ(link.m_bLinkOpened, c.bOpened ? TRUE : FALSE);
            EXPECT_EQ(TextColour(link), c.bOpened ? kPurple : kBlue);
            const int failures = c.bOpened ? 0 : 1;
            EXPECT_EQ(platform::MessageBeepCount(), beepsBefore + failures);
            EXPECT_EQ(MessageBoxes().size(), boxesBefore + failures);
        });
    }
}

TEST(HyperLink, ThePointerBecomesAHandUnlessTheDesktopHasNone) {
    for (bool handAvailable : {true, false}) {
        SCOPED_TRACE(handAvailable ? "hand" : "no hand");
        platform::SetHandCursorAvailable(handAvailable);
        CAboutDlg dlg;
        RunModal(dlg, [&] {
            CHyperLink& link = dlg.m_link;
            EXPECT_EQ(link.m_hHandCursor != nullptr, handAvailable);
            PointAway(link);
            PointAt(link);
            QWidget* widget = platform::WidgetOf(link.GetSafeHwnd());
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->cursor().shape() == Qt::PointingHandCursor, handAvailable);
            EXPECT_EQ(::SendMessageW(link.GetSafeHwnd(), WM_SETCURSOR,
                                     reinterpret_cast<WPARAM>(link.GetSafeHwnd()),
                                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != 0,
                      handAvailable);
        });
        platform::SetHandCursorAvailable(true);
    }
}

TEST(HyperLink, TheTooltipShowsTheTargetOnceThePointerRests) {
    CAboutDlg dlg;
    RunModal(dlg, [&] {
        CHyperLink& link = dlg.m_link;
        CString tip;
        link.m_tip.GetText(tip, &link, CHyperLink::kToolId);
        EXPECT_EQ(tip, u"https://saltiro.example.org/");
        PointAway(link);
        PointAt(link);
        EXPECT_FALSE(link.m_tip.IsShowing());
        EXPECT_TRUE(platform::PumpMessagesUntil([&] { return link.m_tip.IsShowing() != FALSE; },
                                                CToolTipCtrl::kInitialDelayMs + 1000));
        EXPECT_EQ(QToolTip::text().toStdU16String(), u"https://saltiro.example.org/");
        link.SetTarget(u"https://example.org/other");
        link.m_tip.GetText(tip, &link, CHyperLink::kToolId);
        EXPECT_EQ(tip, u"https://example.org/other");
        PointAway(link);
        QToolTip::hideText();
    });
}

TEST(HyperLink, TextAndTargetStandInForEachOther) {
    {
        LinkDialog dlg(u"", u"https://example.org/only-target");
        RunModal(dlg, [&] {
            CString text;
            dlg.m_link.GetWindowTextW(text);
            EXPECT_EQ(text, u"https://example.org/only-target");
        });
    }
    {
        LinkDialog dlg(u"https://example.org/only-text", u"");
        RunModal(dlg, [&] { EXPECT_EQ(dlg.m_link.m_strTarget, u"https://example.org/only-text"); });
    }
}

TEST(HyperLink, TheControlFitsItsTextInTheUnderlinedFont) {
    CAboutDlg dlg;
    RunModal(dlg, [&] {
        CHyperLink& link = dlg.m_link;
        CString text;
        link.GetWindowTextW(text);
        CClientDC dc(&link);
        dc.SelectObject(link.m_fontUnderlined);
        const CSize extent = dc.GetTextExtent(text);
        CRect rect;
        link.GetClientRect(&rect);
        EXPECT_EQ(rect.Width(), extent.cx);
        EXPECT_EQ(rect.Height(), extent.cy);
        EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    });
}

TEST(HyperLink, FitRectToTextMovesTheEdgesTheAlignmentAsks) {
    // A 100 x 20 control at (10, 30) with a 2-pixel border on each side, for a 41 x 9 text.
    const CRect window(10, 30, 110, 50);
    const CRect client(0, 0, 96, 16);
    const SIZE text{41, 9};
    struct Case {
        const char* name;
        DWORD style;
        CRect expected;
    };
    const Case cases[] = {
        {"left", SS_LEFT, CRect(10, 30, 55, 43)},
        {"right", SS_RIGHT, CRect(65, 30, 110, 43)},
        // (100 - 45) / 2 = 27 from each side.
        {"centred", SS_CENTER, CRect(37, 30, 83, 43)},
        // (20 - 13) / 2 = 3 from top and bottom.
        {"centred image", SS_LEFT | SS_CENTERIMAGE, CRect(10, 33, 55, 47)},
        {"both", SS_CENTER | SS_CENTERIMAGE, CRect(37, 33, 83, 47)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRect fitted = FitRectToText(window, client, text, c.style);
        EXPECT_EQ(fitted.left, c.expected.left);
        EXPECT_EQ(fitted.top, c.expected.top);
        EXPECT_EQ(fitted.right, c.expected.right);
        EXPECT_EQ(fitted.bottom, c.expected.bottom);
    }
}
