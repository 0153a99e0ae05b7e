#pragma once
// What the games' tests draw on and compare with: a picture standing in for the off-screen
// picture, reference drawings made straight through the layer, solid test bitmaps, and a
// tracked user's body placed joint by joint.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <memory>

#include "games/game_view.h"
#include "games/player.h"
#include "platform/drawing/framework_dc.h"
#include "tests/games/fixture_joint_source.h"
#include "tests/gdi/gdi_test_support.h"

namespace games_test {

using gdi_test::kUntouched;
using gdi_test::Pixel;

inline uint32_t PixelOf(COLORREF color) {
    return Pixel(GetRValue(color), GetGValue(color), GetBValue(color));
}

// A picture of the given size, every pixel kUntouched at first, drawn on through a device
// context of the layer.
class Picture {
public:
    Picture(int nWidth, int nHeight)
        : m_window(std::make_unique<gdi_test::FakeWindow>(nWidth, nHeight)),
          m_dc(std::make_unique<gdi_test::WindowDC>(*m_window)) {}
    HDC Hdc() const { return m_dc->Get(); }
    CDC* Dc() const { return CDC::FromHandle(m_dc->Get()); }
    const QImage& Image() const { return m_window->Surface(); }
    uint32_t At(int x, int y) const { return m_window->At(x, y); }

private:
    std::unique_ptr<gdi_test::FakeWindow> m_window;
    std::unique_ptr<gdi_test::WindowDC> m_dc;
};

// Pixels in which two pictures of one size differ.
inline int Differences(const QImage& a, const QImage& b) {
    int nDifferent = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            nDifferent += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return nDifferent;
}

// The box around the pixels of one colour; empty when there is none.
inline QRect BoundsOf(const QImage& image, uint32_t pixel) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == pixel) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

inline int CountOf(const QImage& image, uint32_t pixel) {
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            nCount += image.pixel(x, y) == pixel ? 1 : 0;
        }
    }
    return nCount;
}

// A reference drawing: a line or a whole ellipse outline with a fresh solid pen, straight
// through the layer.
inline void ReferenceLine(const Picture& picture, int nPenWidth, COLORREF color, POINT from,
                          POINT to) {
    HPEN hPen = CreatePen(PS_SOLID, nPenWidth, color);
    HGDIOBJ hOld = SelectObject(picture.Hdc(), hPen);
    MoveToEx(picture.Hdc(), from.x, from.y, nullptr);
    LineTo(picture.Hdc(), to.x, to.y);
    SelectObject(picture.Hdc(), hOld);
    DeleteObject(hPen);
}

inline void ReferenceEllipse(const Picture& picture, int nPenWidth, COLORREF color, RECT box) {
    HPEN hPen = CreatePen(PS_SOLID, nPenWidth, color);
    HGDIOBJ hOld = SelectObject(picture.Hdc(), hPen);
    Arc(picture.Hdc(), box.left, box.top, box.right, box.bottom, box.left, box.top, box.left,
        box.top);
    SelectObject(picture.Hdc(), hOld);
    DeleteObject(hPen);
}

// A hand circle as the overlay draws it: a 10-pixel pure red outline.
inline constexpr COLORREF kCircleRed = RGB(255, 0, 0);
inline void ReferenceCircle(const Picture& picture, RECT box) {
    ReferenceEllipse(picture, 10, kCircleRed, box);
}

// A nWidth x nHeight bitmap in one colour, with its left nBlackColumns columns pure black.
class SolidBitmap {
public:
    SolidBitmap(int nWidth, int nHeight, COLORREF color, int nBlackColumns = 0) {
        HDC hDC = CreateCompatibleDC(nullptr);
        m_hBitmap = CreateCompatibleBitmap(hDC, nWidth, nHeight);
        HGDIOBJ hOld = SelectObject(hDC, m_hBitmap);
        gdi_test::Dib dib(nWidth, nHeight);
        for (int y = 0; y < nHeight; ++y) {
            for (int x = 0; x < nWidth; ++x) {
                dib.Set(x, y, x < nBlackColumns ? Pixel(0, 0, 0) : PixelOf(color));
            }
        }
        StretchDIBits(hDC, 0, 0, nWidth, nHeight, 0, 0, nWidth, nHeight, dib.Pixels(), dib.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(hDC, hOld);
        DeleteDC(hDC);
    }
    ~SolidBitmap() { DeleteObject(m_hBitmap); }
    SolidBitmap(const SolidBitmap&) = delete;
    SolidBitmap& operator=(const SolidBitmap&) = delete;
    HBITMAP Get() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap = nullptr;
};

// The depth of the body's head and, at first, of everything else.
inline constexpr float kBodyDepth = 2400.0f;

// A standing body in a 640 x 480 depth map, every joint confident: head at (320, 100), hands
// at (240, 240) (right) and (400, 240) (left), level with the head.
inline void PlaceBody(FixtureJointSource& sensor, UserId nUserId, float fShiftX = 0.0f) {
    struct Placed {
        SkeletonJoint eJoint;
        float x;
        float y;
    };
    static constexpr Placed kBody[] = {
        {JOINT_HEAD, 320, 100},           {JOINT_NECK, 320, 140},
        {JOINT_TORSO, 320, 220},          {JOINT_LEFT_SHOULDER, 360, 140},
        {JOINT_LEFT_ELBOW, 390, 190},     {JOINT_LEFT_HAND, 400, 240},
        {JOINT_RIGHT_SHOULDER, 280, 140}, {JOINT_RIGHT_ELBOW, 250, 190},
        {JOINT_RIGHT_HAND, 240, 240},     {JOINT_LEFT_HIP, 345, 280},
        {JOINT_LEFT_KNEE, 350, 350},      {JOINT_LEFT_FOOT, 350, 420},
        {JOINT_RIGHT_HIP, 295, 280},      {JOINT_RIGHT_KNEE, 290, 350},
        {JOINT_RIGHT_FOOT, 290, 420},
    };
    for (const Placed& joint : kBody) {
        sensor.Place(nUserId, joint.eJoint, joint.x + fShiftX, joint.y, kBodyDepth);
    }
}

// A view of a nWidth x nHeight off-screen picture with nothing switched on and no pictures.
inline GameView ViewOf(int nWidth = 640, int nHeight = 480) {
    GameView view;
    view.m_nFrameWidth = nWidth;
    view.m_nFrameHeight = nHeight;
    return view;
}

// Resets every record before and after each test: the table is global.
class PlayerTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        for (int i = 0; i < PLAYER_COUNT; ++i) {
            ResetPlayer(static_cast<UserId>(i));
            g_aPlayers[i].m_fHeadDepth = 0.0f;
        }
    }
};

}  // namespace games_test
