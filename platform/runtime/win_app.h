#pragma once
// The application object and the program's entry. Exactly one CWinApp exists (a global of the
// program); AfxWinMain runs it.

#include <exception>
#include <memory>

#include "platform/runtime/framework_types.h"
#include "platform/windows/message_map.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    CWinApp();  // becomes the application object AfxGetApp returns
    ~CWinApp() override;

    // The program's start. The base does nothing and returns TRUE. FALSE ends the program as
    // soon as it returns; TRUE runs the event loop until the application quits.
    virtual BOOL InitInstance();

    // Stores the name of the registry key the framework would keep settings under. Nothing is
    // written anywhere; the name is only kept (GetRegistryKey).
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    const CString& GetRegistryKey() const { return m_strRegistryKey; }

    // An icon resource of the program (IDR_MAINFRAME, 128); null when there is none. The icon is
    // shared and never destroyed.
    HICON LoadIcon(UINT nIDResource) const;

    // The framework's default help command; there is no help to show.
    void OnHelp() {}

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    CString m_strRegistryKey;
};

CWinApp* AfxGetApp();              // null before the application object is constructed
HINSTANCE AfxGetInstanceHandle();  // the program's module handle

// The program's main(): starts the user interface (below), runs the application object's
// InitInstance and returns the process's exit code. Threads begun with AfxBeginThread and not
// joined are joined before it returns.
int AfxWinMain(int argc, char* argv[]);

namespace platform {

// The user interface for as long as the object lives: the Qt application (on X11 when
// QT_QPA_PLATFORM is unset and DISPLAY is set), named "Saltiro", version 1.0.1.1, desktop entry
// "saltiro", with icon 128 as every window's icon. Tests create one in their main(); `argc` and
// `argv` must outlive it. One at a time.
class UserInterface {
public:
    UserInterface(int& argc, char** argv);
    ~UserInterface();
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform

// What the framework throws when a window class cannot be registered.
class CResourceException : public std::exception {
public:
    const char* what() const noexcept override { return "resource failure"; }
};
[[noreturn]] void AfxThrowResourceException();
