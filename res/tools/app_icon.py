"""The application icon: a depth sensor bar in front of a person shown in depth colours.

Drawn from one scene 100 units wide at every size, so the small sizes are rendered, not
shrunk; the shapes are few and bold enough to read at 16 x 16.
"""

from raster import SampleCanvas
from shapes import Box, Circle, Ellipse, Intersection, Union

SCENE = 100


def _gradient(stops, top, bottom):
    def fill(_x, y):
        t = min(1.0, max(0.0, (y - top) / (bottom - top))) * (len(stops) - 1)
        k = min(int(t), len(stops) - 2)
        f = t - k
        return tuple(round(a + (b - a) * f) for a, b in zip(stops[k], stops[k + 1]))

    return fill


def icon_rows(size):
    canvas = SampleCanvas(size, size, SCENE, samples=4 if size <= 128 else 3)
    tile = Box(5, 5, 95, 95, 20)
    canvas.paint(tile, _gradient([(36, 72, 150), (18, 32, 78)], 5, 95), (12, 20, 52), 3)
    person = Intersection(Union(Circle(50, 31, 15), Ellipse(50, 80, 31, 28)), Box(0, 0, SCENE, 76))
    depth_colours = _gradient([(255, 226, 70), (255, 140, 40), (236, 60, 110)], 16, 78)
    canvas.paint(person, depth_colours, (255, 246, 220), 2.5)
    canvas.paint(Box(40, 84, 60, 93, 2), (70, 74, 88))
    bar_shading = _gradient([(84, 88, 102), (30, 32, 40)], 64, 86)
    canvas.paint(Box(11, 64, 89, 86, 10), bar_shading, (210, 216, 230), 3)
    canvas.paint(Circle(29, 75, 4.5), (238, 70, 64))
    canvas.paint(Circle(50, 75, 7), (60, 150, 240), (190, 220, 255), 2)
    canvas.paint(Circle(50, 75, 3), (16, 24, 48))
    canvas.paint(Circle(71, 75, 4.5), (120, 126, 144))
    return canvas.rgba_rows()


SIZES = (16, 32, 48, 128, 256)
MAIN_SIZE = 128
