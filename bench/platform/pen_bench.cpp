// The skeleton overlay's pen drawing on the sensor's 640 x 480: a frame's 16 limbs as width-5
// lines (a pen made, selected and deleted for each, as the overlay does) and the two hand
// circles as width-10 outlines.
//
// Each iteration draws the frame twice on the same picture: once as the layer did before it
// filled wide lines and replayed circles itself (a QPainter and Qt's stroke for every line and
// circle), once through LineTo and Arc. The iteration time is the new way's; the counters qt_us
// (the old way per frame) and x_faster (old / new) compare them side by side.
//
// BM_HandCircles/0 to /2 are the circles alone: still hands (the same two boxes every frame),
// moving hands (centres and radii drifting as the overlay's do, so that box sizes come and go),
// and a size never seen for a while in every frame (each circle a new stroke by Qt, the worst
// case of the kept spans).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "bench/bench_timing.h"
#include "bench/platform/registered_window.h"
#include "platform/gdi.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A standing figure, arms out, as the overlay maps one to the picture.
struct Joint {
    int x;
    int y;
};
constexpr Joint kHead{320, 78}, kNeck{321, 131}, kLeftShoulder{262, 142}, kLeftElbow{224, 213},
    kLeftHand{203, 284}, kRightShoulder{381, 139}, kRightElbow{417, 209}, kRightHand{441, 281},
    kTorso{319, 222}, kLeftHip{286, 301}, kLeftKnee{279, 383}, kLeftFoot{276, 462},
    kRightHip{354, 299}, kRightKnee{362, 381}, kRightFoot{366, 459};
struct LimbLine {
    Joint from;
    Joint to;
};
constexpr LimbLine kLimbs[] = {
    {kHead, kNeck},
    {kNeck, kLeftShoulder},
    {kLeftShoulder, kLeftElbow},
    {kLeftElbow, kLeftHand},
    {kNeck, kRightShoulder},
    {kRightShoulder, kRightElbow},
    {kRightElbow, kRightHand},
    {kLeftShoulder, kTorso},
    {kRightShoulder, kTorso},
    {kTorso, kLeftHip},
    {kLeftHip, kLeftKnee},
    {kLeftKnee, kLeftFoot},
    {kTorso, kRightHip},
    {kRightHip, kRightKnee},
    {kRightKnee, kRightFoot},
    {kLeftHip, kRightHip},
};
constexpr int kLimbPenWidth = 5;
constexpr int kCirclePenWidth = 10;
constexpr COLORREF kLimbColor = RGB(0, 120, 120);
constexpr COLORREF kCircleColor = RGB(255, 0, 0);

// The old LineTo and Arc after their checks: a pen and a painter for every shape.
QPen QtPen(int width, COLORREF color) {
    QPen pen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void QtLine(QImage& picture, Joint from, Joint to, COLORREF color) {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QtPen(kLimbPenWidth, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    painter.end();
}

void QtEllipse(QImage& picture, int left, int top, int right, int bottom) {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QtPen(kCirclePenWidth, kCircleColor));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
    painter.end();
}

struct Box {
    int left;
    int top;
    int right;
    int bottom;
};
constexpr Box kHandCircles[] = {{170, 252, 224, 306}, {420, 255, 466, 301}};

template <typename DrawLine, typename DrawCircle>
void DrawFrame(HDC window, DrawLine drawLine, DrawCircle drawCircle) {
    for (const LimbLine& limb : kLimbs) {
        HPEN pen = CreatePen(PS_SOLID, kLimbPenWidth, kLimbColor);
        HGDIOBJ previous = SelectObject(window, pen);
        MoveToEx(window, limb.from.x, limb.from.y, nullptr);
        drawLine(limb);
        SelectObject(window, previous);
        DeleteObject(pen);
    }
    HPEN pen = CreatePen(PS_SOLID, kCirclePenWidth, kCircleColor);
    HGDIOBJ previous = SelectObject(window, pen);
    for (const Box& box : kHandCircles) {
        drawCircle(box);
    }
    SelectObject(window, previous);
    DeleteObject(pen);
}

// The counters of a benchmark that timed the old way and the new way in turn.
void ReportAgainstQt(benchmark::State& state, double qtSeconds, double newSeconds) {
    state.counters["qt_us"] =
        benchmark::Counter(qtSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_faster"] = newSeconds > 0 ? qtSeconds / newSeconds : 0;
}

void BM_SkeletonOverlayPens(benchmark::State& state) {
    RegisteredWindow target(kWidth, kHeight);
    QImage& surface = target.surface;
    HDC window = GetDC(target.hwnd);
    double qtSeconds = 0;
    double newSeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        DrawFrame(
            window, [&](const LimbLine& limb) { QtLine(surface, limb.from, limb.to, kLimbColor); },
            [&](const Box& b) { QtEllipse(surface, b.left, b.top, b.right, b.bottom); });
        qtSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        DrawFrame(
            window, [&](const LimbLine& limb) { LineTo(window, limb.to.x, limb.to.y); },
            [&](const Box& b) {
                Arc(window, b.left, b.top, b.right, b.bottom, b.left, b.top, b.left, b.top);
            });
        const double seconds = ThreadSeconds() - start;
        newSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    ReleaseDC(target.hwnd, window);
    ReportAgainstQt(state, qtSeconds, newSeconds);
}
BENCHMARK(BM_SkeletonOverlayPens)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

// The limbs alone, without the circles, the same two ways.
void BM_SkeletonLimbs(benchmark::State& state) {
    RegisteredWindow target(kWidth, kHeight);
    QImage& surface = target.surface;
    HDC window = GetDC(target.hwnd);
    double qtSeconds = 0;
    double newSeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        for (const LimbLine& limb : kLimbs) {
            QtLine(surface, limb.from, limb.to, kLimbColor);
        }
        qtSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        HPEN pen = CreatePen(PS_SOLID, kLimbPenWidth, kLimbColor);
        HGDIOBJ previous = SelectObject(window, pen);
        for (const LimbLine& limb : kLimbs) {
            MoveToEx(window, limb.from.x, limb.from.y, nullptr);
            LineTo(window, limb.to.x, limb.to.y);
        }
        SelectObject(window, previous);
        DeleteObject(pen);
        const double seconds = ThreadSeconds() - start;
        newSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    ReleaseDC(target.hwnd, window);
    ReportAgainstQt(state, qtSeconds, newSeconds);
}
BENCHMARK(BM_SkeletonLimbs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

enum class HandMotion { Still, Moving, NewSizeEveryFrame };

// The two hand circles' boxes in frame `frame`, as the overlay works them out: a centre and a
// radius, each edge truncated.
void HandBoxes(HandMotion motion, int frame, Box boxes[2]) {
    if (motion == HandMotion::Still) {
        boxes[0] = kHandCircles[0];
        boxes[1] = kHandCircles[1];
        return;
    }
    for (int hand = 0; hand < 2; ++hand) {
        const double t = frame + 97.0 * hand;
        const double x = 200 + 240 * hand + 60 * std::sin(t / 40);
        const double y = 280 + 40 * std::cos(t / 33);
        if (motion == HandMotion::NewSizeEveryFrame) {
            // 700 sizes in turn, more than are kept.
            const int turn = 2 * frame + hand;
            const int side = 40 + turn % 100;
            const int left = static_cast<int>(x) - side / 2;
            const int top = static_cast<int>(y) - side / 2;
            boxes[hand] = Box{left, top, left + side, top + side + turn / 100 % 7};
            continue;
        }
        const double radius = 34 + 14 * std::sin(t * 2 * M_PI / 150);
        boxes[hand] = Box{static_cast<int>(x - radius), static_cast<int>(y - radius),
                          static_cast<int>(x + radius), static_cast<int>(y + radius)};
    }
}

void BM_HandCircles(benchmark::State& state) {
    const auto motion = static_cast<HandMotion>(state.range(0));
    RegisteredWindow target(kWidth, kHeight);
    QImage& surface = target.surface;
    HDC window = GetDC(target.hwnd);
    HPEN pen = CreatePen(PS_SOLID, kCirclePenWidth, kCircleColor);
    HGDIOBJ previous = SelectObject(window, pen);
    double qtSeconds = 0;
    double newSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        Box boxes[2];
        HandBoxes(motion, frame++, boxes);
        double start = ThreadSeconds();
        for (const Box& b : boxes) {
            QtEllipse(surface, b.left, b.top, b.right, b.bottom);
        }
        qtSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        for (const Box& b : boxes) {
            Arc(window, b.left, b.top, b.right, b.bottom, b.left, b.top, b.left, b.top);
        }
        const double seconds = ThreadSeconds() - start;
        newSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    SelectObject(window, previous);
    DeleteObject(pen);
    ReleaseDC(target.hwnd, window);
    ReportAgainstQt(state, qtSeconds, newSeconds);
}
BENCHMARK(BM_HandCircles)
    ->Arg(static_cast<int>(HandMotion::Still))
    ->Arg(static_cast<int>(HandMotion::Moving))
    ->Arg(static_cast<int>(HandMotion::NewSizeEveryFrame))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
