#include "platform/drawing/wide_line_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gdi {
namespace {

struct PointF {
    double x;
    double y;
};

// QLineF's arithmetic, operation for operation.
struct Segment {
    PointF p1;
    PointF p2;

    double Dx() const { return p2.x - p1.x; }
    double Dy() const { return p2.y - p1.y; }
    double Length() const { return std::hypot(Dx(), Dy()); }
    void SetLength(double length) {
        const double old = Length();
        if (old > 0) {
            const double unitX = Dx() / old;
            const double unitY = Dy() / old;
            p2 = PointF{p1.x + length * unitX, p1.y + length * unitY};
        }
    }
    void Translate(double dx, double dy) {
        p1 = PointF{p1.x + dx, p1.y + dy};
        p2 = PointF{p2.x + dx, p2.y + dy};
    }
    // Qt's normalVector: a quarter turn from the line, same length, from p1.
    Segment Normal() const { return Segment{p1, PointF{p1.x + Dy(), p1.y - Dx()}}; }
};

// The control-point distance of a quarter circle drawn as a cubic Bézier, as Qt writes it.
constexpr double kKappa = 0.5522847498;
// How far a flattened curve may stray from the true one, as the raster engine flattens.
constexpr double kFlatness = 0.25;
// Deepest subdivision of one curve.
constexpr int kMaxSubdivision = 9;

struct Vertex {
    int x;  // 1/64 pixel
    int y;
};

int ToSubpixel(double value) {
    const double scaled = value * 64;
    return static_cast<int>(scaled + std::copysign(0.5, scaled));
}

// The outline in 1/64 pixel, built as Qt's outline mapper builds it: vertices are doubles until
// the whole contour is known, then rounded.
class Outline {
public:
    void MoveTo(PointF p) {
        m_points.clear();
        m_points.push_back(p);
    }
    void LineTo(PointF p) { m_points.push_back(p); }
    PointF Last() const { return m_points.back(); }

    // Flattens the cubic from the last point (QBezier::addToPolygon with the engine's flatness).
    void CubicTo(PointF c1, PointF c2, PointF end) {
        struct Bezier {
            double x1, y1, x2, y2, x3, y3, x4, y4;
        };
        Bezier stack[kMaxSubdivision + 1];
        int levels[kMaxSubdivision + 1];
        const PointF start = Last();
        stack[0] = Bezier{start.x, start.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y};
        levels[0] = kMaxSubdivision;
        int top = 0;
        while (top >= 0) {
            Bezier* b = &stack[top];
            const double y4y1 = b->y4 - b->y1;
            const double x4x1 = b->x4 - b->x1;
            double l = std::abs(x4x1) + std::abs(y4y1);
            double d;
            if (l > 1.) {
                d = std::abs((x4x1) * (b->y1 - b->y2) - (y4y1) * (b->x1 - b->x2)) +
                    std::abs((x4x1) * (b->y1 - b->y3) - (y4y1) * (b->x1 - b->x3));
            } else {
                d = std::abs(b->x1 - b->x2) + std::abs(b->y1 - b->y2) + std::abs(b->x1 - b->x3) +
                    std::abs(b->y1 - b->y3);
                l = 1.;
            }
            if (d < kFlatness * l || levels[top] == 0) {
                m_points.push_back(PointF{b->x4, b->y4});
                --top;
                continue;
            }
            // The first half goes on top of the stack, the second half stays where it was.
            const Bezier o = *b;
            Bezier* first = b + 1;
            Bezier* second = b;
            const double cx = (o.x2 + o.x3) * .5;
            first->x2 = (o.x1 + o.x2) * .5;
            second->x3 = (o.x3 + o.x4) * .5;
            first->x1 = o.x1;
            second->x4 = o.x4;
            first->x3 = (first->x2 + cx) * .5;
            second->x2 = (second->x3 + cx) * .5;
            first->x4 = second->x1 = (first->x3 + second->x2) * .5;
            const double cy = (o.y2 + o.y3) * .5;
            first->y2 = (o.y1 + o.y2) * .5;
            second->y3 = (o.y3 + o.y4) * .5;
            first->y1 = o.y1;
            second->y4 = o.y4;
            first->y3 = (first->y2 + cy) * .5;
            second->y2 = (second->y3 + cy) * .5;
            first->y4 = second->y1 = (first->y3 + second->y2) * .5;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }

    // Closes the contour and rounds it to 1/64 pixel.
    const std::vector<Vertex>& Finish() {
        const PointF first = m_points.front();
        const PointF last = m_points.back();
        if (first.x != last.x || first.y != last.y) {
            m_points.push_back(first);
        }
        m_vertices.resize(m_points.size());
        for (size_t i = 0; i < m_points.size(); ++i) {
            m_vertices[i] = Vertex{ToSubpixel(m_points[i].x), ToSubpixel(m_points[i].y)};
        }
        return m_vertices;
    }

private:
    std::vector<PointF> m_points;
    std::vector<Vertex> m_vertices;
};

// A round end around `focal`, from the end of `previous` (the side just drawn) to the start of
// `next` (the side that follows): two quarter circles.
void RoundCap(Outline& outline, PointF focal, const Segment& previous, const Segment& next,
              double offset) {
    Segment l1 = previous;
    l1.Translate(l1.Dx(), l1.Dy());
    l1.SetLength(kKappa * offset);
    Segment l2{focal, previous.p2};
    l2.Translate(-l2.Dy(), l2.Dx());
    l2.SetLength(kKappa * offset);
    outline.CubicTo(l1.p2, l2.p2, l2.p1);

    l2 = Segment{l2.p1, PointF{l2.p1.x - l2.Dx(), l2.p1.y - l2.Dy()}};
    l1.Translate(next.p1.x - l1.p1.x, next.p1.y - l1.p1.y);
    outline.CubicTo(l2.p2, l1.p2, l1.p1);
}

// The stroke of one line: the side to the left of its direction on screen, the far end, the
// other side backwards, the near end.
void StrokeLine(Outline& outline, PointF from, PointF to, double width) {
    const double offset = width / 2;
    Segment forward{from, to};
    Segment normal = forward.Normal();
    normal.SetLength(offset);
    forward.Translate(normal.Dx(), normal.Dy());

    Segment backward{to, from};
    Segment backNormal = backward.Normal();
    backNormal.SetLength(offset);
    backward.Translate(backNormal.Dx(), backNormal.Dy());

    outline.MoveTo(forward.p1);
    outline.LineTo(forward.p2);
    RoundCap(outline, to, forward, backward, offset);
    const PointF capEnd = outline.Last();
    outline.LineTo(backward.p2);
    RoundCap(outline, from, Segment{capEnd, backward.p2}, forward, offset);
}

// 16.16 fixed point, as the scan converter keeps edge positions.
constexpr int kFixedShift = 16;
constexpr int64_t kFixedOne = int64_t{1} << kFixedShift;
constexpr int64_t kFixedHalf = kFixedOne / 2;

struct Edge {
    int64_t x;      // 16.16, at the centre of row `top`, half a pixel added
    int64_t slope;  // 16.16 per row
    int top;
    int bottom;
    int winding;
};

// Fills a closed polygon as Qt's aliased scan converter does, sampling pixel centres: a row takes
// the pixels whose centres lie between the crossings of its centre line, a crossing exactly at a
// centre counting as inside on the left and outside on the right. Only for a polygon that goes
// down once and up once (a convex one, as a line's outline is), whose rows are one span each.
class ScanConverter {
public:
    // False, having drawn nothing, for a polygon of any other shape.
    bool Fill(const std::vector<Vertex>& polygon, QImage& image, uint32_t pixel) {
        if (!GoesDownOnceAndUpOnce(polygon)) {
            return false;
        }
        const int width = image.width();
        const int height = image.height();
        int minY = polygon.front().y;
        int maxY = minY;
        for (const Vertex& v : polygon) {
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        const int top = std::max(0, (minY + 32) >> 6);
        const int bottom = std::min(height - 1, (maxY - 32) >> 6);
        if (top > bottom) {
            return true;
        }

        m_edges.clear();
        for (size_t i = 0; i + 1 < polygon.size(); ++i) {
            AddEdge(polygon[i], polygon[i + 1], top, bottom);
        }
        if (m_edges.empty()) {
            return true;
        }

        const int rows = bottom - top + 1;
        uchar* bits = image.bits() + image.bytesPerLine() * top;
        const qsizetype stride = image.bytesPerLine();
        FillMonotone(rows, top, width, bits, stride, pixel);
        return true;
    }

private:
    static bool GoesDownOnceAndUpOnce(const std::vector<Vertex>& polygon) {
        int turns = 0;
        int previous = 0;
        int first = 0;
        for (size_t i = 0; i + 1 < polygon.size(); ++i) {
            const int dy = polygon[i + 1].y - polygon[i].y;
            if (dy == 0) {
                continue;
            }
            const int direction = dy > 0 ? 1 : -1;
            if (first == 0) {
                first = direction;
            } else if (direction != previous) {
                ++turns;
            }
            previous = direction;
        }
        turns += previous != first;
        return turns == 2;
    }

    // Every row between the polygon's top and bottom is crossed once by the chain of edges going
    // down and once by the chain going up, since each edge takes the rows whose centres lie in
    // (its top, its bottom]; the row is the one span between the two crossings.
    void FillMonotone(int rows, int top, int width, uchar* bits, qsizetype stride, uint32_t pixel) {
        m_down.resize(static_cast<size_t>(rows));
        m_up.resize(static_cast<size_t>(rows));
        for (const Edge& e : m_edges) {
            int* crossings = (e.winding > 0 ? m_down : m_up).data();
            int64_t x = e.x;
            for (int r = e.top - top; r <= e.bottom - top; ++r) {
                crossings[r] = static_cast<int>(x >> kFixedShift);
                x += e.slope;
            }
        }
        for (int r = 0; r < rows; ++r, bits += stride) {
            const int a = m_down[static_cast<size_t>(r)];
            const int b = m_up[static_cast<size_t>(r)];
            const int from = std::max(0, std::min(a, b));
            const int to = std::min(width, std::max(a, b));
            if (to > from) {
                FillSpan(reinterpret_cast<uint32_t*>(bits), from, to, pixel);
            }
        }
    }

    void AddEdge(Vertex a, Vertex b, int top, int bottom) {
        if (a.y == b.y) {
            return;
        }
        int winding = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            winding = -1;
        }
        const int first = std::max(top, (a.y + 32) >> 6);
        const int last = std::min(bottom, (b.y - 32) >> 6);
        if (first > last) {
            return;
        }
        const int64_t startX = kFixedHalf + (int64_t{a.x} << (kFixedShift - 6));
        if (a.x == b.x) {
            m_edges.push_back(Edge{startX, 0, first, last, winding});
            return;
        }
        const double slope = (b.x - a.x) / double(b.y - a.y);
        const auto slopeFixed = static_cast<int64_t>(static_cast<int>(slope * kFixedOne));
        const int64_t rise =
            (int64_t{first} << kFixedShift) + kFixedHalf - (int64_t{a.y} << (kFixedShift - 6));
        const int64_t x = startX + ((slopeFixed * rise) >> kFixedShift);
        m_edges.push_back(Edge{x, slopeFixed, first, last, winding});
    }

    std::vector<Edge> m_edges;
    std::vector<int> m_down;
    std::vector<int> m_up;
};

}  // namespace

bool WideLineDrawable(int x0, int y0, int x1, int y1, int width) {
    auto inRange = [](int v) { return std::abs(v) <= kWideLineCoordinateLimit; };
    return width >= kMinWideLineWidth && width <= kMaxWideLineWidth && inRange(x0) && inRange(y0) &&
           inRange(x1) && inRange(y1);
}

bool DrawWideLine(QImage& image, int x0, int y0, int x1, int y1, int width, uint32_t pixel) {
    if (!WideLineDrawable(x0, y0, x1, y1, width) || image.format() != QImage::Format_RGB32) {
        return false;
    }
    if (x0 == x1 && y0 == y1) {
        return true;
    }
    // One outline and converter reused call after call: the user-interface thread draws every
    // line, and their buffers then stay allocated.
    thread_local Outline outline;
    thread_local ScanConverter converter;
    StrokeLine(outline, PointF{double(x0), double(y0)}, PointF{double(x1), double(y1)}, width);
    return converter.Fill(outline.Finish(), image, pixel);
}

}  // namespace platform::gdi
