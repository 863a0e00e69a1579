#!/usr/bin/env python3
"""Draws the pictures of the QML forms the program carries but never shows: the slide switch's
track and knob (resources/qml/images) and the placeholder picture of the project page sketch
(resources/qtquickplugin/images).

Drawn like the widget pictures (make-widget-images.py): logical pixels at scale 1 and 2, 4 x 4
supersampling. The PNG files are committed; the build needs nothing of this script.
"""
import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))
_widgets = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "make-widget-images.py"),
                                                  run_name="make_widget_images"))
Picture, png = _widgets.Picture, _widgets.png
rounded_rect, rect, segment, circle = (_widgets.rounded_rect, _widgets.rect, _widgets.segment,
                                       _widgets.circle)

FRAME = (30, 32, 38, 255)
TRACK = (47, 50, 59, 255)
ON = (72, 138, 201, 255)
KNOB_RIM = (120, 125, 136, 255)
KNOB = (200, 204, 212, 255)
GRIP = (130, 135, 146, 255)


# The track of the switch, 74 x 38: a dark rounded groove whose left part, uncovered when the knob
# rests on the right, is blue.
def tumbler_back(p):
    p.add(rounded_rect(0.5, 4, 73.5, 34, 8), FRAME)
    p.add(rounded_rect(2, 5.5, 72, 32.5, 6.5), TRACK)
    p.add(rounded_rect(4, 7.5, 36, 30.5, 5), ON)


# The knob, 45 x 38: it covers one half of the track with three grip lines in its middle.
def tumbler_button(p):
    p.add(rounded_rect(0.5, 0.5, 44.5, 37.5, 7), KNOB_RIM)
    p.add(rounded_rect(1.5, 1.5, 43.5, 36.5, 6), KNOB)
    for x in (17.5, 22.5, 27.5):
        p.add(segment(x, 12, x, 26, 1.5), GRIP)


# A picture placeholder, 100 x 100: a framed landscape, a sun over two hills.
def template_image(p):
    p.add(rounded_rect(2, 2, 98, 98, 6), KNOB_RIM)
    p.add(rounded_rect(5, 5, 95, 95, 4), (226, 229, 235, 255))
    p.add(circle(70, 30, 10), (236, 186, 72, 255))
    p.add(lambda x, y: 5 <= x <= 95 and y <= 95 and y >= 80 - 0.9 * (30 - abs(x - 35)), (96, 140, 96, 255))
    p.add(lambda x, y: 5 <= x <= 95 and y <= 95 and y >= 88 - 0.8 * (24 - abs(x - 72)), (72, 112, 76, 255))


PICTURES = {
    "qml/images/tumbler_back": (74, 38, tumbler_back),
    "qml/images/tumbler_button": (45, 38, tumbler_button),
    "qtquickplugin/images/template_image": (100, 100, template_image),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "..", "resources")
    for name, (w, h, draw) in PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            picture = Picture(w, h, scale)
            draw(picture)
            path = os.path.join(folder, name + suffix + ".png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            png(path, picture.pixels(), picture.pw, picture.ph)
