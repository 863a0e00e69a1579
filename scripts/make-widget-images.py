#!/usr/bin/env python3
"""Draws the pictures of the shared QML value widgets and of the property editors into
resources/qml/images.

Every picture is described once in logical pixels and drawn at scale 1 and at scale 2 (the "@2x"
companion for high-density screens), so both show the same shapes at their own resolution.
Shapes are anti-aliased by 4 x 4 supersampling. The PNG files are committed; the build needs
nothing of this script.
"""
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The drawing and PNG writing of make-icons.py, loaded by path (its name is not importable).
_icons = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "make-icons.py"), run_name="make_icons"))
png = _icons.png

SUPER = 4

FIELD = (47, 50, 59, 255)
FRAME = (30, 32, 38, 255)
GLYPH = (186, 191, 201, 255)
GLYPH_HOVER = (236, 238, 244, 255)
BUTTON_PRESSED = (26, 27, 38, 255)
BOX = (186, 191, 201, 255)
TICK = (220, 223, 233, 255)


class Picture:
    """A picture of w x h logical pixels at the given scale; shapes are painted in order."""

    def __init__(self, w, h, scale):
        self.w, self.h, self.scale = w, h, scale
        self.pw, self.ph = w * scale, h * scale
        self.shapes = []

    def add(self, inside, colour):
        # inside(x, y) in logical coordinates tells whether a point is covered.
        self.shapes.append((inside, colour))

    def pixels(self):
        out = []
        n = SUPER * SUPER
        for py in range(self.ph):
            for px in range(self.pw):
                acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
                for j in range(SUPER):
                    for i in range(SUPER):
                        x = (px + (i + 0.5) / SUPER) / self.scale
                        y = (py + (j + 0.5) / SUPER) / self.scale
                        sample = [0.0, 0.0, 0.0, 0.0]
                        for inside, c in self.shapes:
                            if inside(x, y):
                                a = c[3] / 255
                                sample = [c[0] * a + sample[0] * (1 - a), c[1] * a + sample[1] * (1 - a),
                                          c[2] * a + sample[2] * (1 - a), a + sample[3] * (1 - a)]
                        for k in range(4):
                            acc[k] += sample[k]
                alpha = acc[3] / n
                if alpha <= 0:
                    out += [0, 0, 0, 0]
                else:
                    out += [round(acc[k] / n / alpha) for k in range(3)] + [round(255 * alpha)]
        return out


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (width / 2) ** 2
    return inside


# The edit frame: a dark rounded field 25 high cut into a left cap, a stretched middle column and
# a right cap.
def edit_frame(p, left, right):
    # The caps are 5 wide; the full frame they belong to spans from -20 to 25 around the cap.
    x0 = 0 if left else -20
    x1 = p.w if right else p.w + 20
    p.add(rounded_rect(x0, 0, x1, 25, 3), FRAME)
    p.add(rounded_rect(x0 + 1, 1, x1 - 1, 24, 2), FIELD)


def edit_l(p):
    edit_frame(p, True, False)


def edit_m(p):
    edit_frame(p, False, False)


def edit_r(p):
    edit_frame(p, False, True)


def spin(plus, face, glyph):
    def draw(p):
        if face:
            p.add(rounded_rect(1, 0.5, 17, 9.5, 2), face)
        p.add(segment(6, 5, 12, 5, 1.6), glyph)
        if plus:
            p.add(segment(9, 2, 9, 8, 1.6), glyph)
    return draw


def check_box(checked):
    def draw(p):
        p.add(rounded_rect(2, 2, 14, 14, 2.5), BOX)
        p.add(rounded_rect(3.2, 3.2, 12.8, 12.8, 1.5), FIELD)
        if checked:
            p.add(segment(4.8, 8.2, 7.2, 10.8, 1.8), TICK)
            p.add(segment(7.2, 10.8, 11.4, 5.2, 1.8), TICK)
    return draw


# The two directions of the thickness gradient: a small square beside a tall bar, one light and
# one dark; the dark shape keeps a light rim so that it shows on the dark list box.
def thickness_gradient(light_square):
    def draw(p):
        square, bar = (1, 6, 5, 10), (6.5, 1, 10, 10)
        light, dark = (square, bar) if light_square else (bar, square)
        p.add(rect(*light), TICK)
        p.add(rect(*dark), TICK)
        x0, y0, x1, y1 = dark
        p.add(rect(x0 + 0.75, y0 + 0.75, x1 - 0.75, y1 - 0.75), DARK_FACE)
    return draw


DARK_FACE = (22, 23, 28, 255)

PICTURES = {
    "edit_l": (5, 25, edit_l),
    "edit_m": (1, 25, edit_m),
    "edit_r": (5, 25, edit_r),
    "spin_plus_n": (18, 10, spin(True, None, GLYPH)),
    "spin_plus_h": (18, 10, spin(True, None, GLYPH_HOVER)),
    "spin_plus_p": (18, 10, spin(True, BUTTON_PRESSED, GLYPH_HOVER)),
    "spin_minus_n": (18, 10, spin(False, None, GLYPH)),
    "spin_minus_h": (18, 10, spin(False, None, GLYPH_HOVER)),
    "spin_minus_p": (18, 10, spin(False, BUTTON_PRESSED, GLYPH_HOVER)),
    "soda/check_box_unchecked": (16, 16, check_box(False)),
    "soda/check_box_checked": (16, 16, check_box(True)),
    "thickness_wb": (11, 11, thickness_gradient(True)),
    "thickness_bw": (11, 11, thickness_gradient(False)),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "..", "resources", "qml", "images")
    for name, (w, h, draw) in PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            picture = Picture(w, h, scale)
            draw(picture)
            path = os.path.join(folder, name + suffix + ".png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            png(path, picture.pixels(), picture.pw, picture.ph)
