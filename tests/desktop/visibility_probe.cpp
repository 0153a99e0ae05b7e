// Shows, hides and shows again layered windows of the layer the way the viewer does at Start,
// on the real display, so that a test can ask the X server whether they ended up mapped.
//
//   visibility_probe TITLE COUNT MAX_DELAY_MS blocked|pumped
//
// An owner window titled TITLE-owner is shown first; then, one after the other, COUNT windows
// titled TITLE-0 ... are each placed and shown (SWP_SHOWWINDOW), hidden at once, and shown
// again after a delay that steps from 0 to MAX_DELAY_MS over the windows, with nothing handled
// in between (blocked, as a long load on the user-interface thread does) or with events handled
// meanwhile (pumped). Prints "shown" once it has asked for the last show, then handles events
// until it is killed.

#include <QImage>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework.h"
#include "platform/presentation/window_pictures.h"
#include "platform/runtime/win_app.h"
#include "platform/testing/test_hooks.h"
#include "res/register_resources.h"

namespace {

using SetLayeredFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

constexpr char16_t kClassName[] = u"VisibilityProbe";

void RegisterProbeClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.lpszClassName = kClassName;
    AfxRegisterClass(&windowClass);
}

enum class Between { Blocked, Pumped, Mapped };

void Wait(HWND hwnd, int nMilliseconds, Between between) {
    if (between == Between::Blocked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
    } else if (between == Between::Pumped) {
        platform::PumpMessagesFor(nMilliseconds);
    } else {
        // Until the window manager has mapped the window for the first show.
        QWindow* window = platform::WidgetOf(hwnd)->windowHandle();
        platform::PumpMessagesUntil([&] { return window != nullptr && window->isExposed(); },
                                    nMilliseconds);
    }
}

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 5 ? argv[4] : "";
    if (mode != "blocked" && mode != "pumped" && mode != "mapped") {
        std::fprintf(stderr,
                     "usage: visibility_probe TITLE COUNT MAX_DELAY_MS blocked|pumped|mapped\n");
        return 2;
    }
    const std::string title = argv[1];
    const int nCount = std::max(std::atoi(argv[2]), 1);
    const int nMaxDelay = std::max(std::atoi(argv[3]), 0);
    const Between between = mode == "blocked"  ? Between::Blocked
                            : mode == "pumped" ? Between::Pumped
                                               : Between::Mapped;

    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    RegisterProbeClass();

    const std::u16string ownerTitle = Utf16(title + "-owner");
    CWnd owner;
    owner.CreateEx(0, kClassName, ownerTitle.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40,
                   40, 200, 80, nullptr, nullptr);
    platform::PumpMessagesFor(300);

    const auto setLayered = reinterpret_cast<SetLayeredFn>(
        GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
    std::vector<std::unique_ptr<CWnd>> windows;
    for (int n = 0; n < nCount; ++n) {
        const std::u16string windowTitle = Utf16(title + "-" + std::to_string(n));
        auto& window = *windows.emplace_back(std::make_unique<CWnd>());
        window.CreateEx(0, kClassName, windowTitle.c_str(), WS_POPUP, 0, 0, 160, 120,
                        owner.GetSafeHwnd(), nullptr);
        const HWND hwnd = window.GetSafeHwnd();
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        setLayered(hwnd, RGB(0, 0, 0), 0, LWA_COLORKEY | LWA_ALPHA);
        window.SetWindowPos(&CWnd::wndTop, 260 + 40 * (n % 16), 200 + 20 * (n % 16), 160, 120,
                            SWP_SHOWWINDOW);
        window.ShowWindow(SW_HIDE);
        const bool bStepped = between != Between::Mapped && nCount > 1;
        Wait(hwnd, bStepped ? nMaxDelay * n / (nCount - 1) : nMaxDelay, between);
        // What the capture's start does: the picture gets its alpha and comes into view.
        platform::WindowSurface(hwnd)->fill(0xFFC08040u);
        platform::WindowSurfaceChanged(hwnd);
        setLayered(hwnd, RGB(0, 0, 0), 255, LWA_COLORKEY | LWA_ALPHA);
        window.ShowWindow(SW_SHOW);
    }
    std::printf("shown\n");
    std::fflush(stdout);
    platform::PumpMessagesUntil([] { return false; }, 600000);
    return 0;
}
