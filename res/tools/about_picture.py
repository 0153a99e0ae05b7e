"""The About box's picture, 96 x 36: the product name over a small sensor bar."""

from lettering import word_strokes, word_width
from raster import SampleCanvas
from shapes import Box, Circle, Stroke, Union

WIDTH, HEIGHT = 96, 36
NAME = "Saltiro"
X_HEIGHT = 11.0
SLANT = 0.12


def _gradient(top_colour, bottom_colour):
    def fill(_x, y):
        t = y / HEIGHT
        return tuple(round(a + (b - a) * t) for a, b in zip(top_colour, bottom_colour))

    return fill


def about_rows():
    canvas = SampleCanvas(WIDTH, HEIGHT, WIDTH, HEIGHT, samples=4)
    canvas.paint(Box(0, 0, WIDTH, HEIGHT), _gradient((40, 78, 156), (14, 26, 70)))

    left = (WIDTH - word_width(NAME) * X_HEIGHT) / 2 - 1
    strokes, pen = word_strokes(NAME, left, 24.0, X_HEIGHT, SLANT)
    word = Union(*(Stroke(points, pen) for points in strokes))
    shadow = Union(*(Stroke([(x + 1.0, y + 1.0) for x, y in points], pen) for points in strokes))
    canvas.paint(shadow, (8, 14, 40))
    canvas.paint(word, (255, 255, 255))

    canvas.paint(Box(22, 28.5, 74, 34, 2.75), (36, 38, 48), (170, 176, 192), 1)
    canvas.paint(Circle(34, 31.25, 1.3), (238, 70, 64))
    canvas.paint(Circle(48, 31.25, 1.8), (90, 170, 250))
    canvas.paint(Circle(62, 31.25, 1.3), (140, 146, 164))
    return canvas.opaque_rows()
