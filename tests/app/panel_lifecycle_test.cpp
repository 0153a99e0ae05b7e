// The application's start, the panel's system menu and keys, and how it closes.
#include <functional>

#include <gtest/gtest.h>

#include "app/saltiro_app.h"
#include "res/resource.h"
#include "tests/app/panel_harness.h"
#include "viewer/kinect_obj.h"

namespace {

using saltiro_test::Click;
using saltiro_test::ControlOf;
using saltiro_test::MessageBoxes;
using saltiro_test::RunPanel;
using saltiro_test::TextOf;

TEST(Application, InitInstanceShowsThePanelModallyAndEndsTheProgram) {
    auto* pApp = static_cast<CSaltiroApp*>(AfxGetApp());
    ASSERT_NE(pApp, nullptr);
    HWND hPanelSeen = nullptr;
    HWND hMainWndSeen = nullptr;
    // InitInstance blocks until the panel is closed, so the closing click has to be queued before
    // the call. The handles are stored here and compared afterwards, when the panel is gone.
    platform::RunOnUiThread([&] {
        hPanelSeen = platform::ActiveModalDialog();
        hMainWndSeen = pApp->m_pMainWnd != nullptr ? pApp->m_pMainWnd->GetSafeHwnd() : nullptr;
        platform::ClickControl(::GetDlgItem(hPanelSeen, IDCANCEL));
    });
    // FALSE makes MFC end the program instead of entering the main message loop.
    EXPECT_EQ(pApp->InitInstance(), FALSE);
    ASSERT_NE(hPanelSeen, nullptr);
    // m_pMainWnd points at the panel only while it is open: it equals the dialog's handle inside
    // the loop and is null again after InitInstance.
    EXPECT_EQ(hMainWndSeen, hPanelSeen);
    EXPECT_FALSE(::IsWindow(hPanelSeen));
    EXPECT_EQ(pApp->m_pMainWnd, nullptr);
    EXPECT_EQ(pApp->GetRegistryKey(), kSaltiroRegistryKey);
}

TEST(PanelSystemMenu, AboutItemOpensABoxAndThePanelStays) {
    // The system menu's item, and F1 the way the desktop offers help.
    const std::pair<const char*, void (*)(CSaltiroDlg&)> ways[] = {
        {"About item",
         [](CSaltiroDlg& d) {
             EXPECT_TRUE(platform::ChooseSystemMenuItem(d.GetSafeHwnd(), ID_SYSCMD_ABOUT));
         }},
        {"F1", [](CSaltiroDlg& d) { platform::PressKey(d.GetSafeHwnd(), platform::VK_F1); }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        CSaltiroDlg dlg;
        HWND hAbout = nullptr;
        bool panelStayed = false;
        // Runs from the event loop until the About box's own loop runs it, then closes the box.
        std::function<void()> closeAbout = [&] {
            hAbout = platform::ActiveModalDialog();
            if (hAbout == nullptr || hAbout == dlg.GetSafeHwnd()) {
                platform::RunOnUiThread(closeAbout);
                return;
            }
            platform::ClickControl(::GetDlgItem(hAbout, IDOK));
            platform::RunOnUiThread([&] {
                panelStayed = !::IsWindow(hAbout) && ::IsWindowVisible(dlg.GetSafeHwnd());
                Click(dlg, IDCANCEL);
            });
        };
        platform::RunOnUiThread([&, open = open] {
            // The box opens modally, at once (F1) or once the menu has closed (the item):
            // closeAbout waits for it either way.
            platform::RunOnUiThread(closeAbout);
            open(dlg);
        });
        dlg.DoModal();
        EXPECT_NE(hAbout, nullptr);
        EXPECT_TRUE(panelStayed);
    }
}

TEST(PanelClosing, TheWaysToCloseEndTheModalPanel) {
    struct Way {
        const char* name;
        void (*close)(CSaltiroDlg&);
    };
    const Way ways[] = {
        {"Close button", [](CSaltiroDlg& d) { Click(d, IDCANCEL); }},
        {"Escape",
         [](CSaltiroDlg& d) { platform::PressKey(d.GetSafeHwnd(), platform::VK_ESCAPE); }},
        {"system menu Close",
         [](CSaltiroDlg& d) { platform::ChooseSystemMenuItem(d.GetSafeHwnd(), SC_CLOSE); }},
    };
    for (const Way& way : ways) {
        CSaltiroDlg dlg;
        HWND hPanel = nullptr;
        const INT_PTR nResult = RunPanel(dlg, [&] {
            // The handle is kept before closing because GetSafeHwnd gives null afterwards, and
            // IsWindow needs the old value to show that the window itself was destroyed.
            hPanel = dlg.GetSafeHwnd();
            way.close(dlg);
            platform::PumpMessagesFor(20);
        });
        EXPECT_EQ(nResult, IDCANCEL) << way.name;
        EXPECT_FALSE(::IsWindow(hPanel)) << way.name;
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr) << way.name;
    }
}

TEST(PanelClosing, ClosingWhileRunningTearsTheViewerDownFirst) {
    CSaltiroDlg dlg;
    HWND hOverlay = nullptr;
    RunPanel(dlg, [&] {
        // The body leaves the panel open, so RunPanel's click on Close is what sets off the
        // teardown. The panel then has to dispose of the viewer, and the test never deletes it.
        dlg.m_pViewer = new CKinectObj(&dlg);
        dlg.m_pViewer->CreateOverlayWindow(64, 48);
        // Read while the viewer exists, as the pointer is null by the time the window is checked.
        hOverlay = dlg.m_pViewer->GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(hOverlay));
    });
    EXPECT_EQ(dlg.m_pViewer, nullptr);
    EXPECT_FALSE(::IsWindow(hOverlay));
}

TEST(PanelIcon, TheMinimisedPanelPaintsItsIconAndDragsIt) {
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        EXPECT_EQ(::SendMessageW(dlg.GetSafeHwnd(), WM_QUERYDRAGICON, 0, 0),
                  reinterpret_cast<LRESULT>(dlg.m_hIcon));
        // Paints the panel once minimised and once restored. The check after that is only that the
        // window outlives both paints; the icon's pixels are not compared.
        dlg.ShowWindow(SW_MINIMIZE);
        platform::RepaintWindow(dlg.GetSafeHwnd());
        dlg.ShowWindow(SW_RESTORE);
        platform::RepaintWindow(dlg.GetSafeHwnd());
        EXPECT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
    });
}

TEST(PanelKeys, EnterPressesStart) {
    MessageBoxes().Clear();
    saltiro_test::TempFolder emptyFolder;  // no SamplesConfig.xml: Start fails
    SensorConfigFolderScope config(emptyFolder.Path());
    CSaltiroDlg dlg;
    RunPanel(dlg, [&] {
        platform::PressKey(dlg.GetSafeHwnd(), platform::VK_RETURN);
        platform::PumpMessagesFor(20);
        ASSERT_EQ(MessageBoxes().boxes.size(), 1u);
        // The first line is the failure itself; the cause follows on the next.
        EXPECT_EQ(MessageBoxes().boxes[0].text.substr(0, MessageBoxes().boxes[0].text.find(u'\n')),
                  LoadString(IDS_INIT_FAILED));
        EXPECT_TRUE(::IsWindowVisible(dlg.GetSafeHwnd()));
        EXPECT_EQ(TextOf(dlg, IDOK), LoadString(IDS_START));
    });
}

}  // namespace
