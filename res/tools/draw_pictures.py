#!/usr/bin/env python3
"""Draws the program's pictures into res/images and res/faces.

    python3 res/tools/draw_pictures.py [hands] [about] [icon] [faces]

With no argument every group is drawn. Only the standard library is used and the output is
the same byte for byte on every run, so the generated files are committed beside this script.
"""

import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches

from pathlib import Path  # noqa: E402

import about_picture  # noqa: E402
import app_icon  # noqa: E402
import faces  # noqa: E402
import hand_signs  # noqa: E402
import imagefiles  # noqa: E402
from raster import BLACK  # noqa: E402

RES = Path(__file__).resolve().parent.parent
IMAGES = RES / "images"
FACES = RES / "faces"
FIRST_HAND_RESOURCE = 129
FOUR_BIT_RESOURCE = 132
ABOUT_RESOURCE = 135
ICON_RESOURCE = 128


def enclosed_black(rows):
    """Black pixels not connected to the picture's border: holes that would show through."""
    height, width = len(rows), len(rows[0])
    seen = [[False] * width for _ in range(height)]
    stack = [(x, y) for x in range(width) for y in (0, height - 1)]
    stack += [(x, y) for y in range(height) for x in (0, width - 1)]
    while stack:
        x, y = stack.pop()
        if not (0 <= x < width and 0 <= y < height) or seen[y][x] or rows[y][x] != BLACK:
            continue
        seen[y][x] = True
        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    return sum(
        1 for y in range(height) for x in range(width) if rows[y][x] == BLACK and not seen[y][x]
    )


def _check_keyed(name, rows):
    holes = enclosed_black(rows)
    if holes:
        raise SystemExit(f"{name}: {holes} transparent pixels inside the picture")


def draw_hands():
    for offset, rows in enumerate(hand_signs.all_signs()):
        resource = FIRST_HAND_RESOURCE + offset
        name = f"bitmap_{resource}.bmp"
        _check_keyed(name, rows)
        encode = imagefiles.bmp4_bytes if resource == FOUR_BIT_RESOURCE else imagefiles.bmp24_bytes
        imagefiles.write(IMAGES / name, encode(rows))


def draw_about():
    rows = about_picture.about_rows()
    imagefiles.write(IMAGES / f"bitmap_{ABOUT_RESOURCE}.bmp", imagefiles.bmp24_bytes(rows))


def draw_icon():
    for size in app_icon.SIZES:
        suffix = "" if size == app_icon.MAIN_SIZE else f"_{size}"
        data = imagefiles.png_rgba_bytes(app_icon.icon_rows(size))
        imagefiles.write(IMAGES / f"icon_{ICON_RESOURCE}{suffix}.png", data)


def draw_faces():
    for name, draw in faces.FACES.items():
        rows = draw()
        _check_keyed(name, rows)
        imagefiles.write(FACES / name, imagefiles.bmp24_bytes(rows))


GROUPS = {"hands": draw_hands, "about": draw_about, "icon": draw_icon, "faces": draw_faces}


def main(argv):
    wanted = argv or list(GROUPS)
    unknown = [name for name in wanted if name not in GROUPS]
    if unknown:
        raise SystemExit(f"unknown picture group {unknown[0]!r}; choose from {', '.join(GROUPS)}")
    for name in wanted:
        GROUPS[name]()


if __name__ == "__main__":
    main(sys.argv[1:])
