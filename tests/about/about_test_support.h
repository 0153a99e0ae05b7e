#pragma once
// What the About tests share: an answered message box log, scratch folders, a stand-in for the
// desktop's opener and browser that records the arguments it was started with, and running a
// dialog modally with a test body inside its loop.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/testing/test_hooks.h"

namespace about_test {

// Every box is answered with OK and kept here.
std::vector<platform::MessageBoxRequest>& MessageBoxes();

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes a file (folders made as needed); `executable` makes it runnable.
    std::filesystem::path Write(const std::string& name, const std::string& content,
                                bool executable = false) const;

private:
    std::filesystem::path m_path;
};

// A script that writes each of its arguments, NUL-terminated, to `record` and exits with
// `exitCode`.
std::string RecordingScript(const std::filesystem::path& record, int exitCode);

// The arguments a recording script wrote; waits up to two seconds for the file to appear.
// Nothing when it never ran.
std::optional<std::vector<std::string>> RecordedArguments(const std::filesystem::path& record);

// For the object's lifetime: PATH holds only `bin`, and the XDG folders point into `xdg` (so
// no real opener or browser is found).
class DesktopScope {
public:
    DesktopScope(const std::filesystem::path& bin, const std::filesystem::path& xdg);
    ~DesktopScope();
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Runs `task` with the innermost modal dialog once one other than `hOuter` runs (the menu's
// commands arrive after the menu closes); tries again from the event loop meanwhile.
void WhenModalInside(HWND hOuter, std::function<void(HWND hInner)> task);

// Runs `dlg` modally; `body` runs inside its loop, then the dialog is closed with IDOK if the
// body left it open. Returns DoModal's result.
INT_PTR RunModal(CDialog& dlg, const std::function<void()>& body);

}  // namespace about_test
