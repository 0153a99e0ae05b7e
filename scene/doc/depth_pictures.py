#!/usr/bin/env python3
"""Side-by-side pictures of 16-bit depth maps (binary PGM, millimetres, 0 = nothing measured)
and the figures the scene README gives beside them. Plain Python, no packages needed.

  depth_pictures.py picture OUT.png NEAR_MM FAR_MM LEFT.pgm RIGHT.pgm
      both maps at half size beside each other: grey from near (light) to far (dark), 0 in red
  depth_pictures.py figures MAP.pgm...
      over all maps: the share of pixels that read 0, and the share of zeros in the 12 pixels
      beyond a near edge (a jump over 80 mm) on its left and on its right
"""
import struct
import sys
import zlib

BAND, JUMP = 12, 80


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1
    if fields[0] != b"P5":
        raise SystemExit(path + ": not a binary PGM")
    w, h, top = int(fields[1]), int(fields[2]), int(fields[3])
    if top > 255:
        depth = list(struct.unpack(">%dH" % (w * h), data[i:i + 2 * w * h]))
    else:
        depth = list(data[i:i + w * h])
    return w, h, depth


def grey(z, near, far):
    if z == 0:
        return (160, 0, 40)
    g = int(255 - (min(max(z, near), far) - near) * 215 / (far - near))
    return (g, g, g)


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def picture(out, near, far, left, right):
    maps = [load(left), load(right)]
    h = min(m[1] for m in maps) // 2
    rows = []
    for y in range(h):
        row = []
        for w, _, depth in maps:
            for x in range(w // 2):
                row.extend(grey(depth[(2 * y) * w + 2 * x], near, far))
            row.extend((255, 255, 255) * 4)  # a gap between the two
        rows.append(row[:-12])
    write_png(out, len(rows[0]) // 3, h, rows)


def figures(paths):
    lost = {"left": [0, 0], "right": [0, 0]}
    zeros = pixels = 0
    for path in paths:
        w, h, d = load(path)
        zeros += sum(1 for z in d if z == 0)
        pixels += w * h
        for side, step in (("left", -1), ("right", 1)):
            for y in range(h):
                r = d[y * w:(y + 1) * w]
                for x in range(w):
                    z = r[x]
                    if z == 0 or not 0 <= x + step < w:
                        continue
                    if r[x + step] != 0 and r[x + step] <= z + JUMP:
                        continue
                    k = x + step  # past any holes to the farther surface
                    while 0 <= k < w and abs(k - x) <= BAND and r[k] == 0:
                        k += step
                    if not 0 <= k < w or abs(k - x) > BAND or r[k] <= z + JUMP:
                        continue
                    for s in range(1, BAND + 1):
                        q = x + step * s
                        if not 0 <= q < w:
                            break
                        lost[side][1] += 1
                        lost[side][0] += r[q] == 0
    share = {s: (100.0 * a / b if b else float("nan")) for s, (a, b) in lost.items()}
    print("zero %.1f %%, beyond an edge: left %.1f %%, right %.1f %%" %
          (100.0 * zeros / pixels, share["left"], share["right"]))


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "picture":
        picture(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6])
    elif len(sys.argv) >= 3 and sys.argv[1] == "figures":
        figures(sys.argv[2:])
    else:
        raise SystemExit(__doc__)
