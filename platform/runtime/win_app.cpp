#include "platform/runtime/win_app.h"

#include <QApplication>
#include <QFile>
#include <QTranslator>

#include "platform/drawing/icon_internal.h"
#include "platform/runtime/application_title.h"
#include "platform/runtime/qt_text.h"
#include "platform/runtime/qt_translations.h"
#include "platform/runtime/string_resources.h"
#include "platform/runtime/termination_signals.h"
#include "platform/runtime/thread_registry.h"
#include "platform/windows/window_records.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp() {
    g_app = this;
    m_hInstance = AfxGetInstanceHandle();
}

CWinApp::~CWinApp() {
    // A later CWinApp replaces the pointer, so only the object still registered clears it.
    if (g_app == this) {
        g_app = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey != nullptr ? CString(lpszRegistryKey) : CString();
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() {
    return g_app;
}

void AfxThrowResourceException() {
    throw CResourceException();
}

namespace platform {

struct UserInterface::State {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QTranslator> qtTranslations;
    std::unique_ptr<TerminationSignals> terminationSignals;
};

UserInterface::UserInterface(int& argc, char** argv) : m_state(std::make_unique<State>()) {
    // X11 (also under XWayland): Wayland does not let a program place its own windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QCoreApplication::setApplicationName(ToQString(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(SALTIRO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("saltiro"));
    m_state->app = std::make_unique<QApplication>(argc, argv);
    // Qt's own texts follow the language the program's texts are chosen in at start-up.
    m_state->qtTranslations = InstallQtTranslations(CurrentUiLanguage());
    const QIcon icon = ApplicationIcon();
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
    m_state->terminationSignals = std::make_unique<TerminationSignals>();
}

UserInterface::~UserInterface() {
    m_state->terminationSignals.reset();
    DestroyAllWindows();
    m_state->qtTranslations.reset();
    m_state->app.reset();
}

}  // namespace platform

int AfxWinMain(int argc, char* argv[]) {
    int code = 0;
    {
        platform::UserInterface ui(argc, argv);
        CWinApp* app = AfxGetApp();
        if (app == nullptr) {
            return 1;
        }
        if (app->InitInstance()) {
            code = QApplication::exec();
        }
        // Inside the block, so workers finish while the user interface still exists, also after a
        // FALSE from InitInstance.
        platform::JoinAllThreads();
    }
    return code;
}
