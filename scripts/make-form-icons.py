#!/usr/bin/env python3
"""Draws the pictures of the main window's forms into resources/soda and resources/forms.

Tool-strip icons are light line drawings (40 x 40) for the dark strip, with greyed variants for
the disabled mode where a button has one; the welcome page gets a picture of a frame with an
arrow dropping into it; the popup menus get their submenu arrow and check mark. Drawing and PNG
writing are those of make-icons.py. Run again after changing a drawing; the PNG files are
committed, so the build needs nothing of this script.
"""
import math
import os
import runpy
import types

here = os.path.dirname(os.path.abspath(__file__))
# The drawing and PNG writing of make-icons.py, loaded by path (its name is not importable).
icons = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "make-icons.py"), run_name="make_icons"))

LIGHT = (220, 223, 233)
GREY = (106, 109, 119)
TOOL = 40


def circle(c, cx, cy, r, width=1.6, start=0.0, end=2 * math.pi, steps=48):
    c.polyline([(cx + r * math.cos(start + (end - start) * k / steps),
                 cy + r * math.sin(start + (end - start) * k / steps)) for k in range(steps + 1)], width)


def rect(c, x0, y0, x1, y1, width=1.6):
    c.polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], width)


def cursor(c):
    c.polyline([(13, 8), (13, 30), (18, 25), (22, 33), (25, 31.5), (21, 24), (28, 24), (13, 8)])


def pen(c):
    c.polyline([(10, 30), (12, 24), (27, 9), (31, 13), (16, 28), (10, 30)])
    c.line((24, 12), (28, 16))


def lasso(c):
    c.polyline([(20 + 11 * math.cos(a / 40 * 2 * math.pi), 16 + 7 * math.sin(a / 40 * 2 * math.pi))
                for a in range(41)])
    c.polyline([(12, 21), (13, 27), (10, 32)])


def vector_mask(c):
    c.polyline([(9, 29), (15, 13), (25, 11), (31, 27)])
    for x, y in ((9, 29), (15, 13), (25, 11), (31, 27)):
        rect(c, x - 2, y - 2, x + 2, y + 2, 1.2)


def mask(c):
    circle(c, 20, 20, 11)
    for k in range(5):
        c.line((12 + k * 4, 28 - k * 1.5), (14 + k * 3, 12 + k * 1.5), 1.2)


def fill(c):
    c.polyline([(10, 18), (20, 8), (30, 18), (20, 28), (10, 18)])
    c.polyline([(30, 18), (32, 26), (30, 29), (28, 26), (30, 18)])


def form(c):
    c.polyline([(8, 30), (14, 10), (26, 8), (32, 24), (20, 32), (8, 30)])
    c.dot(20, 20, 2)


def ruler(c):
    c.polyline([(7, 25), (25, 7), (33, 15), (15, 33), (7, 25)])
    for k in range(1, 6):
        x, y = 7 + k * 3, 25 - k * 3
        c.line((x, y), (x + (3 if k % 2 else 5), y + (3 if k % 2 else 5)), 1.2)


def transform_frame(c):
    rect(c, 10, 10, 30, 30, 1.2)
    for x, y in ((10, 10), (30, 10), (30, 30), (10, 30), (20, 10), (30, 20), (20, 30), (10, 20)):
        rect(c, x - 2, y - 2, x + 2, y + 2, 1.2)


def transform_curve(c):
    c.polyline([(8 + t, 26 - 14 * math.sin(t / 24 * math.pi)) for t in range(25)])
    for x, y in ((8, 26), (32, 26)):
        rect(c, x - 2, y - 2, x + 2, y + 2, 1.2)
    c.line((8, 26), (14, 10), 1.0)
    c.line((32, 26), (26, 10), 1.0)
    c.dot(14, 10, 1.8)
    c.dot(26, 10, 1.8)


def wizard(c):
    c.line((10, 31), (26, 15), 2.2)
    for a in range(5):
        ang = a / 5 * 2 * math.pi - math.pi / 2
        c.line((29, 11), (29 + 5 * math.cos(ang), 11 + 5 * math.sin(ang)), 1.2)


def magnifier(c):
    circle(c, 17, 17, 8)
    c.line((23, 23), (31, 31), 2.6)


def zoom_in(c):
    magnifier(c)
    c.line((13, 17), (21, 17))
    c.line((17, 13), (17, 21))


def zoom_out(c):
    magnifier(c)
    c.line((13, 17), (21, 17))


def zoom_selected(c):
    magnifier(c)
    rect(c, 14, 14, 20, 20, 1.2)


def zoom_one(c):
    magnifier(c)
    c.polyline([(15, 15), (17, 13), (17, 21)], 1.4)


def eye(c, pupil):
    c.polyline([(20 + 13 * math.cos(a / 40 * 2 * math.pi),
                 20 + (6 if a <= 20 else -6) * abs(math.sin(a / 40 * 2 * math.pi)) ** 0.8)
                for a in range(41)])
    c.dot(20, 20, pupil)


def eye_2(c):
    eye(c, 3.5)


def eye_3(c):
    eye(c, 2.5)
    rect(c, 5, 5, 35, 35, 1.0)


def drop_image(c):
    rect(c, 14, 34, 114, 114, 3)
    c.polyline([(22, 104), (48, 72), (66, 92), (82, 78), (106, 104)], 3)
    c.dot(92, 52, 6)
    c.line((64, 6), (64, 50), 4)
    c.polyline([(50, 36), (64, 50), (78, 36)], 4)


def arrow_right(c):
    c.polyline([(3, 2), (7, 6), (3, 10)], 1.5)


def check_menu(c):
    c.polyline([(2, 6.5), (5, 9.5), (10, 2.5)], 1.6)


SODA = {
    "cursor": cursor, "pen": pen, "lasso": lasso, "vector_mask_tool": vector_mask, "mask": mask,
    "fill": fill, "form": form, "ruler": ruler, "transform_frame": transform_frame,
    "transform_curve": transform_curve, "wizard": wizard, "zoom_in": zoom_in,
    "zoom_out": zoom_out, "zoom_selected": zoom_selected, "zoom_one": zoom_one, "eye_2": eye_2,
    "eye_3": eye_3,
}
DISABLED = ("transform_frame", "transform_curve")


def draw(path, drawing, size, ink):
    canvas = icons.Canvas(size, ink)
    drawing(canvas)
    icons.png(path, canvas.pixels(), size, size)


if __name__ == "__main__":
    top = os.path.join(here, "..", "resources")
    soda = os.path.join(top, "soda")
    forms = os.path.join(top, "forms")
    os.makedirs(soda, exist_ok=True)
    os.makedirs(forms, exist_ok=True)
    for name, drawing in SODA.items():
        draw(os.path.join(soda, name + ".png"), drawing, TOOL, LIGHT)
        if name in DISABLED:
            draw(os.path.join(soda, name + "_dsbl.png"), drawing, TOOL, GREY)
    draw(os.path.join(forms, "DropImage.png"), drop_image, 128, (200, 203, 213))
    draw(os.path.join(forms, "arrow_right.png"), arrow_right, 12, LIGHT)
    draw(os.path.join(forms, "check_menu.png"), check_menu, 12, LIGHT)
