#!/usr/bin/env python3
"""Draws the canvas cursors into resources/cursors.

The selector is an arrow with its tip at the top-left pixel (the hot spot), 40 x 40 pixels and an
80 x 80 variant for screens of device pixel ratio 2; the clone variant adds a small plus. The
hands are 16 x 16 with the hot spot at the centre: an open palm and a closed fist. Shapes are
filled polygons, discs and rings, anti-aliased by supersampling, black with a white outline. The
zoom tool's magnifier is 24 x 24 with the hot spot at its top-left pixel (written to
resources/images, where the tool reads it). The pencil is 40 x 40 with its point at the centre (the hot spot); the lasso cursors are 32 x 32 with the
loose end of the rope at (11, 25), a loop above it, and a mark at the right for the mode: plus
(solid), minus (hole), a cross (remove) and a corner (polygon line). Each has its @2x twin drawn at
twice the size from the same shapes. The PNG files are committed; run again after changing a
drawing.
"""
import os
import runpy
import sys
import types

here = os.path.dirname(os.path.abspath(__file__))
# The drawing and PNG writing of make-icons.py, loaded by path (its name is not importable).
icons = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "make-icons.py"), run_name="icons"))

SUPER = 4


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def render(size, shapes):
    """shapes: list of ("poly", points) or ("disc", (cx, cy, r)) in units of a 1 x 1 square."""
    n = size * SUPER

    def covered(px, py):
        x, y = (px + 0.5) / n, (py + 0.5) / n
        for kind, data in shapes:
            if kind == "poly" and inside(data, x, y):
                return True
            if kind == "disc":
                cx, cy, r = data
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    return True
            if kind == "ring":
                # An elliptic band: inside the outer ellipse, outside the inner one.
                cx, cy, rx, ry, w = data
                outer = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                inner = ((x - cx) / (rx - w)) ** 2 + ((y - cy) / (ry - w)) ** 2
                if outer <= 1 and inner > 1:
                    return True
        return False

    cover = [[covered(px, py) for px in range(n)] for py in range(n)]
    # The outline: covered supersamples within a ring of one output pixel of the shape.
    ring = SUPER
    out = []
    for y in range(size):
        for x in range(size):
            ink = halo = 0
            for j in range(SUPER):
                for i in range(SUPER):
                    py, px = y * SUPER + j, x * SUPER + i
                    if cover[py][px]:
                        ink += 1
                    else:
                        near = any(cover[qy][qx]
                                   for qy in range(max(0, py - ring), min(n, py + ring + 1), 2)
                                   for qx in range(max(0, px - ring), min(n, px + ring + 1), 2))
                        halo += near
            total = SUPER * SUPER
            a = (ink + halo) * 255 // total
            grey = 255 - (ink * 255 // max(1, ink + halo)) if ink + halo else 0
            out += [grey, grey, grey, a]
    return out


ARROW = [(0.02, 0.02), (0.02, 0.62), (0.17, 0.48), (0.28, 0.72), (0.36, 0.68), (0.25, 0.45),
         (0.45, 0.45)]
PLUS = [("poly", [(0.62, 0.72), (0.88, 0.72), (0.88, 0.80), (0.62, 0.80)]),
        ("poly", [(0.71, 0.63), (0.79, 0.63), (0.79, 0.89), (0.71, 0.89)])]
PALM = [("disc", (0.5, 0.62, 0.26))] + [
    ("poly", [(x - 0.06, 0.62), (x + 0.06, 0.62), (x + 0.06, top), (x - 0.06, top)])
    for x, top in ((0.3, 0.18), (0.46, 0.08), (0.62, 0.12), (0.78, 0.28))]
FIST = [("disc", (0.5, 0.58, 0.3))]


def bar(x0, y0, x1, y1, w):
    """A straight band of width w from (x0, y0) to (x1, y1), as a polygon."""
    dx, dy = x1 - x0, y1 - y0
    n = (dx * dx + dy * dy) ** 0.5
    ox, oy = -dy / n * w / 2, dx / n * w / 2
    return ("poly", [(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)])


# The pencil lies from the upper right down to its point at the centre of the square.
PENCIL = [("poly", [(0.5, 0.5), (0.56, 0.36), (0.64, 0.44)]),
          ("poly", [(0.56, 0.36), (0.84, 0.08), (0.92, 0.16), (0.64, 0.44)]),
          ("poly", [(0.86, 0.06), (0.9, 0.02), (0.98, 0.10), (0.94, 0.14)])]

# The lasso: a loop tilted over the top left, the rope falling to its loose end at (11, 25) of 32.
LASSO = [("ring", (0.36, 0.28, 0.30, 0.18, 0.07)),
         bar(0.30, 0.44, 0.36, 0.62, 0.07), bar(0.36, 0.62, 11.5 / 32, 25.5 / 32, 0.07),
         ("disc", (11.5 / 32, 25.5 / 32, 0.06))]
# The zoom tool's magnifier: the glass at the top left, its hot spot the top-left pixel, the
# handle falling to the lower right. 24 x 24, with a 48 x 48 twin.
MAGNIFIER = [("ring", (0.40, 0.40, 0.28, 0.28, 0.09)), bar(0.58, 0.58, 0.90, 0.90, 0.13)]
MARK_PLUS = [bar(0.62, 0.80, 0.92, 0.80, 0.08), bar(0.77, 0.65, 0.77, 0.95, 0.08)]
MARK_MINUS = [bar(0.62, 0.80, 0.92, 0.80, 0.08)]
MARK_CROSS = [bar(0.66, 0.68, 0.90, 0.92, 0.08), bar(0.66, 0.92, 0.90, 0.68, 0.08)]
MARK_LINE = [bar(0.64, 0.94, 0.92, 0.94, 0.07), bar(0.64, 0.94, 0.90, 0.66, 0.07),
             ("disc", (0.90, 0.66, 0.05))]


def main():
    folder = os.path.join(here, "..", "resources", "cursors")
    os.makedirs(folder, exist_ok=True)
    jobs = [("selector_cursor.png", 40, [("poly", ARROW)]),
            ("selector_cursor@2x.png", 80, [("poly", ARROW)]),
            ("selector_clone_cursor.png", 40, [("poly", ARROW)] + PLUS),
            ("selector_clone_cursor@2x.png", 80, [("poly", ARROW)] + PLUS),
            ("open_hand_cursor.png", 16, PALM),
            ("closed_hand_cursor.png", 16, FIST)]
    for name, shapes in (("pencil_cursor", PENCIL),):
        jobs += [(name + ".png", 40, shapes), (name + "@2x.png", 80, shapes)]
    for name, mark in (("lasso_cursor", []), ("lasso_solid_cursor", MARK_PLUS),
                       ("lasso_hole_cursor", MARK_MINUS), ("lasso_remove_cursor", MARK_CROSS),
                       ("lasso_line_cursor", MARK_LINE)):
        jobs += [(name + ".png", 32, LASSO + mark), (name + "@2x.png", 64, LASSO + mark)]
    images = os.path.join(here, "..", "resources", "images")
    jobs += [(os.path.join(images, "cursor_zoom.png"), 24, MAGNIFIER),
             (os.path.join(images, "cursor_zoom@2x.png"), 48, MAGNIFIER)]
    only = sys.argv[1:]
    for name, size, shapes in jobs:
        if only and not any(os.path.basename(name).startswith(prefix) for prefix in only):
            continue
        icons.png(os.path.join(folder, name), render(size, shapes), size, size)


if __name__ == "__main__":
    main()
