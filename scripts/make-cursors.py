#!/usr/bin/env python3
"""Draws the canvas cursors into resources/cursors.

The selector is an arrow with its tip at the top-left pixel (the hot spot), 40 x 40 pixels and an
80 x 80 variant for screens of device pixel ratio 2; the clone variant adds a small plus. The
hands are 16 x 16 with the hot spot at the centre: an open palm and a closed fist. Shapes are
filled polygons and discs, anti-aliased by supersampling, black with a white outline. The PNG files
are committed; run again after changing a drawing.
"""
import os
import runpy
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


def main():
    folder = os.path.join(here, "..", "resources", "cursors")
    os.makedirs(folder, exist_ok=True)
    jobs = [("selector_cursor.png", 40, [("poly", ARROW)]),
            ("selector_cursor@2x.png", 80, [("poly", ARROW)]),
            ("selector_clone_cursor.png", 40, [("poly", ARROW)] + PLUS),
            ("selector_clone_cursor@2x.png", 80, [("poly", ARROW)] + PLUS),
            ("open_hand_cursor.png", 16, PALM),
            ("closed_hand_cursor.png", 16, FIST)]
    for name, size, shapes in jobs:
        icons.png(os.path.join(folder, name), render(size, shapes), size, size)


if __name__ == "__main__":
    main()
