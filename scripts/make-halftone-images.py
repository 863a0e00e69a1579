#!/usr/bin/env python3
"""Draws the pictures of the halftone kind's three list parameters into
resources/qml/images/halftone: where the cells sit (grid points and cell centres, grid points
only, cell centres only), how the shapes turn (all alike, step by step along the cells, by the
brightness under them) and how one shape gives way to the next (at once, or blended).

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
# Shapes stand out; the grid they sit on stays in the background.
SHAPE = (236, 238, 244, 255)
GRID = (96, 101, 114, 255)
SIZE = 16


def background(p):
    p.add(_widgets.rounded_rect(0.5, 0.5, SIZE - 0.5, SIZE - 0.5, 2.5), FIELD)


# Cell layout --------------------------------------------------------------------------------

GRID_LINES = (3.0, 8.0, 13.0)
CENTRES = (5.5, 10.5)


def grid(p):
    for g in GRID_LINES:
        p.add(_widgets.segment(g, 3.0, g, 13.0, 0.6), GRID)
        p.add(_widgets.segment(3.0, g, 13.0, g, 0.6), GRID)


def dots(p, points, r):
    for x, y in points:
        p.add(_widgets.circle(x, y, r), SHAPE)


def layout(at_points, at_centres):
    def draw(p):
        background(p)
        grid(p)
        if at_points:
            dots(p, [(x, y) for x in GRID_LINES for y in GRID_LINES], 1.3)
        if at_centres:
            dots(p, [(x, y) for x in CENTRES for y in CENTRES], 1.3)
    return draw


# Turning ------------------------------------------------------------------------------------

def square(cx, cy, half, angle):
    c, s = math.cos(angle), math.sin(angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * c + dy * s
        v = -dx * s + dy * c
        return abs(u) <= half and abs(v) <= half
    return inside


CELLS = [(4.5, 4.5), (11.5, 4.5), (4.5, 11.5), (11.5, 11.5)]


def turning(angles, tones=None):
    def draw(p):
        background(p)
        for k, ((x, y), a) in enumerate(zip(CELLS, angles)):
            colour = SHAPE if tones is None else tones[k]
            p.add(square(x, y, 2.3, math.radians(a)), colour)
    return draw


def grey(level):
    return (level, level + 2, level + 8, 255)


# Shapes giving way --------------------------------------------------------------------------

def rounded_square(cx, cy, half, roundness):
    # roundness 0: a square; 1: a disc of the same half width.
    r = half * roundness
    return _widgets.rounded_rect(cx - half, cy - half, cx + half, cy + half, max(r, 1e-6))


def at_once(p):
    # Squares give way to discs from one row to the next, with nothing in between.
    background(p)
    for k, (x, y) in enumerate(CELLS):
        p.add(rounded_square(x, y, 2.5, 0.0 if k < 2 else 1.0), SHAPE)


def blended(p):
    # A square turns into a disc through the shapes between them.
    background(p)
    for k, x in enumerate((3.2, 8.0, 12.8)):
        p.add(rounded_square(x, 8.0, 1.9, k / 2), SHAPE)


PICTURES = {
    "halftone/all": layout(True, True),
    "halftone/odd": layout(True, False),
    "halftone/even": layout(False, True),
    "halftone/off": turning([20, 20, 20, 20]),
    "halftone/step": turning([0, 22, 45, 67]),
    # Turned by the brightness under each cell: the lighter, the further.
    "halftone/color": turning([0, 15, 30, 45], [grey(130), grey(170), grey(205), grey(236)]),
    "halftone/sharp": at_once,
    "halftone/smooth": blended,
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "..", "resources", "qml", "images")
    for name, draw in PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            picture = _widgets.Picture(SIZE, SIZE, scale)
            draw(picture)
            path = os.path.join(folder, name + suffix + ".png")
            _widgets.png(path, picture.pixels(), picture.pw, picture.ph)
