#include "tests/about/about_test_support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace about_test {

std::vector<platform::MessageBoxRequest>& MessageBoxes() {
    static std::vector<platform::MessageBoxRequest> boxes;
    return boxes;
}

ScratchFolder::ScratchFolder() {
    std::random_device random;
    for (;;) {
        m_path =
            std::filesystem::temp_directory_path() / ("saltiro-about-" + std::to_string(random()));
        // False means that the name is already taken, so another number is drawn; other errors
        // throw and end the loop.
        if (std::filesystem::create_directory(m_path)) {
            break;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::string& name, const std::string& content,
                                           bool executable) const {
    const std::filesystem::path path = m_path / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the permissions change or the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    if (executable) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    return path;
}

std::string RecordingScript(const std::filesystem::path& record, int exitCode) {
    std::ostringstream script;
    script << "#!/bin/sh\n"
           << "printf '%s\\0' \"$@\" > '" << record.string() << ".part'\n"
           << "/bin/mv '" << record.string() << ".part' '" << record.string() << "'\n"
           << "exit " << exitCode << "\n";
    return script.str();
}

std::optional<std::vector<std::string>> RecordedArguments(const std::filesystem::path& record) {
    // The script may run in a separate process, so its record is awaited for about two seconds;
    // nullopt means that it never appeared.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!std::filesystem::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

DesktopScope::DesktopScope(const std::filesystem::path& bin, const std::filesystem::path& xdg) {
    const std::pair<const char*, std::string> values[] = {
        // Only the stand-ins: a real opener of the machine must never be found.
        {"PATH", bin.string()},
        {"XDG_CONFIG_HOME", (xdg / "config").string()},
        {"XDG_CONFIG_DIRS", (xdg / "etc").string()},
        {"XDG_DATA_HOME", (xdg / "data").string()},
        {"XDG_DATA_DIRS", (xdg / "share").string()},
        {"XDG_CURRENT_DESKTOP", "Test"},
    };
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name);
        // A variable that was not set is saved as nullopt, so that the destructor removes it again
        // and does not leave it empty.
        m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
}

DesktopScope::~DesktopScope() {
    for (const auto& [name, value] : m_saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void WhenModalInside(HWND hOuter, std::function<void(HWND hInner)> task) {
    platform::RunOnUiThread([hOuter, task = std::move(task)]() mutable {
        const HWND hInner = platform::ActiveModalDialog();
        // Null or the outer dialog means that the inner one is not open yet, and the task queues
        // itself again. There is no time limit, so an inner dialog that never opens keeps this
        // going while the loop runs.
        if (hInner != nullptr && hInner != hOuter) {
            task(hInner);
        } else {
            WhenModalInside(hOuter, std::move(task));
        }
    });
}

INT_PTR RunModal(CDialog& dlg, const std::function<void()>& body) {
    platform::RunOnUiThread([&dlg, &body] {
        body();
        // The body may have closed the dialog itself; OK is sent only if it is still showing, and
        // DoModal's result then tells which way it ended.
        if (dlg.GetSafeHwnd() != nullptr && ::IsWindowVisible(dlg.GetSafeHwnd())) {
            ::SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    });
    return dlg.DoModal();
}

}  // namespace about_test
