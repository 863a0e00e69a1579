#!/usr/bin/env python3
"""Draws the template-kind icons and the empty picture into resources/images, and the tiles of
the properties dock's kind chooser into resources/qml/images.

The icons are simple line drawings of what each kind lays over a picture, 32 x 32 pixels,
anti-aliased by 4 x 4 supersampling, grey on transparent. The chooser sits on the dock's dark
panel, so its tiles are the same drawings in a light ink, 29 x 29 and 58 x 58 ("@2x"). Run again
after changing a drawing; the PNG files are committed, so the build needs nothing of this script.
"""
import math
import os
import struct
import zlib

SIZE = 32
SUPER = 4
INK = (60, 64, 76)
TILE_INK = (222, 226, 234)
TILE_SIZE = 29


def png(path, pixels, width, height):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, size=SIZE, ink=INK):
        self.size = size
        self.ink = ink
        self.n = size * SUPER
        self.cover = [0] * (self.n * self.n)
        # The drawings are made for 32 x 32; other sizes scale them whole.
        self.k = size / SIZE

    def dot(self, x, y, r):
        # A filled disc in the drawing's 32 x 32 units.
        s = SUPER * self.k
        cx, cy, rr = x * s, y * s, r * s
        for py in range(max(0, int(cy - rr)), min(self.n, int(cy + rr) + 1)):
            for px in range(max(0, int(cx - rr)), min(self.n, int(cx + rr) + 1)):
                if (px + 0.5 - cx) ** 2 + (py + 0.5 - cy) ** 2 <= rr * rr:
                    self.cover[py * self.n + px] = 1

    def line(self, a, b, width=1.4):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        steps = max(1, int(length * self.k * SUPER * 2))
        for i in range(steps + 1):
            t = i / steps
            self.dot(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, width / 2)

    def polyline(self, points, width=1.4):
        for a, b in zip(points, points[1:]):
            self.line(a, b, width)

    def pixels(self):
        out = []
        for y in range(self.size):
            for x in range(self.size):
                covered = sum(self.cover[(y * SUPER + j) * self.n + x * SUPER + i]
                              for j in range(SUPER) for i in range(SUPER))
                out += [*self.ink, round(255 * covered / (SUPER * SUPER))]
        return out


def lines(c):
    for y in range(5, 30, 5):
        c.line((3, y), (29, y))


def sigmoids(c):
    for y0 in range(6, 30, 6):
        c.polyline([(x / 2, y0 + 2.5 * math.sin(x / 2 / 4.0)) for x in range(6, 59)])


def circles(c):
    for r in (4, 8, 12):
        c.polyline([(16 + r * math.cos(a / 40 * 2 * math.pi), 16 + r * math.sin(a / 40 * 2 * math.pi))
                    for a in range(41)])


def radials(c):
    for k in range(12):
        a = k / 12 * 2 * math.pi
        c.line((16 + 3 * math.cos(a), 16 + 3 * math.sin(a)), (16 + 13 * math.cos(a), 16 + 13 * math.sin(a)))


def spiral(c):
    c.polyline([(16 + (1 + t * 0.55) * math.cos(t), 16 + (1 + t * 0.55) * math.sin(t))
                for t in (i / 10 for i in range(0, 250))])


def halftone(c):
    for j in range(4):
        for i in range(4):
            c.dot(5 + i * 7.3, 5 + j * 7.3, 0.8 + (i + j) * 0.45)


def contours(c):
    for s in (5, 9, 13):
        c.polyline([(16 + s * math.cos(a) * (1 + 0.2 * math.cos(3 * a)),
                     16 + s * math.sin(a) * (1 + 0.2 * math.cos(3 * a)))
                    for a in (k / 48 * 2 * math.pi for k in range(49))])


def peano(c):
    # The second step of the Hilbert-Peano family: a path through 4 x 4 cells.
    order = [(0, 0), (0, 1), (1, 1), (1, 0), (2, 0), (3, 0), (3, 1), (2, 1),
             (2, 2), (3, 2), (3, 3), (2, 3), (1, 3), (1, 2), (0, 2), (0, 3)]
    c.polyline([(5 + x * 7.3, 27 - y * 7.3) for x, y in order])


def trace(c):
    c.polyline([(6, 26), (4, 14), (10, 5), (20, 4), (28, 11), (26, 22), (17, 28), (6, 26)])
    c.polyline([(11, 20), (10, 13), (16, 9), (22, 13), (20, 20), (11, 20)])


def template(c):
    c.polyline([(x / 2, 10 + 6 * math.sin(x / 2 / 5.0)) for x in range(6, 59)])
    c.polyline([(x / 2, 22 + 4 * math.sin(x / 2 / 3.0 + 1)) for x in range(6, 59)])


ICONS = {
    "tmpl_lines": lines, "tmpl_sigmoids": sigmoids, "tmpl_circles": circles,
    "tmpl_radials": radials, "tmpl_spiral": spiral, "tmpl_halftone": halftone,
    "tmpl_contours": contours, "tmpl_peano": peano, "tmpl_trace": trace,
    "tmpl_template": template,
}

# The chooser's tiles keep the names its QML asks for.
CHOOSER_TILES = {
    "tmpl_lines": lines, "tmpl_sigmoids": sigmoids, "tmpl_circles": circles,
    "tmpl_radials": radials, "tmpl_spirales": spiral, "tmpl_halftones": halftone,
    "tmpl_wareframes": contours, "tmpl_peano": peano, "tmpl_trace": trace,
    "tmpl_painting": template,
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS.items():
        canvas = Canvas()
        draw(canvas)
        png(os.path.join(folder, name + ".png"), canvas.pixels(), SIZE, SIZE)
    # The shared empty picture: 50 x 50, fully transparent.
    png(os.path.join(folder, "empty.png"), [0, 0, 0, 0] * (50 * 50), 50, 50)

    qml_folder = os.path.join(folder, "..", "qml", "images")
    for name, draw in CHOOSER_TILES.items():
        for size, suffix in ((TILE_SIZE, ""), (2 * TILE_SIZE, "@2x")):
            canvas = Canvas(size, TILE_INK)
            draw(canvas)
            png(os.path.join(qml_folder, name + suffix + ".png"), canvas.pixels(), size, size)
