// Windows made by CreateEx on a real X server (Qt's xcb platform): what the server holds in the
// window is exactly the window's picture, whether the picture goes to the server from memory
// shared with it or through a copy, through Qt's backing store where shared memory is not
// used (QT_XCB_NO_MITSHM, a window with an alpha channel), after frames drawn the way the
// viewer draws them, direct drawing, hiding and showing, moving and resizing; render() and
// grab() still get the picture. And no writer touches shared pixels before the server has read
// them.

#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/drawing/gdi_internal.h"
#include "platform/framework.h"
#include "platform/gdi.h"
#include "platform/presentation/display_memory.h"
#include "platform/presentation/window_pictures.h"
#include "platform/testing/test_hooks.h"
#include "platform/windows/window_records.h"
#include "tests/display/bottom_up_frame.h"
#include "tests/support/cpu_tiers.h"

namespace {

using SetLayeredFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

constexpr int kWidth = 160;  // several words of the shape's black bits, rows of 8 pixels and more
constexpr int kHeight = 120;

// Whether the run takes pictures from shared memory: everywhere but where Qt is told not to.
bool SharedMemoryExpected() {
    return !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
}

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// What the X server holds in the window, read on Qt's connection (after every request sent on
// it so far), as a Format_RGB32 picture; null when it cannot be read.
QImage ServerPixels(HWND hwnd) {
    const WId window = platform::WidgetOf(hwnd)->winId();
    const QSize size = platform::WidgetOf(hwnd)->size();
    xcb_connection_t* connection = Connection();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window), 0,
                      0, static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()),
                      ~0u),
        nullptr);
    if (reply == nullptr) {
        return QImage();
    }
    QImage pixels;
    if (reply->depth >= 24 &&
        xcb_get_image_data_length(reply) == size.width() * size.height() * 4) {
        pixels = QImage(size, QImage::Format_RGB32);
        std::memcpy(pixels.bits(), xcb_get_image_data(reply), pixels.sizeInBytes());
    }
    std::free(reply);
    return pixels;
}

// Pixels of `picture` whose colour the server does not hold; with `keyedOut`, black pixels
// (cut from the window's shape, so what lies below shows there) are not counted.
int WrongPixels(HWND hwnd, const QImage& picture, bool keyedOut) {
    const QImage held = ServerPixels(hwnd);
    if (held.size() != picture.size()) {
        return -1;
    }
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* expected = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* actual = reinterpret_cast<const QRgb*>(held.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = expected[x] & 0xFFFFFFu;
            if (!(keyedOut && colour == 0)) {
                wrong += (actual[x] & 0xFFFFFFu) != colour;
            }
        }
    }
    return wrong;
}

void RegisterPresentClass() {
    WNDCLASSW windowClass;
    if (GetClassInfoW(AfxGetInstanceHandle(), u"PresentTest", &windowClass)) {
        return;
    }
    windowClass = WNDCLASSW{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.lpszClassName = u"PresentTest";
    ASSERT_TRUE(AfxRegisterClass(&windowClass));
}

// A bottom-up 24-bit frame with black runs (the colour key) among random colours.
std::vector<uint8_t> Frame(unsigned seed, int width, int height) {
    const int stride = display_test::FrameStride(width);
    std::vector<uint8_t> frame = display_test::BottomUpFrame(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(y) * stride;
        bool bBlack = false;
        for (int x = 0; x < width; ++x) {
            if (random() % 9 == 0) {
                bBlack = !bBlack;
            }
            for (int channel = 0; channel < 3; ++channel) {
                row[3 * x + channel] = bBlack ? 0 : static_cast<uint8_t>(random() | 1);
            }
        }
    }
    return frame;
}

class PresentTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterPresentClass();
        ASSERT_TRUE(window.CreateEx(0, u"PresentTest", nullptr, WS_POPUP, 20, 30, kWidth, kHeight,
                                    nullptr, nullptr));
        hwnd = window.GetSafeHwnd();
    }
    void TearDown() override {
        ReleaseBitmap();
        window.DestroyWindow();
    }

    void MakeKeyed() {
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        auto setLayered = reinterpret_cast<SetLayeredFn>(
            GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
        ASSERT_TRUE(setLayered(hwnd, RGB(0, 0, 0), 255, LWA_COLORKEY | LWA_ALPHA));
        bKeyed = true;
    }
    void Show() {
        window.ShowWindow(SW_SHOW);
        QWidget* widget = platform::WidgetOf(hwnd);
        ASSERT_TRUE(platform::PumpMessagesUntil(
            [&] {
                return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
            },
            5000));
    }
    // The viewer's off-screen picture: a bitmap of the window's size made for its device context.
    void MakeBitmap() {
        HDC windowDC = GetDC(hwnd);
        const QSize size = platform::WindowSurface(hwnd)->size();
        bitmap = CreateCompatibleBitmap(windowDC, size.width(), size.height());
        memoryDC = CreateCompatibleDC(windowDC);
        previous = SelectObject(memoryDC, bitmap);
        ReleaseDC(hwnd, windowDC);
    }
    void ReleaseBitmap() {
        if (memoryDC != nullptr) {
            SelectObject(memoryDC, previous);
            DeleteDC(memoryDC);
            DeleteObject(bitmap);
            memoryDC = nullptr;
        }
    }
    // One frame as the viewer draws it: the sensor's picture, lines over it, the whole bitmap
    // onto the window.
    void DrawFrame(unsigned seed) {
        const QSize size = platform::WindowSurface(hwnd)->size();
        const std::vector<uint8_t> frame = Frame(seed, size.width(), size.height());
        StretchDIBits(memoryDC, 0, 0, size.width(), size.height(), 0, 0, size.width(),
                      size.height(), frame.data() + sizeof(BITMAPINFOHEADER),
                      reinterpret_cast<const BITMAPINFO*>(frame.data()), DIB_RGB_COLORS, SRCCOPY);
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 40, 10));
        HGDIOBJ previousPen = SelectObject(memoryDC, pen);
        MoveToEx(memoryDC, 5, static_cast<int>(seed % 50), nullptr);
        LineTo(memoryDC, size.width() - 7, size.height() - 3);
        SelectObject(memoryDC, previousPen);
        DeleteObject(pen);
        HDC windowDC = GetDC(hwnd);
        BitBlt(windowDC, 0, 0, size.width(), size.height(), memoryDC, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, windowDC);
    }
    // Until the window has painted what changed.
    void AwaitPaint() {
        ASSERT_TRUE(platform::PumpMessagesUntil(
            [&] { return !platform::FindWindowRecord(hwnd)->shapePending; }, 5000));
    }
    int Wrong() { return WrongPixels(hwnd, *platform::WindowSurface(hwnd), bKeyed); }
    const QImage& BitmapPicture() { return platform::gdi::FindBitmap(bitmap)->image; }

    CWnd window;
    HWND hwnd = nullptr;
    bool bKeyed = false;
    HBITMAP bitmap = nullptr;
    HDC memoryDC = nullptr;
    HGDIOBJ previous = nullptr;
};

// The frames' conversion, the window's painting and its shape, on every tier of their row loops.
class PresentPixelsTest : public PresentTest, public TierParam {};

TEST(DisplayPictureTest, SharedWithTheServerUntilTheLastCopyGoes) {
    const int before = platform::LiveDisplayPictures();
    {
        QImage picture = platform::NewDisplayPicture(QSize(100, 50));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), QSize(100, 50));
        EXPECT_EQ(picture.bytesPerLine(), 400);
        EXPECT_EQ(platform::IsDisplayPicture(picture), SharedMemoryExpected());
        EXPECT_EQ(platform::LiveDisplayPictures(), before + (SharedMemoryExpected() ? 1 : 0));
        QImage copy = picture;
        EXPECT_EQ(platform::IsDisplayPicture(copy), SharedMemoryExpected());
        picture = QImage();
        EXPECT_EQ(platform::LiveDisplayPictures(), before + (SharedMemoryExpected() ? 1 : 0));
        // A write into a picture that shares the pixels copies them to memory of its own.
        QImage written = copy;
        written.bits()[0] = 1;
        EXPECT_FALSE(platform::IsDisplayPicture(written));
        EXPECT_EQ(platform::IsDisplayPicture(copy), SharedMemoryExpected());
    }
    EXPECT_EQ(platform::LiveDisplayPictures(), before);

    // Too large for a request to show it, or of no pixels: plain pictures.
    EXPECT_FALSE(platform::IsDisplayPicture(platform::NewDisplayPicture(QSize(40000, 1))));
    EXPECT_TRUE(platform::NewDisplayPicture(QSize(0, 5)).isNull());
    EXPECT_EQ(platform::LiveDisplayPictures(), before);
}

// Frames through the viewer's flow, the two pictures taking turns in the window: every frame
// the server holds exactly the window's picture, over the whole window and over the pixels the
// colour key leaves.
TEST_P(PresentPixelsTest, TheServerHoldsEveryFrameAsDrawn) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        if (keyed) {
            MakeKeyed();
        }
        Show();
        EXPECT_EQ(platform::WidgetOf(hwnd)->testAttribute(Qt::WA_PaintOnScreen),
                  SharedMemoryExpected());
        MakeBitmap();
        EXPECT_EQ(platform::IsDisplayPicture(BitmapPicture()), SharedMemoryExpected());
        std::vector<const uchar*> shown;
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(seed);
            DrawFrame(seed);
            AwaitPaint();
            // No copy made on the way: the window shows the bitmap's own pixels, and the same
            // two sets of them take turns.
            shown.push_back(platform::WindowSurface(hwnd)->constBits());
            EXPECT_EQ(platform::IsDisplayPicture(*platform::WindowSurface(hwnd)),
                      SharedMemoryExpected());
            if (shown.size() >= 3) {
                EXPECT_EQ(shown[shown.size() - 1], shown[shown.size() - 3]);
                EXPECT_NE(shown[shown.size() - 1], shown[shown.size() - 2]);
            }
            EXPECT_EQ(Wrong(), 0);
        }
        ReleaseBitmap();
    }
}

// Drawn into the window's own picture, which then holds pixels of its own: shown through a copy
// into shared memory, exactly the same.
TEST_P(PresentPixelsTest, APictureOfOtherMemoryIsShownAsDrawn) {
    Show();
    MakeBitmap();
    DrawFrame(7);
    AwaitPaint();
    HDC windowDC = GetDC(hwnd);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 250, 30));
    HGDIOBJ previousPen = SelectObject(windowDC, pen);
    MoveToEx(windowDC, 0, 3, nullptr);
    LineTo(windowDC, kWidth, kHeight / 2);
    SelectObject(windowDC, previousPen);
    DeleteObject(pen);
    ReleaseDC(hwnd, windowDC);
    EXPECT_FALSE(platform::IsDisplayPicture(*platform::WindowSurface(hwnd)));
    AwaitPaint();
    EXPECT_EQ(Wrong(), 0);
    // And again, into the same copy's memory.
    DrawFrame(8);
    windowDC = GetDC(hwnd);
    PatBlt(windowDC, 10, 10, 30, 20, BLACKNESS);
    ReleaseDC(hwnd, windowDC);
    AwaitPaint();
    EXPECT_EQ(Wrong(), 0);
}

// Pixels the server was told to show are written again only once it has read them: by the
// bitmap's next frame, which takes back the window's former pixels, and by drawing into the
// window's own picture.
TEST_F(PresentTest, WritersWaitUntilTheServerHasReadThePixels) {
    if (!SharedMemoryExpected()) {
        GTEST_SKIP() << "no shared memory in this run";
    }
    Show();
    MakeBitmap();
    DrawFrame(1);
    AwaitPaint();
    DrawFrame(2);
    AwaitPaint();
    // Only its address: a copy of the picture would make the window's next write copy it.
    const uchar* shown = platform::WindowSurface(hwnd)->constBits();
    EXPECT_TRUE(platform::DisplayReadsPending(*platform::WindowSurface(hwnd)));
    const std::vector<uint8_t> frame = Frame(3, kWidth, kHeight);
    StretchDIBits(memoryDC, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                  frame.data() + sizeof(BITMAPINFOHEADER),
                  reinterpret_cast<const BITMAPINFO*>(frame.data()), DIB_RGB_COLORS, SRCCOPY);
    // The bitmap wrote into the pixels the window showed a frame earlier, not into its current
    // ones, and waited for them.
    EXPECT_TRUE(platform::IsDisplayPicture(BitmapPicture()));
    EXPECT_NE(BitmapPicture().constBits(), shown);
    EXPECT_FALSE(platform::DisplayReadsPending(BitmapPicture()));
    EXPECT_TRUE(platform::DisplayReadsPending(*platform::WindowSurface(hwnd)));

    HDC windowDC = GetDC(hwnd);
    PatBlt(windowDC, 0, 0, 5, 5, BLACKNESS);
    ReleaseDC(hwnd, windowDC);
    EXPECT_EQ(platform::WindowSurface(hwnd)->constBits(), shown);  // in place
    EXPECT_FALSE(platform::DisplayReadsPending(*platform::WindowSurface(hwnd)));
    AwaitPaint();
    EXPECT_EQ(Wrong(), 0);
}

// What the window shows after it was hidden, moved and given another size (new pictures) is
// still its picture.
TEST_F(PresentTest, HiddenMovedAndResizedWindowsShowTheirPicture) {
    MakeKeyed();
    Show();
    MakeBitmap();
    DrawFrame(11);
    AwaitPaint();
    ASSERT_EQ(Wrong(), 0);

    window.ShowWindow(SW_HIDE);
    platform::PumpMessagesFor(50);
    Show();
    platform::PumpMessagesFor(50);
    EXPECT_EQ(Wrong(), 0);

    window.SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    platform::PumpMessagesFor(50);
    EXPECT_EQ(Wrong(), 0);

    window.SetWindowPos(nullptr, 0, 0, 200, 90, SWP_NOMOVE | SWP_NOZORDER);
    platform::PumpMessagesUntil([&] { return platform::WidgetOf(hwnd)->size() == QSize(200, 90); },
                                2000);
    ASSERT_EQ(platform::WindowSurface(hwnd)->size(), QSize(200, 90));
    EXPECT_EQ(platform::IsDisplayPicture(*platform::WindowSurface(hwnd)), SharedMemoryExpected());
    ReleaseBitmap();
    MakeBitmap();
    DrawFrame(12);
    AwaitPaint();
    platform::PumpMessagesFor(50);
    EXPECT_EQ(Wrong(), 0);
}

// A window painting on screen still paints into what render() and grab() give it.
TEST_P(PresentPixelsTest, RenderingAndGrabbingGiveThePicture) {
    Show();
    MakeBitmap();
    DrawFrame(31);
    AwaitPaint();
    QWidget* widget = platform::WidgetOf(hwnd);
    QImage rendered(kWidth, kHeight, QImage::Format_RGB32);
    rendered.fill(Qt::green);
    widget->render(&rendered);
    const QImage grabbed = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& picture = *platform::WindowSurface(hwnd);
    ASSERT_EQ(grabbed.size(), picture.size());
    int wrongRendered = 0;
    int wrongGrabbed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb colour = picture.pixel(x, y) & 0xFFFFFFu;
            wrongRendered += (rendered.pixel(x, y) & 0xFFFFFFu) != colour;
            wrongGrabbed += (grabbed.pixel(x, y) & 0xFFFFFFu) != colour;
        }
    }
    EXPECT_EQ(wrongRendered, 0);
    EXPECT_EQ(wrongGrabbed, 0);
    EXPECT_EQ(Wrong(), 0);  // and the window itself was left alone
}

// A native window with an alpha channel has another layout than the pictures: painted through
// Qt's backing store, with the same pixels.
TEST_P(PresentPixelsTest, AWindowWithAnAlphaChannelPaintsThroughTheBackingStore) {
    platform::WidgetOf(hwnd)->setAttribute(Qt::WA_TranslucentBackground);
    Show();
    EXPECT_FALSE(platform::WidgetOf(hwnd)->testAttribute(Qt::WA_PaintOnScreen));
    MakeBitmap();
    DrawFrame(21);
    AwaitPaint();
    platform::PumpMessagesFor(50);  // the backing store is sent after the paint
    EXPECT_EQ(Wrong(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tiers, PresentPixelsTest, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

}  // namespace
