"""Sample pictures for the hide-and-reveal game: cartoon faces, 320 x 320, on black.

Black is left out when a face is drawn over a player's head, so nothing inside a face may be
pure black: dark features use INK, and silhouettes are never blended towards the background.
"""

from raster import SampleCanvas
from shapes import (
    Box,
    Capsule,
    Circle,
    Ellipse,
    MirroredX,
    Polygon,
    Rotated,
    Stroke,
    Union,
    arc_points,
    both_sides,
)

SIZE = 320
MID = SIZE / 2
INK = (34, 24, 22)
WHITE = (255, 255, 255)
LINE = 7.0


def _canvas():
    return SampleCanvas(SIZE, SIZE, SIZE, samples=3)


def _vertical_gradient(top_colour, bottom_colour, top, bottom):
    def fill(_x, y):
        t = min(1.0, max(0.0, (y - top) / (bottom - top)))
        return tuple(round(a + (b - a) * t) for a, b in zip(top_colour, bottom_colour))

    return fill


def _eye(canvas, cx, cy, r, iris=INK):
    canvas.paint(Circle(cx, cy, r), iris)
    canvas.paint(Circle(cx - r * 0.35, cy - r * 0.35, r * 0.35), WHITE)
    canvas.paint(Circle(cx + r * 0.3, cy + r * 0.35, r * 0.14), WHITE)


def _smile(cx, cy, rx, ry, width, start=20, end=160):
    return Stroke(arc_points(cx, cy, rx, ry, start, end), width)


def cat():
    canvas = _canvas()
    fur = (244, 150, 58)
    ear = Polygon([(52, 40), (70, 160), (150, 96)], rounding=10)
    inner_ear = Polygon([(68, 72), (82, 148), (132, 104)], rounding=4)
    head = Union(Ellipse(MID, 190, 122, 108), both_sides(ear, MID))
    canvas.paint(head, fur, INK, LINE)
    canvas.paint(both_sides(inner_ear, MID), (250, 178, 190))
    canvas.paint(head, None, INK, LINE)
    for dx in (-26, 0, 26):
        canvas.paint(Capsule(MID + dx, 92, MID + dx * 0.8, 122, 7), (214, 112, 36))
    canvas.paint(both_sides(Ellipse(122, 236, 44, 34), MID), (255, 240, 226))
    for side in (-1, 1):
        cx = MID + side * 54
        canvas.paint(Ellipse(cx, 176, 24, 28), (118, 204, 84), INK, 5)
        canvas.paint(Ellipse(cx, 178, 6, 21), INK)
        canvas.paint(Circle(cx - 9, 164, 6), WHITE)
    nose = Polygon([(MID - 16, 212), (MID + 16, 212), (MID, 228)], rounding=4)
    canvas.paint(nose, (236, 102, 130))
    canvas.paint(Stroke([(MID, 228), (MID, 240)], 5), INK)
    canvas.paint(both_sides(Stroke(arc_points(MID - 15, 240, 15, 12, 0, 160), 5), MID), INK)
    for dy, tilt in ((-10, -8), (6, 0), (22, 9)):
        whisker = Stroke([(88, 228 + dy), (14, 228 + dy + tilt)], 4)
        canvas.paint(both_sides(whisker, MID), (70, 52, 46))
    return canvas.keyed_rows()


def robot():
    canvas = _canvas()
    steel = _vertical_gradient((196, 212, 228), (128, 146, 170), 70, 290)
    canvas.paint(Stroke([(MID, 66), (MID, 30)], 10), (120, 132, 150), INK, 4)
    canvas.paint(Circle(MID, 26, 15), (240, 62, 54), INK, 5)
    canvas.paint(Circle(MID - 5, 21, 5), (255, 190, 180))
    canvas.paint(both_sides(Box(22, 130, 56, 222, 10), MID), (150, 164, 184), INK, LINE)
    head = Box(50, 66, 270, 290, 36)
    canvas.paint(head, steel, INK, LINE)
    canvas.paint(Box(112, 84, 208, 110, 10), (82, 96, 118), INK, 4)
    for dx, light in ((-28, (255, 84, 70)), (0, (255, 214, 60)), (28, (98, 226, 110))):
        canvas.paint(Circle(MID + dx, 97, 7), light)
    for side in (-1, 1):
        cx = MID + side * 58
        canvas.paint(Circle(cx, 162, 34), (66, 78, 98), INK, 5)
        canvas.paint(Circle(cx, 162, 24), (120, 236, 255))
        canvas.paint(Circle(cx, 162, 12), (36, 150, 210))
        canvas.paint(Circle(cx - 9, 153, 6), WHITE)
    canvas.paint(both_sides(Circle(70, 88, 6), MID), (96, 110, 132))
    canvas.paint(both_sides(Circle(70, 268, 6), MID), (96, 110, 132))
    mouth = Box(90, 220, 230, 262, 14)
    canvas.paint(mouth, (58, 66, 82), INK, 5)
    for x in range(110, 230, 20):
        canvas.paint(Box(x - 3, 226, x + 3, 256, 2), (220, 232, 244))
    canvas.paint(both_sides(Ellipse(76, 216, 14, 9), MID), (244, 140, 150))
    return canvas.keyed_rows()


def bear():
    canvas = _canvas()
    fur = (150, 96, 54)
    ears = both_sides(Circle(76, 78, 44), MID)
    canvas.paint(ears, fur, INK, LINE)
    canvas.paint(both_sides(Circle(78, 80, 24), MID), (222, 168, 128))
    head = Ellipse(MID, 180, 126, 118)
    canvas.paint(head, fur, INK, LINE)
    canvas.paint(Ellipse(MID, 226, 66, 50), (232, 196, 152), INK, 5)
    for side in (-1, 1):
        _eye(canvas, MID + side * 52, 162, 15)
    canvas.paint(Ellipse(MID, 204, 24, 16), INK)
    canvas.paint(Ellipse(MID - 7, 199, 7, 4), (120, 100, 96))
    canvas.paint(Stroke([(MID, 218), (MID, 236)], 5), INK)
    canvas.paint(both_sides(Stroke(arc_points(MID - 17, 236, 17, 14, 10, 170), 5), MID), INK)
    canvas.paint(both_sides(Ellipse(78, 214, 18, 11), MID), (232, 120, 112))
    return canvas.keyed_rows()


def sun():
    canvas = _canvas()
    ray_count = 16
    for k in range(ray_count):
        long_ray = k % 2 == 0
        tip = 156 if long_ray else 138
        ray = Polygon([(MID - 20, MID - 96), (MID + 20, MID - 96), (MID, MID - tip)], rounding=5)
        colour = (255, 150, 30) if long_ray else (255, 206, 48)
        canvas.paint(Rotated(ray, k * 360 / ray_count, MID, MID), colour, (214, 96, 20), 5)
    face = _vertical_gradient((255, 236, 92), (255, 184, 40), 56, 264)
    canvas.paint(Circle(MID, MID, 106), face, (214, 96, 20), LINE)
    for side in (-1, 1):
        canvas.paint(Stroke(arc_points(MID + side * 40, 146, 20, 16, 200, 340), 9), INK)
    canvas.paint(both_sides(Ellipse(86, 184, 20, 13), MID), (255, 128, 96))
    smile = Polygon(arc_points(MID, 182, 56, 52, 0, 180))
    canvas.paint(smile, (190, 40, 50), INK, 6)
    canvas.paint(Ellipse(MID, 216, 22, 9), (255, 120, 130))
    return canvas.keyed_rows()


def frog():
    canvas = _canvas()
    skin = _vertical_gradient((132, 214, 86), (76, 168, 62), 60, 290)
    head = Union(Ellipse(MID, 200, 136, 96), both_sides(Circle(100, 104, 52), MID))
    canvas.paint(head, skin, INK, LINE)
    for side in (-1, 1):
        cx = MID + side * 60
        canvas.paint(Circle(cx, 104, 36), WHITE, INK, 5)
        _eye(canvas, cx + side * 4, 108, 18)
    canvas.paint(both_sides(Circle(148, 176, 5), MID), (40, 90, 40))
    canvas.paint(_smile(MID, 186, 92, 58, 9, 12, 168), INK)
    canvas.paint(both_sides(Ellipse(66, 214, 20, 12), MID), (246, 130, 140))
    canvas.paint(MirroredX(Circle(120, 252, 9), MID), (98, 180, 70))
    canvas.paint(Circle(104, 262, 6), (98, 180, 70))
    return canvas.keyed_rows()


# File names as the game loads them; one upper-case name shows the case-blind match.
FACES = {
    "cat.bmp": cat,
    "robot.bmp": robot,
    "bear.bmp": bear,
    "SUN.BMP": sun,
    "frog.bmp": frog,
}
