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


# The two dash orders of the dashes row: a band that is solid on the left and dashed on the right,
# dark solid with light dashes or the other way round. Dark shapes keep a light rim so that they
# show on the dark list box.
def dashes_gradient(dark_solid):
    def draw(p):
        y0, y1 = 3, 8
        solid = (0.5, y0, 5, y1)
        dashes = [(6.2, y0, 7.6, y1), (8.6, y0, 9.6, y1), (10.2, y0 + 0.5, 10.8, y1 - 0.5)]
        if dark_solid:
            p.add(rect(*solid), TICK)
            x0, a, x1, b = solid
            p.add(rect(x0 + 0.75, a + 0.75, x1 - 0.75, b - 0.75), DARK_FACE)
            for d in dashes:
                p.add(rect(*d), TICK)
        else:
            p.add(rect(*solid), TICK)
            for x0, a, x1, b in dashes:
                p.add(rect(x0 - 0.5, a - 0.5, x1 + 0.5, b + 0.5), TICK)
                p.add(rect(x0 + 0.25, a + 0.25, x1 - 0.25, b - 0.25), DARK_FACE)
    return draw


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# The threshold field's icon: the dashes knob's face, a disc dark on the left and light on the
# right inside a dark ring.
def cup_bw(p):
    p.add(circle(3.5, 3.5, 3.5), INK)
    p.add(lambda x, y: circle(3.5, 3.5, 2.6)(x, y) and x >= 3.5, PAPER)


# The gap fields' icons: a dotted vertical mark, as tall as the longest or the shortest gap.
def dash_blank(height):
    def draw(p):
        top = (16 - height) / 2 + 0.5
        y = top
        while y < top + height - 0.5:
            p.add(rect(2, y, 5, min(y + 1.5, top + height)), GAP_MARK)
            y += 3
    return draw


# The bas-relief row's icons, black on transparent.
def bsrlf_trembling(p):
    points = [(1, 5), (7, 8), (1, 11), (7, 14)]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        p.add(segment(ax, ay, bx, by, 1.4), INK)


def bsrlf_rise(p):
    for segment_points in (((0.5, 7), (4, 7)), ((4, 7), (4, 12)), ((4, 12), (7.5, 12))):
        (ax, ay), (bx, by) = segment_points
        p.add(segment(ax, ay, bx, by, 1.6), INK)


def bsrlf_front(p):
    p.add(segment(0.5, 9.5, 6.5, 9.5, 1.6), INK)
    p.add(segment(4, 6.5, 7, 9.5, 1.6), INK)
    p.add(segment(4, 12.5, 7, 9.5, 1.6), INK)


def bsrlf_smooth(p):
    p.add(segment(1, 6, 7, 13, 1.6), INK)


INK = (0, 0, 0, 255)
PAPER = (255, 255, 255, 255)
GAP_MARK = (64, 64, 64, 128)


# The mask slider's scales, light marks on the dark track: a wedge that widens with the tolerance
# and a row of dots that darkens with the opacity.
SCALE_MARK = (112, 116, 128, 255)


def tolerance_scale(p):
    p.add(lambda x, y: 0.5 <= x <= 77.5 and abs(y - 6) <= 0.6 + 5 * (x - 0.5) / 77, SCALE_MARK)


def opacity_scale(p):
    for k in range(13):
        cx = 3 + k * 6
        alpha = round(40 + 215 * k / 12)
        p.add(circle(cx, 4, 2.5), SCALE_MARK[:3] + (alpha,))


# The mask row's icons, black on transparent: a disc half filled for the opacity, a spread pair of
# arrows for the tolerance.
def mask_opacity_icon(p):
    outer, inner = circle(4, 9.5, 3.6), circle(4, 9.5, 2.5)
    p.add(lambda x, y: outer(x, y) and (x < 4 or not inner(x, y)), INK)


def mask_tolerance_icon(p):
    p.add(segment(4, 4, 4, 15, 1.4), INK)
    p.add(segment(4, 4, 1.5, 6.5, 1.4), INK)
    p.add(segment(4, 4, 6.5, 6.5, 1.4), INK)
    p.add(segment(4, 15, 1.5, 12.5, 1.4), INK)
    p.add(segment(4, 15, 6.5, 12.5, 1.4), INK)


# The continuity row's labels: small discs like the faces of the black and the white knob, each
# with a rim that shows on the dark dock.
def cup_disc(face, rim):
    def draw(p):
        p.add(circle(8.5, 9.5, 4), rim)
        p.add(circle(8.5, 9.5, 3.1), face)
    return draw


# The break styles, light on the dark list box: a thick line cut by a gap with blunt ends, and one
# whose halves taper to nothing where they meet.
def curv_hard_break(p):
    p.add(rect(2, 4.5, 10.5, 8.5), TICK)
    p.add(rect(15.5, 4.5, 24, 8.5), TICK)


def curv_loss_null(p):
    p.add(lambda x, y: 2 <= x <= 13 and abs(y - 6.5) <= 2 * (13 - x) / 11, TICK)
    p.add(lambda x, y: 13 <= x <= 24 and abs(y - 6.5) <= 2 * (x - 13) / 11, TICK)


# The style row's labels, black on transparent: a line that tapers to a point for the terminal
# length, a wave for the smoothing of the thickness.
def style_terminal_icon(p):
    p.add(lambda x, y: 0.5 <= x <= 7.5 and abs(y - 9.5) <= 0.3 + 2.2 * (x - 0.5) / 7, INK)


def style_smooth_icon(p):
    import math
    p.add(lambda x, y: 0.5 <= x <= 7.5 and abs(y - 9.5 - 2.5 * math.sin((x - 0.5) * math.pi / 3.5)) <= 0.8,
          INK)


# The thickness curvatures, light on the dark list box: how the width grows with the darkness,
# along a straight line, a square and a square root.
def curvature(power):
    def draw(p):
        def f(t):
            return t ** power
        p.add(lambda x, y: 3 <= x <= 23 and abs(y - (11 - 9 * f((x - 3) / 20))) <= 0.9, TICK)
        p.add(rect(3, 11, 23, 11.6), SCALE_MARK)
    return draw


# The thickness cups: a stroke end left as it is, and one whose width is made up where it narrows.
def style_null_think_cup(p):
    p.add(lambda x, y: 3 <= x <= 23 and abs(y - 6.5) <= 0.5 + 3 * (x - 3) / 20, TICK)


def style_compensate_think_cup(p):
    p.add(lambda x, y: 3 <= x <= 23 and abs(y - 6.5) <= 0.5 + 3 * (x - 3) / 20, TICK)
    p.add(rect(3, 3, 8, 10), TICK)


DARK_FACE = (22, 23, 28, 255)


# Capitals of 5 x 7 cells for the panel captions, one row string per line, "#" for ink.
CAPITALS = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
}


def caption(word, width):
    # The word in 5 x 7 capitals one cell apart, centred in the picture's width.
    def draw(p):
        x0 = (width - (len(word) * 6 - 1)) // 2
        for n, letter in enumerate(word):
            for row, line in enumerate(CAPITALS[letter]):
                for col, cell in enumerate(line):
                    if cell == "#":
                        x = x0 + n * 6 + col
                        p.add(rect(x, row, x + 1, row + 1), GLYPH)
    return draw


def table_icon(p):
    # A small table: a frame with a header row and two columns of cells.
    p.add(rect(1, 1, 17, 14), GLYPH)
    p.add(rect(2, 5, 16, 13), FIELD)
    for x in (6.5, 11.5):
        p.add(rect(x, 5, x + 1, 13), GLYPH)
    for y in (8, 10.5):
        p.add(rect(2, y, 16, y + 1), GLYPH)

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
    "dashes_bw": (11, 11, dashes_gradient(True)),
    "dashes_wb": (11, 11, dashes_gradient(False)),
    "slider_button_cup_bw_7x7_1": (7, 7, cup_bw),
    "dash_blank_max_7x16_1": (7, 16, dash_blank(15)),
    "dash_blank_min_7x16_1": (7, 16, dash_blank(9)),
    "slider_button_cup_bsrlf_trembling_8x19_1": (8, 19, bsrlf_trembling),
    "slider_button_cup_bsrlf_rise_8x19_1": (8, 19, bsrlf_rise),
    "slider_button_cup_bsrlf_front_8x19_1": (8, 19, bsrlf_front),
    "slider_button_cup_bsrlf_smooth_8x19_1": (8, 19, bsrlf_smooth),
    "slider_tolerance_scale_78x12_1": (78, 12, tolerance_scale),
    "slider_opacity_scale_78x8_1": (78, 8, opacity_scale),
    "slider_mask_opacity_8x19_1": (8, 19, mask_opacity_icon),
    "slider_mask_tolerance_8x19_1": (8, 19, mask_tolerance_icon),
    "slider_button_cup_white_17x19_1": (17, 19, cup_disc(PAPER, INK)),
    "slider_button_cup_black_17x19_1": (17, 19, cup_disc(INK, TICK)),
    "curv_hard_break": (26, 13, curv_hard_break),
    "curv_loss_null": (26, 13, curv_loss_null),
    "slider_button_style_terminal_8x19_1": (8, 19, style_terminal_icon),
    "slider_button_style_smooth_8x19_1": (8, 19, style_smooth_icon),
    "curv_norm_26x13_1": (26, 13, curvature(1)),
    "curv_sqr_26x13_1": (26, 13, curvature(2)),
    "curv_sqrt_26x13_1": (26, 13, curvature(0.5)),
    "style_null_think_cup": (26, 13, style_null_think_cup),
    "style_compensate_think_cup": (26, 13, style_compensate_think_cup),
    "continuity_label_48x7": (62, 7, caption("CONTINUITY", 62)),
    "table_13_18": (18, 15, table_icon),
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
