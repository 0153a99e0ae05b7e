"""A round-pen stroke lettering with just the letters of the product name.

Glyphs are polylines in units of the x-height, x to the right and y upwards from the baseline;
`word_strokes` places them in picture coordinates.
"""

import math

PEN = 0.24  # stroke width in x-heights
GAP = 0.34  # space between letters, between the pen's edges


def _arc(cx, cy, rx, ry, start_deg, end_deg, steps=20):
    points = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return points


# Each glyph: (advance width from the first to the last pen position, list of polylines).
GLYPHS = {
    "S": (
        0.9,
        [_arc(0.44, 1.06, 0.42, 0.36, 20, 270) + _arc(0.46, 0.35, 0.44, 0.35, 90, -150)[1:]],
    ),
    "a": (0.86, [_arc(0.43, 0.5, 0.43, 0.5, 0, 360, 28), [(0.86, 1.0), (0.86, 0.0)]]),
    "l": (0.0, [[(0.0, 1.5), (0.0, 0.0)]]),
    "t": (
        0.62,
        [
            [(0.22, 1.38), (0.22, 0.28)] + _arc(0.47, 0.28, 0.25, 0.28, 180, 300, 8),
            [(0.0, 1.0), (0.62, 1.0)],
        ],
    ),
    "i": (0.0, [[(0.0, 1.0), (0.0, 0.0)], [(0.0, 1.42)]]),
    "r": (0.72, [[(0.0, 1.0), (0.0, 0.0)], _arc(0.46, 0.52, 0.46, 0.48, 180, 50, 14)]),
    "o": (0.9, [_arc(0.45, 0.5, 0.45, 0.5, 0, 360, 28)]),
}


def word_width(text):
    advances = [GLYPHS[c][0] for c in text]
    return sum(advances) + GAP * (len(text) - 1) + PEN * len(text)


def word_strokes(text, left, baseline, x_height, slant=0.0):
    """The word's polylines in picture coordinates (y down) and the pen width to draw them."""
    strokes = []
    pen_x = PEN / 2
    for c in text:
        advance, lines = GLYPHS[c]
        for line in lines:
            strokes.append(
                [
                    (left + (pen_x + x + slant * y) * x_height, baseline - y * x_height)
                    for x, y in line
                ]
            )
        pen_x += advance + PEN + GAP
    return strokes, PEN * x_height
