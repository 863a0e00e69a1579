#!/usr/bin/env python3
"""Draws the pictures of the free template's "Type" list (type_conv 0 to 5) into
resources/qml/images/freecurve: the drawn curve itself, a blend between two guides, lines flowing
between diverging guides, and contour lines around a dot by the square, hexagonal and
round distance.

Each picture is 16 x 16 logical pixels, drawn at scale 1 and 2 with the supersampling and PNG
writer of make-widget-images.py. The PNG files are committed; the build needs nothing of this
script.
"""
import math
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
_widgets = types.SimpleNamespace(
    **runpy.run_path(os.path.join(HERE, "make-widget-images.py"), run_name="make_widget_images"))

FIELD = _widgets.FIELD
GLYPH = _widgets.GLYPH
# The guides and the drawn stroke stand out from the lines generated from them.
GUIDE = (236, 238, 244, 255)
LINE = (150, 156, 168, 255)
SIZE = 16


def any_of(*tests):
    return lambda x, y: any(t(x, y) for t in tests)


def polyline(points, width):
    return any_of(*[_widgets.segment(a[0], a[1], b[0], b[1], width)
                    for a, b in zip(points, points[1:])])


def s_curve(y0, amplitude, x0=2.5, x1=13.5, steps=24):
    # One period of a sine from x0 to x1 around the height y0.
    return [(x0 + (x1 - x0) * k / steps,
             y0 - amplitude * math.sin(2 * math.pi * k / steps)) for k in range(steps + 1)]


def background(p):
    p.add(_widgets.rounded_rect(0.5, 0.5, SIZE - 0.5, SIZE - 0.5, 2.5), FIELD)


def hand(p):
    background(p)
    p.add(polyline(s_curve(8, 3.5), 1.4), GUIDE)


def morph(p):
    background(p)
    # Strokes blended between an S-curve above and a flatter one below.
    for k in range(1, 3):
        t = k / 3
        p.add(polyline([(x, (1 - t) * ya + t * yb) for (x, ya), (_, yb)
                        in zip(s_curve(4.5, 1.8), s_curve(11.5, 0.6))], 0.8), LINE)
    p.add(polyline(s_curve(4.5, 1.8), 1.3), GUIDE)
    p.add(polyline(s_curve(11.5, 0.6), 1.3), GUIDE)


def norm(p):
    background(p)
    # Two guides opening out to the right, the lines between them following their spread.
    def upper(x):
        return 6.5 - (x - 2.5) * 0.33

    def lower(x):
        return 9.5 + (x - 2.5) * 0.33

    xs = [2.5 + 11 * k / 8 for k in range(9)]
    for t in (0.25, 0.5, 0.75):
        p.add(polyline([(x, upper(x) + t * (lower(x) - upper(x))) for x in xs], 0.8), LINE)
    p.add(polyline([(x, upper(x)) for x in xs], 1.3), GUIDE)
    p.add(polyline([(x, lower(x)) for x in xs], 1.3), GUIDE)


def rings(distance, radii):
    # Contour lines where the distance from the picture's middle dot reaches each radius.
    def draw(p):
        background(p)
        for r in radii:
            p.add(lambda x, y, r=r: abs(distance(x - 8, y - 8) - r) <= 0.5, LINE)
        p.add(lambda x, y: (x - 8) ** 2 + (y - 8) ** 2 <= 1.0, GUIDE)
    return draw


def chessboard(dx, dy):
    return max(abs(dx), abs(dy))


def hexagonal(dx, dy):
    # Corners left and right at the radius, flat top and bottom.
    ex, ey = abs(dx), abs(dy)
    return max(ex + ey / math.sqrt(3), 2 * ey / math.sqrt(3))


def euclidean(dx, dy):
    return math.hypot(dx, dy)


PICTURES = {
    "freecurve/hand": hand,
    "freecurve/morph": morph,
    "freecurve/norm": norm,
    "freecurve/quad": rings(chessboard, (2.8, 5.6)),
    "freecurve/hex": rings(hexagonal, (2.8, 5.6)),
    "freecurve/circle": rings(euclidean, (2.8, 5.6)),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "..", "resources", "qml", "images")
    for name, draw in PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            picture = _widgets.Picture(SIZE, SIZE, scale)
            draw(picture)
            path = os.path.join(folder, name + suffix + ".png")
            _widgets.png(path, picture.pixels(), picture.pw, picture.ph)
