"""Painting shapes into pictures.

Two painters:
- SampleCanvas paints smooth pictures: each pixel holds several samples, and a sample that
  nothing painted stays empty. Turning the samples into pixels either keeps empty pixels
  pure black (the program's transparent colour) without ever blending a drawn edge towards
  black, or yields RGBA with the coverage as alpha.
- PixelCanvas paints crisp small pictures one sample per pixel, with outlines one pixel wide
  traced along the painted region, as hand-drawn pixel art has them.
"""

import math

BLACK = (0, 0, 0)


def _colour_at(fill, x, y):
    return fill(x, y) if callable(fill) else fill


class SampleCanvas:
    def __init__(self, width, height, scene_width, scene_height=None, samples=3):
        self.width, self.height, self.samples = width, height, samples
        scene_height = scene_width if scene_height is None else scene_height
        self.unit_x = scene_width / (width * samples)
        self.unit_y = scene_height / (height * samples)
        self.cols, self.rows = width * samples, height * samples
        self.buffer = [None] * (self.cols * self.rows)

    def _sample_range(self, bbox, margin):
        x0, y0, x1, y1 = bbox
        i0 = max(0, int(math.floor((x0 - margin) / self.unit_x)))
        i1 = min(self.cols, int(math.ceil((x1 + margin) / self.unit_x)) + 1)
        j0 = max(0, int(math.floor((y0 - margin) / self.unit_y)))
        j1 = min(self.rows, int(math.ceil((y1 + margin) / self.unit_y)) + 1)
        return i0, i1, j0, j1

    def paint(self, shape, fill, outline=None, width=0.0):
        """Fill the shape; with an outline colour, draw a pen of the given width along its edge."""
        half = width / 2 if outline is not None else 0.0
        i0, i1, j0, j1 = self._sample_range(shape.bbox, half)
        buffer, cols = self.buffer, self.cols
        for j in range(j0, j1):
            y = (j + 0.5) * self.unit_y
            base = j * cols
            for i in range(i0, i1):
                x = (i + 0.5) * self.unit_x
                d = shape.sdf(x, y)
                if d >= half:
                    continue
                if outline is not None and d > -half:
                    buffer[base + i] = outline
                elif fill is not None:
                    buffer[base + i] = _colour_at(fill, x, y)

    def _pixel_samples(self, px, py):
        s = self.samples
        for j in range(py * s, py * s + s):
            row = j * self.cols
            for i in range(px * s, px * s + s):
                yield self.buffer[row + i]

    def keyed_rows(self):
        """Mostly unpainted pixels become pure black; others average their painted samples only."""
        total = self.samples * self.samples
        rows = []
        for py in range(self.height):
            row = []
            for px in range(self.width):
                painted = [c for c in self._pixel_samples(px, py) if c is not None]
                if 2 * len(painted) <= total:
                    row.append(BLACK)
                    continue
                row.append(_average(painted))
            rows.append(row)
        return rows

    def rgba_rows(self):
        total = self.samples * self.samples
        rows = []
        for py in range(self.height):
            row = []
            for px in range(self.width):
                painted = [c for c in self._pixel_samples(px, py) if c is not None]
                if not painted:
                    row.append((0, 0, 0, 0))
                    continue
                alpha = round(255 * len(painted) / total)
                row.append(_average(painted) + (alpha,))
            rows.append(row)
        return rows

    def opaque_rows(self):
        """Every pixel must have been painted (a picture with its own background)."""
        rows = self.rgba_rows()
        return [[pixel[:3] for pixel in row] for row in rows]


def _average(colours):
    n = len(colours)
    return tuple(round(sum(c[k] for c in colours) / n) for k in range(3))


class PixelCanvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rows = [[BLACK] * width for _ in range(height)]

    def mask(self, shape):
        return [
            [shape.sdf(x + 0.5, y + 0.5) < 0.0 for x in range(self.width)]
            for y in range(self.height)
        ]

    def paint(self, shape, fill, outline):
        """Fill the shape; its border pixels (any of the 8 neighbours outside) take outline."""
        inside = self.mask(shape)
        for y in range(self.height):
            for x in range(self.width):
                if not inside[y][x]:
                    continue
                on_border = any(
                    not self._inside(inside, x + dx, y + dy)
                    for dx in (-1, 0, 1)
                    for dy in (-1, 0, 1)
                )
                self.rows[y][x] = outline if on_border else fill

    def _inside(self, inside, x, y):
        return 0 <= x < self.width and 0 <= y < self.height and inside[y][x]

    def mirrored_rows(self):
        return [list(reversed(row)) for row in self.rows]
