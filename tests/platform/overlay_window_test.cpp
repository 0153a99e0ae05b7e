// A window of a registered class, made layered the way the viewer makes its overlay: geometry
// exactly as given, colour key and alpha applied through the looked-up operation, the shape cut
// by the colour key, and mouse input as messages with key flags in client coordinates.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/framework.h"
#include "platform/gdi.h"
#include "platform/presentation/window_pictures.h"
#include "platform/testing/test_hooks.h"
#include "platform/windows/window_records.h"
#include "tests/support/cpu_tiers.h"

namespace {

using SetLayeredFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

// One mouse message as a handler received it, with its MK_ key flags and its position in client
// coordinates.
struct MouseRecord {
    UINT message;
    UINT flags;
    CPoint point;
};

// Keeps what the message map delivers, so a test can compare it with what was sent. The mouse
// handlers only record, while creation and destruction are also passed on to CWnd.
class RecordingWindow : public CWnd {
public:
    std::vector<MouseRecord> mouse;
    int creates = 0;
    int destroys = 0;
    std::vector<std::pair<WPARAM, LPARAM>> privateMessages;

    LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) {
        privateMessages.emplace_back(wParam, lParam);
        return 0;
    }

protected:
    int OnCreate(LPCREATESTRUCT create) {
        ++creates;
        // Both sides are compared as strings, since the class name in the create structure need
        // not be the same pointer as the literal.
        EXPECT_EQ(std::u16string(create->lpszClass), u"Saltiro");
        return CWnd::OnCreate(create);
    }
    void OnDestroy() {
        ++destroys;
        CWnd::OnDestroy();
    }
    void OnLButtonDown(UINT flags, CPoint point) {
        mouse.push_back({WM_LBUTTONDOWN, flags, point});
    }
    void OnLButtonUp(UINT flags, CPoint point) { mouse.push_back({WM_LBUTTONUP, flags, point}); }
    void OnRButtonDown(UINT flags, CPoint point) {
        mouse.push_back({WM_RBUTTONDOWN, flags, point});
    }
    void OnRButtonUp(UINT flags, CPoint point) { mouse.push_back({WM_RBUTTONUP, flags, point}); }
    void OnMouseMove(UINT flags, CPoint point) { mouse.push_back({WM_MOUSEMOVE, flags, point}); }

    DECLARE_MESSAGE_MAP()
};

// A handler is called only if it has an entry here. The ON_WM entries imply the method's name and
// signature; ON_MESSAGE has to name its method, which takes the raw WPARAM and LPARAM.
BEGIN_MESSAGE_MAP(RecordingWindow, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_USER + 3, &RecordingWindow::OnPrivate)
END_MESSAGE_MAP()

void RegisterSaltiroClass() {
    WNDCLASSW windowClass;
    // A registered class stays for later tests in the same process, so only the first call has to
    // register it.
    if (GetClassInfoW(AfxGetInstanceHandle(), u"Saltiro", &windowClass)) {
        return;
    }
    // Starts from zero after the lookup, so that fields not set below are null; WindowClassTest
    // relies on this for hCursor.
    windowClass = WNDCLASSW{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.lpszClassName = u"Saltiro";
    // A failed ASSERT leaves only this function. SetUp would go on and then fail at CreateEx.
    ASSERT_TRUE(AfxRegisterClass(&windowClass));
}

class OverlayWindowTest : public testing::Test {
protected:
    // Gives each test a hidden 64 by 48 popup without an owner. The member hwnd is a plain copy of
    // the handle, so it keeps its value even after the window is destroyed.
    void SetUp() override {
        RegisterSaltiroClass();
        ASSERT_TRUE(
            window.CreateEx(0, u"Saltiro", nullptr, WS_POPUP, 0, 0, 64, 48, nullptr, nullptr));
        hwnd = window.GetSafeHwnd();
    }
    // The extended style has to be set first, because the attributes are refused for a window that
    // is not layered. The old style is read and combined with the new bit so that its other bits
    // survive.
    void MakeLayered(COLORREF key, BYTE alpha) {
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        auto setLayered = reinterpret_cast<SetLayeredFn>(
            GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
        // Stops here if the lookup failed, before the null pointer would be called.
        ASSERT_NE(setLayered, nullptr);
        ASSERT_TRUE(setLayered(hwnd, key, alpha, LWA_COLORKEY | LWA_ALPHA));
    }

    RecordingWindow window;
    HWND hwnd = nullptr;
};

// The window's shape and its painting, on every tier of their row loops.
class OverlayPixelsTest : public OverlayWindowTest, public TierParam {};

TEST(WindowClassTest, RegistrationIsPerNameAndInstance) {
    RegisterSaltiroClass();
    WNDCLASSW found;
    ASSERT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), u"Saltiro", &found));
    EXPECT_EQ(found.lpfnWndProc, &::DefWindowProcW);
    EXPECT_EQ(found.hCursor, nullptr);
    // RegisterClassW returns the class atom, so 0 means refused. AfxRegisterClass reports success
    // for the same structure.
    EXPECT_EQ(RegisterClassW(&found), 0);   // already there
    EXPECT_TRUE(AfxRegisterClass(&found));  // the framework's call accepts an existing class
    EXPECT_FALSE(GetClassInfoW(AfxGetInstanceHandle(), u"NoSuchClass", &found));
    WNDCLASSW unnamed{};
    EXPECT_EQ(RegisterClassW(&unnamed), 0);

    // An unknown class name makes CreateEx fail, and the CWnd object is left without a handle.
    CWnd window;
    EXPECT_FALSE(
        window.CreateEx(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 8, 8, nullptr, nullptr));
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
}

TEST(ModuleLookupTest, OnlyTheWindowingLibraryAndItsExport) {
    EXPECT_NE(GetModuleHandleW(u"USER32.DLL"), nullptr);
    // Module names are matched without regard to case, and both spellings yield one handle. A null
    // name yields the program's own instance, which does not export the layered-window operation.
    EXPECT_EQ(GetModuleHandleW(u"user32.dll"), GetModuleHandleW(u"USER32.DLL"));
    EXPECT_EQ(GetModuleHandleW(u"GDI32.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetInstanceHandle());
    EXPECT_EQ(GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetProcAddress(AfxGetInstanceHandle(), "SetLayeredWindowAttributes"), nullptr);
    // This switch outlives the test, so it has to be turned on again for the tests that look the
    // operation up. The check in between is an EXPECT, which does not return early and skip that.
    platform::SetUser32Available(false);
    EXPECT_EQ(GetModuleHandleW(u"USER32.DLL"), nullptr);
    platform::SetUser32Available(true);
}

TEST_F(OverlayWindowTest, CreatedHiddenWithItsClassAndOwnerless) {
    EXPECT_EQ(window.creates, 1);
    EXPECT_EQ(platform::ClassNameOf(hwnd), u"Saltiro");
    EXPECT_EQ(platform::OwnerOf(hwnd), nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // The handle leads back to the test's own object, not to a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandle(hwnd), &window);
    // The picture exists at the client size from creation on, before the window is ever shown.
    ASSERT_NE(platform::WindowSurface(hwnd), nullptr);
    EXPECT_EQ(platform::WindowSurface(hwnd)->size(), QSize(64, 48));
    EXPECT_EQ(platform::WindowSurface(hwnd)->format(), QImage::Format_RGB32);
}

TEST_F(OverlayWindowTest, GeometryIsExactlyAsGiven) {
    // SWP_SHOWWINDOW shows, as the viewer's placement does; a negative corner stays negative.
    ASSERT_TRUE(window.SetWindowPos(&CWnd::wndTop, -20, 363, 320, 240, SWP_SHOWWINDOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    RECT rect;
    window.GetWindowRect(&rect);
    // The right and bottom edges are position plus size: -20 + 320 = 300 and 363 + 240 = 603.
    EXPECT_EQ(rect.left, -20);
    EXPECT_EQ(rect.top, 363);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 603);
    EXPECT_EQ(platform::WindowSurface(hwnd)->size(), QSize(320, 240));  // follows the client size

    // ShowWindow returns whether the window was visible before, not whether the call succeeded.
    // Hiding the shown window gives true, and showing the hidden one gives false.
    EXPECT_TRUE(window.ShowWindow(SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(window.ShowWindow(SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    window.MoveWindow(5, 7, 320, 240, TRUE);
    window.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 7);
    // The popup has no frame, so its client origin is its corner (5, 7), and (10, 20) becomes (15,
    // 27).
    POINT point{10, 20};
    window.ClientToScreen(&point);
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 27);
    CRect client;
    window.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
}

TEST_F(OverlayWindowTest, LayeredAttributesOnlyForLayeredWindows) {
    auto setLayered = reinterpret_cast<SetLayeredFn>(
        GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
    // The window lacks WS_EX_LAYERED at this point, so the call is refused and leaves no
    // attributes behind.
    EXPECT_FALSE(setLayered(hwnd, RGB(0, 0, 0), 0, LWA_COLORKEY | LWA_ALPHA));
    EXPECT_FALSE(platform::LayeredAttributesOf(hwnd).has_value());

    MakeLayered(RGB(0, 0, 0), 0);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // The literal 3 is both flags together, as the check of dwFlags below confirms.
    ASSERT_TRUE(setLayered(hwnd, RGB(0, 0, 0), 200, 3));
    const auto attributes = platform::LayeredAttributesOf(hwnd);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->crKey, RGB(0, 0, 0));
    EXPECT_EQ(attributes->bAlpha, 200);
    EXPECT_EQ(attributes->dwFlags, LWA_COLORKEY | LWA_ALPHA);
    // Counts the call in MakeLayered and the one above; the refused first call is not included.
    EXPECT_EQ(attributes->nApplied, 2);
    EXPECT_DOUBLE_EQ(platform::WidgetOf(hwnd)->windowOpacity(), 200 / 255.0);
}

TEST_P(OverlayPixelsTest, ColourKeyCutsTheShapeFromThePicture) {
    MakeLayered(RGB(0, 0, 0), 255);
    // All black: nothing of the window is shown.
    EXPECT_FALSE(platform::WindowShowsPixel(hwnd, POINT{10, 10}));

    QImage* surface = platform::WindowSurface(hwnd);
    surface->setPixel(10, 10, qRgb(1, 1, 1));
    surface->setPixel(11, 10, qRgb(255, 0, 0));
    platform::WindowSurfaceChanged(hwnd);
    EXPECT_TRUE(platform::WindowShowsPixel(hwnd, POINT{10, 10}));
    EXPECT_TRUE(platform::WindowShowsPixel(hwnd, POINT{11, 10}));
    EXPECT_FALSE(platform::WindowShowsPixel(hwnd, POINT{12, 10}));
    EXPECT_FALSE(platform::WindowShowsPixel(hwnd, POINT{10, 11}));

    // Input on a hidden pixel goes to what lies below, not to the window.
    EXPECT_FALSE(platform::SendMouse(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, POINT{30, 30}));
    EXPECT_TRUE(platform::SendMouse(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 10}));
    ASSERT_EQ(window.mouse.size(), 1u);

    // Without the colour key flag the whole window shows.
    auto setLayered = reinterpret_cast<SetLayeredFn>(
        GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
    setLayered(hwnd, RGB(0, 0, 0), 255, LWA_ALPHA);
    EXPECT_TRUE(platform::WindowShowsPixel(hwnd, POINT{30, 30}));
}

// Painting puts the picture's pixels where the painter says: at an offset into a larger
// picture, only under the region asked for, and the same through a picture of another format,
// where every pixel is opaque whatever the fourth byte of the picture's pixel holds.
TEST_P(OverlayPixelsTest, PaintingCopiesThePictureUnderTheRegion) {
    QImage* surface = platform::WindowSurface(hwnd);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < surface->height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface->scanLine(y));
        for (int x = 0; x < surface->width(); ++x) {
            const auto fourth = static_cast<uint32_t>((x * 7 + y) % 256) << 24;
            row[x] = fourth | (qRgb(x * 4, y * 5, (x + y) % 256) & 0xFFFFFFu);
        }
    }
    QWidget* widget = platform::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage painted(80, 60, format);
        const QRgb untouched = qRgb(7, 77, 177);
        painted.fill(untouched);
        const QRect asked(10, 4, 30, 20);
        widget->render(&painted, QPoint(5, 3), QRegion(asked), QWidget::RenderFlags());
        int wrong = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                // The region's corner lands on the offset.
                const QPoint source = QPoint(x, y) - QPoint(5, 3) + asked.topLeft();
                const QRgb expected = asked.contains(source) ? surface->pixel(source) : untouched;
                wrong += painted.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << format;
    }
}

// A shown window takes its shape from its paint, which reads the rows of the picture as it
// copies them: after a whole-picture BitBlt, a paint of some rows and then of all, the shape
// holds exactly the pixels that are not black, with no refresh left to do.
TEST_P(OverlayPixelsTest, AShownWindowTakesItsShapeFromItsPaint) {
    MakeLayered(RGB(0, 0, 0), 255);
    QWidget* widget = platform::WidgetOf(hwnd);
    widget->show();
    QCoreApplication::processEvents();  // the window is shown to the display, it paints
    HDC windowDC = GetDC(hwnd);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, 64, 48);
    HGDIOBJ previous = SelectObject(memoryDC, bitmap);
    // A bottom-up 24-bit picture, three bytes a pixel (64 pixels: no padding at the row's end).
    std::vector<uint8_t> picture(sizeof(BITMAPINFOHEADER) + 64 * 48 * 3);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 64;
    header.biHeight = 48;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(picture.data(), &header, sizeof header);
    struct Paint {
        unsigned seed;
        QRect region;
    };
    for (const Paint paint : {Paint{1, QRect(0, 5, 64, 10)}, Paint{2, QRect(3, 0, 20, 48)},
                              Paint{3, QRect(0, 0, 64, 48)}}) {
        SCOPED_TRACE(paint.seed);
        std::mt19937 random(paint.seed);
        for (size_t i = sizeof header; i < picture.size(); i += 3) {
            const uint8_t value = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
            picture[i] = picture[i + 1] = picture[i + 2] = value;
        }
        StretchDIBits(memoryDC, 0, 0, 64, 48, 0, 0, 64, 48, picture.data() + sizeof header,
                      reinterpret_cast<const BITMAPINFO*>(picture.data()), DIB_RGB_COLORS, SRCCOPY);
        ASSERT_TRUE(BitBlt(windowDC, 0, 0, 64, 48, memoryDC, 0, 0, SRCCOPY));
        widget->repaint(paint.region);
        ASSERT_FALSE(platform::FindWindowRecord(hwnd)->shapePending);
        const QImage* surface = platform::WindowSurface(hwnd);
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                wrong += platform::WindowShowsPixel(hwnd, POINT{x, y}) !=
                         ((surface->pixel(x, y) & 0xFFFFFFu) != 0);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    SelectObject(memoryDC, previous);
    DeleteObject(bitmap);
    DeleteDC(memoryDC);
    ReleaseDC(hwnd, windowDC);
}

TEST_F(OverlayWindowTest, AtAlphaZeroNoPixelTakesInput) {
    MakeLayered(RGB(0, 0, 0), 255);
    QImage* surface = platform::WindowSurface(hwnd);
    // The only pixel that is not black; (30, 30) below stands for the black rest.
    surface->setPixel(10, 10, qRgb(200, 100, 50));
    platform::WindowSurfaceChanged(hwnd);
    auto setLayered = reinterpret_cast<SetLayeredFn>(
        GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes"));
    struct Case {
        BYTE alpha;
        DWORD flags;
        bool picturePixelShown;
        bool blackPixelShown;
    };
    const Case cases[] = {
        {0, LWA_COLORKEY | LWA_ALPHA, false, false},
        {1, LWA_COLORKEY | LWA_ALPHA, true, false},
        {0, LWA_ALPHA, false, false},
        {0, LWA_COLORKEY, true, false},  // the alpha is not in force
        {255, LWA_ALPHA, true, true},
        {0, LWA_COLORKEY | LWA_ALPHA, false, false},  // and back
    };
    // The cases run in order on one window, each call replacing the attributes of the one before.
    // Alpha 1 is enough to show the picture pixel, and alpha 0 hides it only while LWA_ALPHA is
    // set.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.alpha) << " flags " << c.flags);
        setLayered(hwnd, RGB(0, 0, 0), c.alpha, c.flags);
        EXPECT_EQ(platform::WindowShowsPixel(hwnd, POINT{10, 10}), c.picturePixelShown);
        EXPECT_EQ(platform::WindowShowsPixel(hwnd, POINT{30, 30}), c.blackPixelShown);
    }
    // The last case left alpha 0 with both flags in force, so even the coloured pixel refuses the
    // click.
    window.mouse.clear();
    EXPECT_FALSE(platform::SendMouse(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 10}));
    EXPECT_TRUE(window.mouse.empty());
}

TEST_F(OverlayWindowTest, MouseInputArrivesAsMessagesWithKeyFlags) {
    // The window stands away from the screen's origin, so mixed-up coordinates would show: (3, 4)
    // must arrive as (3, 4), not as (103, 54). It is not layered, so its black pixels take input
    // too.
    window.SetWindowPos(&CWnd::wndTop, 100, 50, 64, 48, SWP_SHOWWINDOW);
    struct Input {
        UINT message;
        UINT flags;
        POINT point;
    };
    const Input inputs[] = {
        {WM_MOUSEMOVE, 0, {3, 4}},
        {WM_LBUTTONDOWN, MK_LBUTTON, {5, 6}},
        {WM_MOUSEMOVE, MK_LBUTTON, {7, 8}},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, {9, 10}},
        {WM_LBUTTONUP, 0, {11, 12}},
        {WM_RBUTTONDOWN, MK_RBUTTON, {13, 14}},
        {WM_RBUTTONUP, 0, {63, 47}},
    };
    for (const Input& input : inputs) {
        EXPECT_TRUE(platform::SendMouse(hwnd, input.message, input.flags, input.point));
    }
    // The sizes have to agree before the loop indexes both lists. The last input, (63, 47), is the
    // bottom right pixel of the 64 by 48 client area.
    ASSERT_EQ(window.mouse.size(), std::size(inputs));
    for (size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.mouse[i].message, inputs[i].message);
        EXPECT_EQ(window.mouse[i].flags, inputs[i].flags);
        EXPECT_EQ(window.mouse[i].point.x, inputs[i].point.x);
        EXPECT_EQ(window.mouse[i].point.y, inputs[i].point.y);
    }
}

TEST_F(OverlayWindowTest, OwnedWindowGoesWithItsOwner) {
    RecordingWindow owned;
    ASSERT_TRUE(owned.CreateEx(0, u"Saltiro", nullptr, WS_POPUP, 0, 0, 8, 8, hwnd, nullptr));
    EXPECT_EQ(platform::OwnerOf(owned.GetSafeHwnd()), hwnd);
    // Copied before the owner goes, because the object's own handle is null afterwards and the old
    // value is still needed for the checks.
    const HWND ownedHwnd = owned.GetSafeHwnd();
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.destroys, 1);
    EXPECT_EQ(owned.destroys, 1);
    EXPECT_FALSE(IsWindow(ownedHwnd));
    EXPECT_EQ(owned.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(window.DestroyWindow());  // nothing left to destroy
    EXPECT_EQ(platform::WindowSurface(ownedHwnd), nullptr);
}

TEST_F(OverlayWindowTest, SentAndPostedMessagesReachTheMap) {
    // SendMessageW runs the handler before it returns, so the message is recorded at once and the
    // handler's 0 is the result.
    EXPECT_EQ(window.SendMessageW(WM_USER + 3, 7, 9), 0);
    ASSERT_EQ(window.privateMessages.size(), 1u);
    EXPECT_TRUE(window.PostMessageW(WM_USER + 3, 0, 0));
    EXPECT_EQ(window.privateMessages.size(), 1u);  // queued, not delivered yet
    // Handling the queue delivers the posted message; the wait ends early once the second record
    // is there.
    EXPECT_TRUE(
        platform::PumpMessagesUntil([&] { return window.privateMessages.size() == 2; }, 2000));
    EXPECT_EQ(window.privateMessages[1], (std::pair<WPARAM, LPARAM>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Tiers, OverlayPixelsTest, ::testing::ValuesIn(cpu::TiersToTest()),
                         TierTestName);

}  // namespace
