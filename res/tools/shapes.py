"""Plane shapes described by signed distance: negative inside, positive outside, in scene units.

Every shape also knows a bounding box (x0, y0, x1, y1) so a painter visits only the samples
that can be inside. The distances of unions, rounded polygons and the ellipse approximation
are exact enough for outlines a few units wide, which is all the pictures ask of them.
"""

import math


class Shape:
    bbox = (0.0, 0.0, 0.0, 0.0)

    def sdf(self, x, y):
        raise NotImplementedError


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def sdf(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.bbox = (cx - rx, cy - ry, cx + rx, cy + ry)

    def sdf(self, x, y):
        px, py = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        k0 = math.hypot(px, py)
        k1 = math.hypot(px / self.rx, py / self.ry)
        if k1 == 0.0:
            return -min(self.rx, self.ry)
        return k0 * (k0 - 1.0) / k1


class Box(Shape):
    """Axis-aligned box with rounded corners of the given radius."""

    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.cx, self.cy = (x0 + x1) / 2, (y0 + y1) / 2
        self.hw, self.hh = (x1 - x0) / 2, (y1 - y0) / 2
        self.radius = min(radius, self.hw, self.hh)
        self.bbox = (x0, y0, x1, y1)

    def sdf(self, x, y):
        qx = abs(x - self.cx) - self.hw + self.radius
        qy = abs(y - self.cy) - self.hh + self.radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.radius


def _segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0.0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


class Capsule(Shape):
    """A segment thickened to radius r; with equal ends it is a dot."""

    def __init__(self, ax, ay, bx, by, r):
        self.ax, self.ay, self.bx, self.by, self.r = ax, ay, bx, by, r
        self.bbox = (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)

    def sdf(self, x, y):
        return _segment_distance(x, y, self.ax, self.ay, self.bx, self.by) - self.r


class Stroke(Shape):
    """An open polyline drawn with a round pen of the given width."""

    def __init__(self, points, width):
        self.points = list(points)
        self.half = width / 2
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        h = self.half
        self.bbox = (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)

    def sdf(self, x, y):
        pts = self.points
        if len(pts) == 1:
            return math.hypot(x - pts[0][0], y - pts[0][1]) - self.half
        best = min(
            _segment_distance(x, y, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1])
            for i in range(len(pts) - 1)
        )
        return best - self.half


class Polygon(Shape):
    """A closed polygon (any winding), optionally grown by a rounding radius."""

    def __init__(self, points, rounding=0.0):
        self.points = list(points)
        self.rounding = rounding
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        self.bbox = (min(xs) - rounding, min(ys) - rounding, max(xs) + rounding, max(ys) + rounding)

    def sdf(self, x, y):
        pts = self.points
        inside = False
        best = math.inf
        j = len(pts) - 1
        for i in range(len(pts)):
            (xi, yi), (xj, yj) = pts[i], pts[j]
            best = min(best, _segment_distance(x, y, xj, yj, xi, yi))
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return (-best if inside else best) - self.rounding


def _merge_boxes(boxes):
    boxes = list(boxes)
    return (
        min(b[0] for b in boxes),
        min(b[1] for b in boxes),
        max(b[2] for b in boxes),
        max(b[3] for b in boxes),
    )


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = list(shapes)
        self.bbox = _merge_boxes(s.bbox for s in self.shapes)

    def sdf(self, x, y):
        return min(s.sdf(x, y) for s in self.shapes)


class Intersection(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = (
            max(a.bbox[0], b.bbox[0]),
            max(a.bbox[1], b.bbox[1]),
            min(a.bbox[2], b.bbox[2]),
            min(a.bbox[3], b.bbox[3]),
        )

    def sdf(self, x, y):
        return max(self.a.sdf(x, y), self.b.sdf(x, y))


class Rotated(Shape):
    """The shape turned by angle degrees (clockwise on screen, y pointing down) about (cx, cy)."""

    def __init__(self, shape, angle, cx, cy):
        self.shape, self.cx, self.cy = shape, cx, cy
        a = math.radians(angle)
        self.cos, self.sin = math.cos(a), math.sin(a)
        x0, y0, x1, y1 = shape.bbox
        corners = [self._forward(px, py) for px in (x0, x1) for py in (y0, y1)]
        self.bbox = _merge_boxes((px, py, px, py) for px, py in corners)

    def _forward(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.cx + dx * self.cos - dy * self.sin, self.cy + dx * self.sin + dy * self.cos

    def sdf(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.shape.sdf(
            self.cx + dx * self.cos + dy * self.sin, self.cy - dx * self.sin + dy * self.cos
        )


class MirroredX(Shape):
    """The shape reflected about the vertical line x = axis."""

    def __init__(self, shape, axis):
        self.shape, self.axis = shape, axis
        x0, y0, x1, y1 = shape.bbox
        self.bbox = (2 * axis - x1, y0, 2 * axis - x0, y1)

    def sdf(self, x, y):
        return self.shape.sdf(2 * self.axis - x, y)


def arc_points(cx, cy, rx, ry, start_deg, end_deg, steps=24):
    """Points along an elliptic arc; angles in degrees, 0 to the right, 90 downwards."""
    points = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return points


def both_sides(shape, axis):
    """A shape and its mirror image, for features that come in left and right pairs."""
    return Union(shape, MirroredX(shape, axis))
