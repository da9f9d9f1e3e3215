#!/usr/bin/env python3
"""Draws the program's icon into app/resources/tarvel.ico (standard library
only): the picture the program draws for its windows at run time
(app/ProgramIcon.cpp), a white bold "V" on a blue square that lightens from
top to bottom, at the sizes Windows asks for (16 to 256 pixels; 32-bit
bitmaps with alpha, the 256-pixel one as PNG). The Windows build puts it into
tarvel.exe, where Explorer, the Start menu and the taskbar find it. Run after
changing the artwork:

    python3 scripts/draw-program-icon.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources", "tarvel.ico")
SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
TOP, BOTTOM, WHITE = (20, 60, 130), (90, 150, 220), (255, 255, 255)
# The "V" as a polygon in the unit square (x right, y down): the outer edges
# of both arms, the notch between them and the foot.
V_SHAPE = ((0.15, 0.16), (0.36, 0.16), (0.50, 0.62), (0.64, 0.16), (0.85, 0.16), (0.60, 0.84), (0.40, 0.84))
SUBSAMPLES = 6  # per axis and pixel: the edges are smoothed by coverage


def inside(x, y, poly=V_SHAPE):
    """Even-odd rule."""
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def draw(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        t = py / max(1, size - 1)
        bg = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        row = []
        for px in range(size):
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    if inside((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size):
                        covered += 1
            k = covered / (n * n)
            row.append(tuple(round(c * (1 - k) + w * k) for c, w in zip(bg, WHITE)) + (255,))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(rows):
    """An icon image: BITMAPINFOHEADER (twice the height: colour and mask),
    bottom-up BGRA rows, then the all-clear AND mask (alpha says it all)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + b"\x00" * (mask_row * size)


def main():
    images = [(size, png(draw(size)) if size >= 256 else bmp(draw(size))) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(out)
    print("wrote %s (%d bytes, %s px)" % (os.path.normpath(OUT), len(out), ", ".join(map(str, SIZES))))


if __name__ == "__main__":
    main()
