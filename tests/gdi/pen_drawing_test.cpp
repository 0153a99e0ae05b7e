#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gdi_test_support.h"
#include "platform/drawing/ellipse_outline_cache.h"

namespace {

using gdi_test::FakeWindow;
using gdi_test::kUntouched;
using gdi_test::Pixel;
using gdi_test::WindowDC;
using Rows = std::vector<std::string>;

// 'x' for the pen's colour, '.' for the background, '?' for anything else (a blended pixel).
Rows Marks(const QImage& image, uint32_t pen, uint32_t background) {
    Rows rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t pixel = image.pixel(x, y);
            row += pixel == pen ? 'x' : pixel == background ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Pixels neither pen nor background, and the box around the pen's pixels.
struct Painted {
    int foreign = 0;
    int count = 0;
    QRect bounds;
};

Painted Survey(const QImage& image, uint32_t pen, uint32_t background) {
    Painted painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t pixel = image.pixel(x, y);
            if (pixel == pen) {
                ++painted.count;
                painted.bounds |= QRect(x, y, 1, 1);
            } else if (pixel != background) {
                ++painted.foreign;
            }
        }
    }
    return painted;
}

// A pen selected for the fixture's lifetime, on a window of the given background.
class PenOnWindow : public ::testing::Test {
protected:
    void Start(int width, int height, uint32_t background, int penWidth, COLORREF color) {
        m_window = std::make_unique<FakeWindow>(width, height, background);
        m_dc = std::make_unique<WindowDC>(*m_window);
        m_pen = CreatePen(PS_SOLID, penWidth, color);
        m_previous = SelectObject(m_dc->Get(), m_pen);
    }
    void TearDown() override {
        SelectObject(m_dc->Get(), m_previous);
        EXPECT_EQ(DeleteObject(m_pen), TRUE);
        m_dc.reset();
        m_window.reset();
    }
    HDC Dc() const { return m_dc->Get(); }
    FakeWindow& Window() { return *m_window; }

private:
    std::unique_ptr<FakeWindow> m_window;
    std::unique_ptr<WindowDC> m_dc;
    HPEN m_pen = nullptr;
    HGDIOBJ m_previous = nullptr;
};

TEST_F(PenOnWindow, OnePixelLineLeavesOutItsEndPoint) {
    Start(8, 3, kUntouched, 1, RGB(255, 0, 0));
    MoveToEx(Dc(), 1, 1, nullptr);
    EXPECT_EQ(LineTo(Dc(), 6, 1), TRUE);

    EXPECT_EQ(Marks(Window().Surface(), Pixel(255, 0, 0), kUntouched),
              (Rows{"........", ".xxxxx..", "........"}));
    EXPECT_EQ(Window().Changes(), 1);
}

TEST_F(PenOnWindow, LinesFollowOnFromTheCurrentPosition) {
    Start(5, 5, kUntouched, 1, RGB(0, 255, 0));
    POINT previous{-1, -1};
    MoveToEx(Dc(), 0, 0, &previous);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    LineTo(Dc(), 4, 0);
    LineTo(Dc(), 4, 4);
    MoveToEx(Dc(), 1, 3, &previous);
    EXPECT_EQ(previous.x, 4);
    EXPECT_EQ(previous.y, 4);

    EXPECT_EQ(Marks(Window().Surface(), Pixel(0, 255, 0), kUntouched),
              (Rows{"xxxxx", "....x", "....x", "....x", "....."}));
}

TEST_F(PenOnWindow, WideLineOnBlackHasNoBlendedEdge) {
    Start(24, 20, Pixel(0, 0, 0), 5, RGB(0, 120, 120));
    MoveToEx(Dc(), 3, 3, nullptr);
    LineTo(Dc(), 19, 15);

    const QImage& surface = Window().Surface();
    const Painted painted = Survey(surface, Pixel(0, 120, 120), Pixel(0, 0, 0));
    EXPECT_EQ(painted.foreign, 0);
    for (const QPoint p : {QPoint(3, 3), QPoint(11, 9), QPoint(19, 15)}) {
        EXPECT_EQ(surface.pixel(p), Pixel(0, 120, 120)) << p.x() << ", " << p.y();
    }
    // Round ends reach half the width beyond the end points, and no further.
    EXPECT_GE(painted.bounds.left(), 0);
    EXPECT_LE(painted.bounds.right(), 22);
    EXPECT_EQ(surface.pixel(19, 3), Pixel(0, 0, 0));
    EXPECT_EQ(surface.pixel(3, 15), Pixel(0, 0, 0));
}

TEST_F(PenOnWindow, ArcWithEqualEndsDrawsTheWholeOutlineInsideItsBox) {
    Start(60, 50, kUntouched, 1, RGB(255, 0, 0));
    EXPECT_EQ(Arc(Dc(), 10, 10, 50, 40, 10, 10, 10, 10), TRUE);

    const QImage& surface = Window().Surface();
    const Painted painted = Survey(surface, Pixel(255, 0, 0), kUntouched);
    EXPECT_EQ(painted.foreign, 0);
    EXPECT_EQ(painted.bounds, QRect(QPoint(10, 10), QPoint(49, 39)));
    EXPECT_EQ(surface.pixel(30, 25), kUntouched);
    // A closed outline: every row between top and bottom meets it on both sides of the centre.
    for (int y = 11; y < 39; ++y) {
        int left = 0;
        int right = 0;
        for (int x = 0; x < 60; ++x) {
            if (surface.pixel(x, y) == Pixel(255, 0, 0)) {
                (x < 30 ? left : right) += 1;
            }
        }
        EXPECT_GT(left, 0) << "row " << y;
        EXPECT_GT(right, 0) << "row " << y;
    }
}

TEST_F(PenOnWindow, HandCircleOnBlackStaysPureRedOrBlack) {
    Start(80, 80, Pixel(0, 0, 0), 10, RGB(255, 0, 0));
    Arc(Dc(), 20, 20, 61, 61, 20, 20, 20, 20);

    const QImage& surface = Window().Surface();
    const Painted painted = Survey(surface, Pixel(255, 0, 0), Pixel(0, 0, 0));
    EXPECT_EQ(painted.foreign, 0);
    EXPECT_EQ(surface.pixel(40, 40), Pixel(0, 0, 0));
    for (const QPoint p : {QPoint(20, 40), QPoint(60, 40), QPoint(40, 20), QPoint(40, 60)}) {
        EXPECT_EQ(surface.pixel(p), Pixel(255, 0, 0)) << p.x() << ", " << p.y();
    }
    // The pen straddles the outline: half its width on either side.
    EXPECT_GE(painted.bounds.left(), 14);
    EXPECT_LE(painted.bounds.right(), 66);
}

TEST_F(PenOnWindow, ArcRunsCounterClockwiseFromStartToEnd) {
    Start(60, 60, kUntouched, 1, RGB(0, 0, 255));
    // From the ray to the right (3 o'clock) to the ray upwards (12 o'clock): the upper right.
    Arc(Dc(), 10, 10, 51, 51, 55, 30, 30, 0);
    const Painted quarter = Survey(Window().Surface(), Pixel(0, 0, 255), kUntouched);
    EXPECT_GT(quarter.count, 10);
    EXPECT_GE(quarter.bounds.left(), 29);
    EXPECT_LE(quarter.bounds.bottom(), 31);

    Window().Surface().fill(kUntouched);
    // The other way round: the three other quarters.
    Arc(Dc(), 10, 10, 51, 51, 30, 0, 55, 30);
    const QImage& surface = Window().Surface();
    const Painted rest = Survey(surface, Pixel(0, 0, 255), kUntouched);
    EXPECT_EQ(rest.bounds, QRect(QPoint(10, 10), QPoint(50, 50)));
    EXPECT_EQ(surface.pixel(48, 18), kUntouched);  // the upper right stays empty
}

TEST_F(PenOnWindow, ShapesOffTheWindowOrWithoutSizeDrawNothing) {
    Start(10, 10, kUntouched, 5, RGB(255, 0, 0));
    MoveToEx(Dc(), -30, -30, nullptr);
    EXPECT_EQ(LineTo(Dc(), -10, -8), TRUE);
    EXPECT_EQ(Arc(Dc(), 20, 20, 40, 40, 20, 20, 20, 20), TRUE);
    EXPECT_EQ(Arc(Dc(), 2, 2, 2, 8, 2, 2, 2, 2), TRUE);
    EXPECT_EQ(Arc(Dc(), 2, 2, 8, 2, 2, 2, 2, 2), TRUE);

    EXPECT_EQ(Survey(Window().Surface(), Pixel(255, 0, 0), kUntouched).count, 0);
    EXPECT_EQ(Window().Changes(), 0);
}

TEST_F(PenOnWindow, ABlackPenPaintsBlack) {
    Start(4, 1, kUntouched, 1, RGB(0, 0, 0));
    MoveToEx(Dc(), 0, 0, nullptr);
    LineTo(Dc(), 4, 0);
    EXPECT_EQ(Marks(Window().Surface(), Pixel(0, 0, 0), kUntouched), (Rows{"xxxx"}));
}

// Wide outlines are Qt's aliased strokes pixel for pixel: round ends and joins, no blending.
// Each picture is drawn on shape after shape, as a frame's limbs and circles are, and compared
// with the same strokes painted straight into a copy; two pictures of different sizes take
// turns, so that nothing of one shape is left over in the next.
TEST(Pens, WideOutlinesMatchQtsAliasedStroke) {
    struct Canvas {
        Canvas(int width, int height) : window(width, height, Pixel(0, 0, 0)), dc(window) {
            expected = window.Surface().copy();
        }
        FakeWindow window;
        WindowDC dc;
        QImage expected;
    };
    Canvas canvases[2] = {Canvas(200, 150), Canvas(97, 211)};
    std::mt19937 random(12345);
    const int widths[] = {2, 3, 4, 5, 6, 7, 10, 13};
    for (int step = 0; step < 600; ++step) {
        Canvas& canvas = canvases[step % 2];
        const int pictureWidth = canvas.expected.width();
        const int pictureHeight = canvas.expected.height();
        const int width = widths[random() % std::size(widths)];
        const COLORREF color = RGB(random() % 256, random() % 256, 1 + random() % 255);
        auto coordinate = [&](int size) { return static_cast<int>(random() % (size + 40)) - 20; };
        const int x0 = coordinate(pictureWidth);
        const int y0 = coordinate(pictureHeight);
        const int x1 =
            step % 3 == 0 ? x0 + static_cast<int>(random() % 5) : coordinate(pictureWidth);
        const int y1 = coordinate(pictureHeight);

        QPen pen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        QPainter painter(&canvas.expected);
        painter.setPen(pen);
        HPEN hPen = CreatePen(PS_SOLID, width, color);
        HGDIOBJ previous = SelectObject(canvas.dc.Get(), hPen);
        const bool ellipse = step % 4 >= 2;
        if (ellipse) {
            const int left = std::min(x0, x1);
            const int top = std::min(y0, y1);
            const int right = std::max(x0, x1) + 2;
            const int bottom = std::max(y0, y1) + 2;
            painter.drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
            Arc(canvas.dc.Get(), left, top, right, bottom, left, top, left, top);
        } else {
            painter.drawLine(x0, y0, x1, y1);
            MoveToEx(canvas.dc.Get(), x0, y0, nullptr);
            LineTo(canvas.dc.Get(), x1, y1);
        }
        painter.end();
        SelectObject(canvas.dc.Get(), previous);
        DeleteObject(hPen);

        int differences = 0;
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < pictureWidth; ++x) {
                differences += canvas.window.At(x, y) != canvas.expected.pixel(x, y);
            }
        }
        ASSERT_EQ(differences, 0) << "step " << step << (ellipse ? " ellipse " : " line ") << x0
                                  << "," << y0 << " " << x1 << "," << y1 << " width " << width;
    }
}

// A black window and a copy of it. Each line goes into the window through LineTo and into the
// copy as Qt's own aliased stroke with the same pen; the pixels the pen can reach are compared
// and then cleared in both, so that lines are checked one at a time on one picture.
class AgainstQtsStroke {
public:
    AgainstQtsStroke(int width, int height)
        : m_window(width, height, Pixel(0, 0, 0)), m_dc(m_window) {
        m_expected = m_window.Surface().copy();
    }

    // Pixels that differ between LineTo and Qt for the line from (x0, y0) to (x1, y1).
    int Differences(int x0, int y0, int x1, int y1, int penWidth) {
        return Compare(
            QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                  QPoint(std::max(x0, x1), std::max(y0, y1))),
            penWidth, [&](QPainter& painter) { painter.drawLine(x0, y0, x1, y1); },
            [&](HDC dc) {
                MoveToEx(dc, x0, y0, nullptr);
                LineTo(dc, x1, y1);
            });
    }

    // The same for the whole outline of the ellipse in the box from (left, top) to (right,
    // bottom), right and bottom left out.
    int EllipseDifferences(int left, int top, int right, int bottom, int penWidth) {
        return Compare(
            QRect(QPoint(left, top), QPoint(right, bottom)), penWidth,
            [&](QPainter& painter) {
                painter.drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
            },
            [&](HDC dc) { Arc(dc, left, top, right, bottom, left, top, left, top); });
    }

    // The same for the arc of that ellipse from `startAngle` counter-clockwise through `span`
    // degrees, both multiples of 90, its ends given to Arc as points on the box's axes (the box's
    // width and height less one are even, so that its centre is a pixel).
    int ArcDifferences(int left, int top, int right, int bottom, int startAngle, int span,
                       int penWidth) {
        const int cx = (left + right - 1) / 2;
        const int cy = (top + bottom - 1) / 2;
        auto axisPoint = [&](int angle) {
            switch ((angle % 360 + 360) % 360) {
                case 0:
                    return QPoint(right + 3, cy);
                case 90:
                    return QPoint(cx, top - 3);
                case 180:
                    return QPoint(left - 3, cy);
                default:
                    return QPoint(cx, bottom + 3);
            }
        };
        const QPoint from = axisPoint(startAngle);
        const QPoint to = axisPoint(startAngle + span);
        const QRectF box(left, top, right - left - 1, bottom - top - 1);
        return Compare(
            QRect(QPoint(left, top), QPoint(right, bottom)), penWidth,
            [&](QPainter& painter) {
                QPainterPath path;
                path.arcMoveTo(box, startAngle);
                path.arcTo(box, startAngle, span);
                painter.drawPath(path);
            },
            [&](HDC dc) { Arc(dc, left, top, right, bottom, from.x(), from.y(), to.x(), to.y()); });
    }

    // Whether both pictures are black again: no shape reached past where it was compared.
    bool Clean() {
        QImage black(m_expected.size(), QImage::Format_RGB32);
        black.fill(Pixel(0, 0, 0));
        return m_expected == black && m_window.Surface() == black;
    }

private:
    // Draws with Qt's painter into the copy and through the device context into the window, then
    // compares and clears the bounds widened by the pen.
    template <typename Paint, typename Draw>
    int Compare(const QRect& bounds, int penWidth, Paint paint, Draw draw) {
        const COLORREF color = RGB(200, 40, 90);
        QPen pen{QColor(200, 40, 90)};
        pen.setWidth(penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        {
            QPainter painter(&m_expected);
            painter.setPen(pen);
            paint(painter);
        }
        HPEN hPen = CreatePen(PS_SOLID, penWidth, color);
        HGDIOBJ previous = SelectObject(m_dc.Get(), hPen);
        draw(m_dc.Get());
        SelectObject(m_dc.Get(), previous);
        DeleteObject(hPen);

        const QRect reach =
            bounds.adjusted(-penWidth, -penWidth, penWidth, penWidth) & m_expected.rect();
        QImage& actual = m_window.Surface();
        int differences = 0;
        for (int y = reach.top(); y <= reach.bottom(); ++y) {
            auto* expectedRow = reinterpret_cast<uint32_t*>(m_expected.scanLine(y));
            auto* actualRow = reinterpret_cast<uint32_t*>(actual.scanLine(y));
            for (int x = reach.left(); x <= reach.right(); ++x) {
                differences += expectedRow[x] != actualRow[x];
                expectedRow[x] = Pixel(0, 0, 0);
                actualRow[x] = Pixel(0, 0, 0);
            }
        }
        return differences;
    }

    FakeWindow m_window;
    WindowDC m_dc;
    QImage m_expected;
};

// Every short line, in every direction, for the widths the program and its tests use, from
// start points whose coordinates differ in size (the stroke's arithmetic rounds differently).
TEST(Pens, WideLinesMatchQtsStrokeForEveryShortStep) {
    AgainstQtsStroke compare(640, 480);
    const QPoint starts[] = {QPoint(70, 60), QPoint(333, 251), QPoint(589, 431)};
    for (int width = 2; width <= 13; ++width) {
        for (const QPoint start : starts) {
            for (int dy = -40; dy <= 40; ++dy) {
                for (int dx = -40; dx <= 40; ++dx) {
                    ASSERT_EQ(compare.Differences(start.x(), start.y(), start.x() + dx,
                                                  start.y() + dy, width),
                              0)
                        << "width " << width << " from " << start.x() << "," << start.y() << " by "
                        << dx << "," << dy;
                }
            }
        }
    }
}

// Lines that leave the picture on each side, from start points just inside and just outside.
TEST(Pens, WideLinesMatchQtsStrokeAcrossThePicturesEdges) {
    const int pictureWidth = 120;
    const int pictureHeight = 90;
    AgainstQtsStroke compare(pictureWidth, pictureHeight);
    std::vector<QPoint> starts;
    for (int offset = -7; offset <= 7; ++offset) {
        starts.emplace_back(offset, 45);
        starts.emplace_back(pictureWidth - 1 + offset, 40);
        starts.emplace_back(60, offset);
        starts.emplace_back(55, pictureHeight - 1 + offset);
    }
    for (const int width : {2, 3, 5, 10, 13}) {
        for (const QPoint start : starts) {
            for (int dy = -25; dy <= 25; dy += 2) {
                for (int dx = -25; dx <= 25; dx += 2) {
                    ASSERT_EQ(compare.Differences(start.x(), start.y(), start.x() + dx,
                                                  start.y() + dy, width),
                              0)
                        << "width " << width << " from " << start.x() << "," << start.y() << " by "
                        << dx << "," << dy;
                }
            }
        }
    }
    EXPECT_TRUE(compare.Clean());
}

// Random lines: the limbs' width 5 at any angle and length up to 400, other widths up to 80
// (past what is filled directly), anywhere on, partly on or off the picture, and a few with
// coordinates far outside it.
TEST(Pens, WideLinesMatchQtsStrokeAtAnyAngleLengthAndPlace) {
    AgainstQtsStroke compare(640, 480);
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (int step = 0; step < 20000; ++step) {
        const int width = step % 2 == 0 ? 5 : 2 + static_cast<int>(random() % 79);
        const double length = static_cast<double>(random() % 401);
        const double direction = angle(random);
        const int far = step % 100 == 0 ? 40000 : 0;
        const int x0 = static_cast<int>(random() % 1540) - 450 - far;
        const int y0 = static_cast<int>(random() % 1380) - 450;
        const int x1 = x0 + far + static_cast<int>(std::lround(length * std::cos(direction)));
        const int y1 = y0 + static_cast<int>(std::lround(length * std::sin(direction)));
        ASSERT_EQ(compare.Differences(x0, y0, x1, y1, width), 0)
            << "step " << step << " " << x0 << "," << y0 << " " << x1 << "," << y1 << " width "
            << width;
    }
    EXPECT_TRUE(compare.Clean());
}

// Every ellipse outline in a box of up to 40 x 40, for the hand circles' width and others, at
// two places; then random ones up to 300 across, partly or wholly off the picture.
TEST(Pens, WideEllipsesMatchQtsStroke) {
    AgainstQtsStroke compare(640, 480);
    for (const int width : {2, 3, 5, 10, 13}) {
        for (const QPoint at : {QPoint(100, 90), QPoint(517, 389)}) {
            for (int h = 1; h <= 40; ++h) {
                for (int w = 1; w <= 40; ++w) {
                    ASSERT_EQ(
                        compare.EllipseDifferences(at.x(), at.y(), at.x() + w, at.y() + h, width),
                        0)
                        << "width " << width << " box " << w << " x " << h << " at " << at.x()
                        << "," << at.y();
                }
            }
        }
    }
    std::mt19937 random(77);
    for (int step = 0; step < 3000; ++step) {
        const int width = 2 + static_cast<int>(random() % 20);
        const int left = static_cast<int>(random() % 1000) - 300;
        const int top = static_cast<int>(random() % 900) - 300;
        const int right = left + 1 + static_cast<int>(random() % 300);
        const int bottom = top + 1 + static_cast<int>(random() % 300);
        ASSERT_EQ(compare.EllipseDifferences(left, top, right, bottom, width), 0)
            << "step " << step << " box " << left << "," << top << " " << right << "," << bottom
            << " width " << width;
    }
    EXPECT_TRUE(compare.Clean());
}

// Places for a box of `size` pixels along one side of a picture of `pictureSize` whose outline
// reaches `reach` pixels beyond the box: partly off the near edge, in each power-of-two band of
// coordinates from 8 up to the picture's size (the coordinates' last bits round to a different
// step in each), across the bands' boundaries, and partly off the far edge.
std::vector<int> PlacesAlong(int size, int reach, int pictureSize, std::mt19937& random) {
    auto between = [&](int low, int high) {
        return high <= low ? low : low + static_cast<int>(random() % (high - low));
    };
    std::vector<int> places = {between(-size - reach + 1, 0)};
    for (int band = 8; band < pictureSize; band *= 2) {
        places.push_back(between(band, std::min(2 * band, pictureSize) - size - reach));
        places.push_back(between(band - size - reach, band + reach));
    }
    places.push_back(between(pictureSize - size, pictureSize + reach));
    return places;
}

// A picture reaching into the last band of coordinates whose outlines are replayed, for the
// outline of a w x h box drawn once, or twice (the second time from the spans kept from the
// first), at places from PlacesAlong on both axes.
class OutlinesAllOver {
public:
    OutlinesAllOver() : m_compare(kWidth, kHeight) {}

    ::testing::AssertionResult Match(int w, int h, int penWidth, bool twice) {
        const std::vector<int> lefts = PlacesAlong(w, penWidth, kWidth, m_random);
        const std::vector<int> tops = PlacesAlong(h, penWidth, kHeight, m_random);
        for (int turn = 0; turn < (twice ? 2 : 1); ++turn) {
            const int left = lefts[m_random() % lefts.size()];
            const int top = tops[m_random() % tops.size()];
            const int differences =
                m_compare.EllipseDifferences(left, top, left + w, top + h, penWidth);
            if (differences != 0) {
                return ::testing::AssertionFailure()
                       << differences << " pixels differ: box " << w << " x " << h << " at " << left
                       << "," << top << " width " << penWidth << " turn " << turn;
            }
        }
        return ::testing::AssertionSuccess();
    }
    bool Clean() { return m_compare.Clean(); }

private:
    static constexpr int kWidth = 2000;
    static constexpr int kHeight = 1990;
    AgainstQtsStroke m_compare;
    std::mt19937 m_random{4242};
};

// The hand circles' pen on every box from 1 x 1 to 200 x 200, one box in three drawn again.
TEST(Pens, HandCircleOutlinesMatchQtsStrokeForEveryBoxSize) {
    OutlinesAllOver outlines;
    for (int h = 1; h <= 200; ++h) {
        for (int w = 1; w <= 200; ++w) {
            ASSERT_TRUE(outlines.Match(w, h, 10, (w + h) % 3 == 0));
        }
    }
    EXPECT_TRUE(outlines.Clean());
}

// The other pens whose outlines are replayed on every small box (where the pens of other widths
// have boxes that differ), then every such pen on boxes of random sizes up to the largest
// replayed.
TEST(Pens, ReplayedPensMatchQtsStrokeOnSmallBoxesAndAtRandom) {
    OutlinesAllOver outlines;
    for (const int penWidth : platform::gdi::kCachedOutlinePens) {
        if (penWidth == 10) {
            continue;  // above
        }
        for (int h = 1; h <= 48; ++h) {
            for (int w = 1; w <= 48; ++w) {
                ASSERT_TRUE(outlines.Match(w, h, penWidth, (w + h) % 3 == 0));
            }
        }
    }
    std::mt19937 random(31);
    const int pens = static_cast<int>(std::size(platform::gdi::kCachedOutlinePens));
    for (int step = 0; step < 3000; ++step) {
        const int penWidth = platform::gdi::kCachedOutlinePens[random() % pens];
        const int w = 1 + static_cast<int>(random() % platform::gdi::kMaxCachedOutlineBox);
        const int h = 1 + static_cast<int>(random() % platform::gdi::kMaxCachedOutlineBox);
        ASSERT_TRUE(outlines.Match(w, h, penWidth, step % 2 == 0)) << "step " << step;
    }
    EXPECT_TRUE(outlines.Clean());
}

// Boxes whose size wanders as a hand's circle does, with pens of several widths taking turns, at
// places all over and partly off a picture: each outline must be its own size's and pen's, placed
// and clipped where it is drawn. Now and then more other sizes than are kept at once come in
// between, so that the wandering sizes are found again in the places of others.
TEST(Pens, RepeatedOutlinesAreReplayedForTheirOwnSizeAndPenAndPlace) {
    const int pictureWidth = 700;
    const int pictureHeight = 530;
    AgainstQtsStroke compare(pictureWidth, pictureHeight);
    std::mt19937 random(99);
    const int pens[] = {10, 10, 10, 2, 4, 8, 5};  // 5 is left to Qt
    int w = 60;
    int h = 60;
    for (int step = 0; step < 8000; ++step) {
        if (step % 2000 == 1000) {
            for (int other = 0; other < platform::gdi::kCachedOutlineSizes + 20; ++other) {
                const int size = 170 + other % 80;
                const int left = static_cast<int>(random() % pictureWidth) - size / 2;
                const int top = static_cast<int>(random() % pictureHeight) - size / 2;
                ASSERT_EQ(
                    compare.EllipseDifferences(left, top, left + size, top + size + other / 80, 10),
                    0)
                    << "other " << other;
            }
        }
        auto wander = [&](int size) {
            return std::clamp(size + static_cast<int>(random() % 5) - 2, 1, 160);
        };
        w = wander(w);
        h = step % 7 == 0 ? w : wander(h);
        const int penWidth = pens[random() % std::size(pens)];
        const int left = static_cast<int>(random() % (pictureWidth + w + 40)) - w - 20;
        const int top = static_cast<int>(random() % (pictureHeight + h + 40)) - h - 20;
        ASSERT_EQ(compare.EllipseDifferences(left, top, left + w, top + h, penWidth), 0)
            << "step " << step << " box " << w << " x " << h << " at " << left << "," << top
            << " width " << penWidth;
    }
    EXPECT_TRUE(compare.Clean());
}

// Arcs of a quarter, a half and three quarters of ellipses, from each axis, round-ended.
TEST(Pens, WideArcsMatchQtsStroke) {
    AgainstQtsStroke compare(400, 300);
    std::mt19937 random(78);
    for (int step = 0; step < 1500; ++step) {
        const int width = step % 2 == 0 ? 10 : 2 + static_cast<int>(random() % 14);
        const int left = static_cast<int>(random() % 460) - 30;
        const int top = static_cast<int>(random() % 360) - 30;
        const int right = left + 3 + 2 * static_cast<int>(random() % 80);
        const int bottom = top + 3 + 2 * static_cast<int>(random() % 80);
        const int start = 90 * static_cast<int>(random() % 4);
        const int span = 90 * (1 + static_cast<int>(random() % 3));
        ASSERT_EQ(compare.ArcDifferences(left, top, right, bottom, start, span, width), 0)
            << "step " << step << " box " << left << "," << top << " " << right << "," << bottom
            << " from " << start << " through " << span << " width " << width;
    }
    EXPECT_TRUE(compare.Clean());
}

TEST(Pens, OnlySolidPensExistAndWidthZeroDrawsOnePixel) {
    EXPECT_EQ(CreatePen(1, 1, RGB(1, 2, 3)), nullptr);

    FakeWindow window(4, 3);
    WindowDC dc(window);
    HPEN thin = CreatePen(PS_SOLID, 0, RGB(9, 9, 9));
    ASSERT_NE(thin, nullptr);
    HGDIOBJ previous = SelectObject(dc.Get(), thin);
    MoveToEx(dc.Get(), 0, 1, nullptr);
    LineTo(dc.Get(), 3, 1);
    SelectObject(dc.Get(), previous);
    DeleteObject(thin);

    EXPECT_EQ(Marks(window.Surface(), Pixel(9, 9, 9), kUntouched), (Rows{"....", "xxx.", "...."}));
}

TEST(Pens, DrawingWithoutAPictureIsRefusedOrKeptBlack) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(LineTo(screen, 5, 5), FALSE);
    EXPECT_EQ(Arc(screen, 0, 0, 5, 5, 0, 0, 0, 0), FALSE);
    ReleaseDC(nullptr, screen);

    HDC fresh = CreateCompatibleDC(nullptr);
    HPEN white = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    HGDIOBJ previous = SelectObject(fresh, white);
    EXPECT_EQ(LineTo(fresh, 5, 5), TRUE);
    FakeWindow window(1, 1);
    WindowDC dc(window);
    BitBlt(dc.Get(), 0, 0, 1, 1, fresh, 0, 0, SRCCOPY);
    EXPECT_EQ(window.At(0, 0), Pixel(0, 0, 0));
    SelectObject(fresh, previous);
    DeleteObject(white);
    DeleteDC(fresh);
}

}  // namespace
