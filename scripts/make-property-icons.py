#!/usr/bin/env python3
"""Draws the labels of the parameter rows of the properties dock, and the plus of its halftone
shapes strip, into resources/qml/images.

Each row of a template's parameters is a number field (or a list) with a small picture in front
of it that says what the number does: an angle, the interval between lines, a wave, a centre.
The pictures are 16 x 16 and 32 x 32 ("@2x"), in the light ink of the dock's dark panel, drawn
with the line drawing of make-icons.py. Run again after changing a drawing; the PNG files are
committed, so the build needs nothing of this script.
"""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("make_icons", os.path.join(HERE, "make-icons.py"))
icons = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(icons)

INK = icons.TILE_INK
W = 2.6  # line width in the drawings' 32 x 32 units


def arrow(c, a, b, head=5.0):
    c.line(a, b, W)
    ang = math.atan2(b[1] - a[1], b[0] - a[0])
    for side in (-1, 1):
        t = ang + math.pi + side * 0.6
        c.line(b, (b[0] + head * math.cos(t), b[1] + head * math.sin(t)), W)


def angle(c):
    c.line((4, 27), (29, 27), W)
    c.line((4, 27), (24, 6), W)
    c.polyline([(4 + 14 * math.cos(-a / 20 * 0.81), 27 + 14 * math.sin(-a / 20 * 0.81))
                for a in range(21)], W)


def interval(c):
    c.line((3, 5), (29, 5), W)
    c.line((3, 27), (29, 27), W)
    arrow(c, (16, 16), (16, 8))
    arrow(c, (16, 16), (16, 24))


def dispersion(c):
    for x, y in ((6, 8), (15, 5), (25, 9), (9, 17), (20, 15), (27, 22), (6, 26), (16, 26)):
        c.dot(x, y, 2.4)


def middle(c):
    c.line((3, 16), (29, 16), W)
    c.line((16, 6), (16, 26), W)
    c.line((3, 10), (3, 22), W)
    c.line((29, 10), (29, 22), W)


def wave(c):
    c.polyline([(x / 2, 16 + 8 * math.sin(x / 2 / 26 * 2 * math.pi)) for x in range(6, 59)], W)


def fading(c):
    for i, y in enumerate((7, 16, 25)):
        c.line((4, y), (28 - i * 8, y), W * (1.6 - i * 0.45))


def period(c):
    c.polyline([(x / 2, 18 + 6 * math.sin(x / 2 / 13 * 2 * math.pi)) for x in range(6, 59)], W)
    c.line((3, 4), (3, 10), W)
    c.line((16, 4), (16, 10), W)
    c.line((3, 7), (16, 7), W)


def phase(c):
    c.polyline([(x / 2, 11 + 6 * math.sin(x / 2 / 20 * 2 * math.pi)) for x in range(6, 59)], W)
    c.polyline([(x / 2, 21 + 6 * math.sin(x / 2 / 20 * 2 * math.pi + 1.6)) for x in range(6, 59)],
               W)


def cross(c):
    c.line((9, 16), (23, 16), W)
    c.line((16, 9), (16, 23), W)


def center_x(c):
    cross(c)
    arrow(c, (12, 28), (28, 28))
    arrow(c, (20, 28), (4, 28))


def center_y(c):
    cross(c)
    arrow(c, (28, 12), (28, 28))
    arrow(c, (28, 20), (28, 4))


def radius(c):
    c.polyline([(16 + 12 * math.cos(a / 40 * 2 * math.pi), 16 + 12 * math.sin(a / 40 * 2 * math.pi))
                for a in range(41)], W)
    c.dot(16, 16, 2.2)
    c.line((16, 16), (27, 11), W)


def item_pos(c):
    for j in range(3):
        for i in range(3):
            c.dot(7 + i * 9, 7 + j * 9, 3.4 if (i + j) % 2 == 0 else 1.4)


def rotate(c):
    c.polyline([(16 + 11 * math.cos(a / 40 * 2 * math.pi), 16 + 11 * math.sin(a / 40 * 2 * math.pi))
                for a in range(6, 38)], W)
    end = (16 + 11 * math.cos(38 / 40 * 2 * math.pi), 16 + 11 * math.sin(38 / 40 * 2 * math.pi))
    arrow(c, (end[0] - 3, end[1] - 5), end, 6)


def morph(c):
    c.polyline([(3, 10), (13, 10), (13, 20), (3, 20), (3, 10)], W)
    c.polyline([(24 + 6 * math.cos(a / 30 * 2 * math.pi), 15 + 6 * math.sin(a / 30 * 2 * math.pi))
                for a in range(31)], W)
    c.line((14, 26), (22, 26), W)


def conv(c):
    for y0 in (8, 16, 24):
        c.polyline([(x / 2, y0 + 3 * math.sin(x / 2 / 5.0)) for x in range(6, 59)], W * 0.8)


def shear(c):
    c.polyline([(4, 26), (12, 6), (28, 6), (20, 26), (4, 26)], W)


def peano_depth(c):
    order = [(0, 0), (0, 1), (1, 1), (1, 0), (2, 0), (3, 0), (3, 1), (2, 1),
             (2, 2), (3, 2), (3, 3), (2, 3), (1, 3), (1, 2), (0, 2), (0, 3)]
    c.polyline([(5 + x * 7.3, 27 - y * 7.3) for x, y in order], W)


def detailing(c):
    c.polyline([(3 + i * 2.6, 16 + (6 if i % 2 else -6) * (1 - i / 12)) for i in range(11)], W)


def clearing_level(c):
    for x, y, r in ((7, 8, 4), (22, 9, 3), (9, 23, 1.2), (18, 20, 2.2), (26, 25, 1.0)):
        c.dot(x, y, r)


def smoothness(c):
    c.polyline([(x / 2, 22 - 12 * math.exp(-((x / 2 - 16) / 6.0) ** 2)) for x in range(6, 59)], W)
    c.line((3, 27), (29, 27), W * 0.6)


def plus(c):
    c.line((16, 4), (16, 28), 5)
    c.line((4, 16), (28, 16), 5)


PICTURES = {
    "prop_angle": angle, "prop_interval": interval, "prop_dispersion": dispersion,
    "prop_middle": middle, "prop_wave": wave, "prop_fading": fading, "prop_period": period,
    "prop_phase": phase, "prop_center_x": center_x, "prop_center_y": center_y,
    "prop_radius": radius, "prop_item_pos": item_pos, "prop_rotate": rotate, "prop_morph": morph,
    "prop_conv": conv, "soda/prop_shear": shear, "soda/prop_peano_depth": peano_depth,
    "soda/prop_detailing": detailing, "soda/prop_clearing_level": clearing_level,
    "soda/prop_smoothness": smoothness,
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "..", "resources", "qml", "images")
    # The add button of the halftone shapes strip: a plus, 12 x 12.
    for size, suffix in ((12, ""), (24, "@2x")):
        canvas = icons.Canvas(size, INK)
        plus(canvas)
        icons.png(os.path.join(folder, "HalftonePlus" + suffix + ".png"), canvas.pixels(), size, size)
    for name, draw in PICTURES.items():
        for size, suffix in ((16, ""), (32, "@2x")):
            canvas = icons.Canvas(size, INK)
            draw(canvas)
            icons.png(os.path.join(folder, name + suffix + ".png"), canvas.pixels(), size, size)
