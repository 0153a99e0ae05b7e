// Shared-memory pictures at the ends of a run, on the X server the caller names (DISPLAY):
//
//   display_probe teardown   pictures shown on a window outlive the application object and its
//                            X connection, and go after it; prints "done" and exits with 0
//   display_probe frames     a window of the layer shows a new frame every few milliseconds,
//                            drawn the way the viewer draws; prints "presenting" once the first
//                            is shown, then goes on until the X connection ends the program

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/gdi.h"
#include "platform/presentation/display_memory.h"
#include "platform/presentation/window_pictures.h"
#include "platform/runtime/win_app.h"
#include "platform/testing/test_hooks.h"
#include "platform/windows/window_records.h"
#include "res/register_resources.h"
#include "tests/display/bottom_up_frame.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

int Teardown(int argc, char** argv) {
    QImage shown;
    QImage pending;
    {
        QApplication application(argc, argv);
        QWidget widget;
        widget.resize(kWidth, kHeight);
        widget.show();
        QApplication::processEvents();
        shown = platform::NewDisplayPicture(QSize(kWidth, kHeight));
        pending = platform::NewDisplayPicture(QSize(kWidth, kHeight));
        if (!platform::IsDisplayPicture(shown) || !platform::IsDisplayPicture(pending)) {
            std::puts("no shared memory");
            return 1;
        }
        shown.fill(Qt::red);
        pending.fill(Qt::blue);
        const WId window = widget.winId();
        if (!platform::WindowShowsDisplayPictures(window)) {
            std::puts("the window does not take display pictures");
            return 1;
        }
        platform::PutDisplayPicture(window, shown, shown.rect());
        platform::AwaitDisplayReads(shown);
        platform::PutDisplayPicture(window, pending, pending.rect());  // not waited for
    }
    // The connection is gone: the pictures are plain ones now, and go without it.
    const bool bPlain = !platform::IsDisplayPicture(shown) && !platform::IsDisplayPicture(pending);
    pending.fill(Qt::green);
    shown = QImage();
    pending = QImage();
    if (!bPlain || platform::LiveDisplayPictures() != 0) {
        std::puts("pictures still shared after the application object went");
        return 1;
    }
    std::puts("done");
    return 0;
}

void RegisterProbeClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.lpszClassName = u"DisplayProbe";
    AfxRegisterClass(&windowClass);
}

int Frames(int argc, char** argv) {
    res::RegisterResources();
    platform::UserInterface ui(argc, argv);
    RegisterProbeClass();
    CWnd window;
    if (!window.CreateEx(0, u"DisplayProbe", u"display-probe", WS_POPUP, 0, 0, kWidth, kHeight,
                         nullptr, nullptr)) {
        std::puts("no window");
        return 1;
    }
    const HWND hwnd = window.GetSafeHwnd();
    window.ShowWindow(SW_SHOW);
    HDC windowDC = GetDC(hwnd);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, kWidth, kHeight);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    SelectObject(memoryDC, bitmap);
    ReleaseDC(hwnd, windowDC);

    std::vector<uint8_t> frame = display_test::BottomUpFrame(kWidth, kHeight);
    constexpr size_t kHeader = sizeof(BITMAPINFOHEADER);
    unsigned count = 0;
    bool bAnnounced = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The last frame went to the server from shared memory: the next one waits for it.
        if (!bAnnounced && !platform::FindWindowRecord(hwnd)->shapePending &&
            platform::DisplayReadsPending(*platform::WindowSurface(hwnd))) {
            bAnnounced = true;
            std::puts("presenting");
            std::fflush(stdout);
        }
        ++count;
        for (size_t i = kHeader; i < frame.size(); ++i) {
            frame[i] = static_cast<uint8_t>(i * 7 + count);
        }
        StretchDIBits(memoryDC, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                      frame.data() + kHeader, reinterpret_cast<const BITMAPINFO*>(frame.data()),
                      DIB_RGB_COLORS, SRCCOPY);
        HDC dc = GetDC(hwnd);
        BitBlt(dc, 0, 0, kWidth, kHeight, memoryDC, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, dc);
    });
    timer.start(3);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "teardown") {
        return Teardown(argc, argv);
    }
    if (mode == "frames") {
        return Frames(argc, argv);
    }
    std::fprintf(stderr, "usage: display_probe teardown|frames\n");
    return 2;
}
