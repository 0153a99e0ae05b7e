// The program's entry: AfxWinMain starts the user interface and runs the one application
// object's InitInstance, in which these tests run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QWidget>
#include <cstdlib>

#include "panel_dialog.h"
#include "res/register_resources.h"

namespace {

// Runs all the tests from inside InitInstance, so they find the user interface already started.
class TestApp : public CWinApp {
public:
    // Starts as a failure, so a run that never reaches InitInstance does not pass.
    int testResult = 1;
    int initCalls = 0;

    BOOL InitInstance() override {
        ++initCalls;
        testResult = RUN_ALL_TESTS();
        // FALSE tells the framework to end the program without entering the message loop; the test
        // result travels in testResult instead.
        return FALSE;
    }
};

// Must be a global: the application object has to exist before AfxWinMain looks for it.
TestApp theApp;

TEST(AppEntryTest, TheApplicationObjectRunsInANamedUserInterface) {
    EXPECT_EQ(AfxGetApp(), &theApp);
    // The tests run within that one call, so the count is already 1.
    EXPECT_EQ(theApp.initCalls, 1);
    EXPECT_EQ(theApp.m_hInstance, AfxGetInstanceHandle());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Saltiro"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.1.1"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("saltiro"));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());

    theApp.SetRegistryKey(u"アプリケーション ウィザードで生成されたローカル アプリケーション");
    EXPECT_EQ(theApp.GetRegistryKey(),
              u"アプリケーション ウィザードで生成されたローカル アプリケーション");
}

TEST(AppEntryTest, ApplicationIconIsSharedAndMissingOnesAreNull) {
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(theApp.LoadIcon(IDR_MAINFRAME), icon);
    EXPECT_EQ(theApp.LoadIcon(999), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

class IconDialog : public RecordingDialog {
public:
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    int iconicPaints = 0;
    BOOL drewIcon = FALSE;
    // Starts as a value that is not null, so finding null later proves that SetIcon returned it.
    HICON previousBig = reinterpret_cast<HICON>(1);

protected:
    BOOL OnInitDialog() override {
        RecordingDialog::OnInitDialog();
        previousBig = SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
        return TRUE;
    }
    void OnPaint() {
        if (IsIconic()) {
            CPaintDC dc(this);
            // Lets the window prepare the background before the icon is drawn over it.
            SendMessageW(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
            CRect rect;
            GetClientRect(&rect);
            // Adding 1 rounds the margin up: a client width of 101 gives (101 - 32 + 1) / 2 = 35.
            const int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
            const int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
            drewIcon = dc.DrawIcon(x, y, icon);
            ++iconicPaints;
        } else {
            RecordingDialog::OnPaint();
        }
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry WM_PAINT would not reach the OnPaint above.
BEGIN_MESSAGE_MAP(IconDialog, RecordingDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(AppEntryTest, DialogIconsAndTheMinimisedPaint) {
    IconDialog dialog;
    RunModal(dialog, [&dialog](HWND hwnd) {
        EXPECT_EQ(dialog.previousBig, nullptr);
        EXPECT_FALSE(platform::WidgetOf(hwnd)->windowIcon().isNull());
        // SetIcon hands back the icon it replaces, here the one set in OnInitDialog.
        EXPECT_EQ(dialog.SetIcon(nullptr, TRUE), dialog.icon);

        dialog.ShowWindow(SW_MINIMIZE);
        EXPECT_TRUE(dialog.IsIconic());
        platform::RepaintWindow(hwnd);
        // At least one, since minimising may already have caused a paint.
        EXPECT_GE(dialog.iconicPaints, 1);
        EXPECT_TRUE(dialog.drewIcon);
        dialog.ShowWindow(SW_RESTORE);
        EXPECT_FALSE(dialog.IsIconic());
    });
}

TEST(AppEntryTest, DialogWithoutParentIsOwnedByTheMainWindow) {
    RecordingDialog panel;
    theApp.m_pMainWnd = &panel;
    RunModal(panel, [&panel](HWND hwnd) {
        RecordingDialog about;
        RunModal(about, [hwnd](HWND aboutHwnd) {
            EXPECT_EQ(platform::OwnerOf(aboutHwnd), hwnd);
            EXPECT_EQ(platform::ActiveModalDialog(), aboutHwnd);
            // The owner takes no input while the owned dialog runs.
            EXPECT_EQ(platform::WidgetOf(aboutHwnd)->windowModality(), Qt::WindowModal);
        });
        EXPECT_EQ(platform::ActiveModalDialog(), hwnd);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(panel.destroyCalls, 0);
    });
    // The panel is a local object, so the global application must not keep pointing to it.
    theApp.m_pMainWnd = nullptr;
    // The main window itself is owned by nobody.
    EXPECT_EQ(panel.destroyCalls, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already chosen in the environment. Qt reads the
    // variable when it starts, so this comes before AfxWinMain.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Takes GoogleTest's own options out of the arguments before AfxWinMain gets them.
    testing::InitGoogleTest(&argc, argv);
    res::RegisterResources();
    const int code = AfxWinMain(argc, argv);
    // A failure of the entry itself comes first; otherwise the tests decide the exit code.
    return code != 0 ? code : theApp.testResult;
}
