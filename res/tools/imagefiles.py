"""Writers for the two picture formats the program ships: Windows BMP and PNG.

Pixels are given as rows of (red, green, blue) tuples, top row first; RGBA rows for PNG.
The BMP files are uncompressed (BI_RGB) and stored bottom-up, the layout the program's
bitmap loader and every other BMP reader expect.
"""

import struct
import zlib

_FILE_HEADER_SIZE = 14
_INFO_HEADER_SIZE = 40
_PIXELS_PER_METRE = 2835  # 72 dots per inch

# The classic 16-colour palette, so a 4-bit file shows the same in any viewer.
VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def _row_stride(width, bits_per_pixel):
    return ((width * bits_per_pixel + 31) // 32) * 4


def _bmp_headers(width, height, bits_per_pixel, palette_entries, image_size):
    pixel_offset = _FILE_HEADER_SIZE + _INFO_HEADER_SIZE + 4 * palette_entries
    file_header = struct.pack("<2sIHHI", b"BM", pixel_offset + image_size, 0, 0, pixel_offset)
    info_header = struct.pack(
        "<IiiHHIIiiII",
        _INFO_HEADER_SIZE,
        width,
        height,  # positive: bottom row first
        1,
        bits_per_pixel,
        0,  # BI_RGB
        image_size,
        _PIXELS_PER_METRE,
        _PIXELS_PER_METRE,
        palette_entries,
        0,
    )
    return file_header + info_header


def _check_rows(rows):
    height = len(rows)
    width = len(rows[0]) if height else 0
    if width == 0 or any(len(row) != width for row in rows):
        raise ValueError("picture rows must be non-empty and of equal length")
    return width, height


def bmp24_bytes(rows):
    width, height = _check_rows(rows)
    stride = _row_stride(width, 24)
    padding = bytes(stride - 3 * width)
    body = bytearray()
    for row in reversed(rows):
        for red, green, blue in row:
            body += bytes((blue, green, red))
        body += padding
    return _bmp_headers(width, height, 24, 0, len(body)) + bytes(body)


def bmp4_bytes(rows, palette=VGA_PALETTE):
    """Every colour in rows must be one of the 16 palette entries."""
    if len(palette) != 16:
        raise ValueError("a 4-bit picture needs a palette of 16 colours")
    width, height = _check_rows(rows)
    index_of = {colour: index for index, colour in reversed(list(enumerate(palette)))}
    stride = _row_stride(width, 4)
    body = bytearray()
    for row in reversed(rows):
        indices = []
        for colour in row:
            if colour not in index_of:
                raise ValueError(f"colour {colour} is not in the 16-colour palette")
            indices.append(index_of[colour])
        if len(indices) % 2:
            indices.append(0)
        packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
        body += packed + bytes(stride - len(packed))
    palette_bytes = b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    return _bmp_headers(width, height, 4, 16, len(body)) + palette_bytes + bytes(body)


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_rgba_bytes(rows):
    width, height = _check_rows(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _png_chunk(b"IHDR", header)
        + _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + _png_chunk(b"IEND", b"")
    )


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
