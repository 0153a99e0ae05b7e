"""The six hand signs of the rock-paper-scissors game, 48 x 48 pixels on black.

The right hand is seen palm first with the thumb on the left, as a player sees the own right
hand in the mirrored camera picture; the left-hand pictures are exact mirror images. Every
part of a hand is a layer: its fill, then a one-pixel outline round it, so a finger laid over
the palm keeps the line that tells it apart.
"""

from raster import PixelCanvas
from shapes import Box, Capsule, Ellipse, Union

SIZE = 48
WHITE = (255, 255, 255)
SCISSORS_OUTLINE = (255, 0, 0)  # a palette colour: the left-hand scissors file has 16 colours
PAPER_OUTLINE = (112, 112, 128)
ROCK_OUTLINE = (24, 72, 232)


def _wrist():
    return Box(17, 36, 31, 47, 2)


def scissors():
    canvas = PixelCanvas(SIZE, SIZE)
    palm = Box(12, 23, 36, 41, 6)
    index = Capsule(16, 27, 9.5, 5.5, 3.4)
    middle = Capsule(22.5, 27, 31, 4.5, 3.4)
    canvas.paint(Union(_wrist(), palm, index, middle), WHITE, SCISSORS_OUTLINE)
    canvas.paint(Box(25, 22, 31.5, 34, 3.2), WHITE, SCISSORS_OUTLINE)  # ring, folded
    canvas.paint(Box(30.5, 24, 36.5, 34, 3.0), WHITE, SCISSORS_OUTLINE)  # little finger, folded
    canvas.paint(Capsule(11.5, 35, 27, 32, 3.6), WHITE, SCISSORS_OUTLINE)  # thumb holding them
    return canvas


def paper():
    canvas = PixelCanvas(SIZE, SIZE)
    hand = Union(
        _wrist(),
        Ellipse(24, 30, 11.5, 11),
        Capsule(16, 36, 4.5, 22.5, 3.4),  # thumb
        Capsule(17, 24, 11, 5.5, 3.2),  # index
        Capsule(22.5, 22, 22, 4, 3.3),  # middle
        Capsule(28, 23, 32, 4.5, 3.2),  # ring
        Capsule(32, 27, 41, 13, 2.9),  # little finger
    )
    canvas.paint(hand, WHITE, PAPER_OUTLINE)
    return canvas


def rock():
    canvas = PixelCanvas(SIZE, SIZE)
    canvas.paint(Union(_wrist(), Box(11, 16, 37, 40, 7)), WHITE, ROCK_OUTLINE)
    for left, top in ((11, 13), (17.5, 11.5), (24, 12), (30.5, 14)):
        canvas.paint(Box(left, top, left + 7, 28, 3.5), WHITE, ROCK_OUTLINE)
    canvas.paint(Capsule(11, 31, 28, 28.5, 3.8), WHITE, ROCK_OUTLINE)  # thumb across the fingers
    return canvas


def all_signs():
    """The six pictures in resource order 129 to 134, each as rows of RGB pixels."""
    right = [scissors(), paper(), rock()]
    return [c.rows for c in right] + [c.mirrored_rows() for c in right]
