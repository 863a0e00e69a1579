#!/usr/bin/env python3
"""Draws the layers dock's icons (resources/qml/images/soda) as SVG and renders each at its size
and at twice its size ("@2x") with rsvg-convert. Run from the repository's top folder."""
import os
import subprocess
import sys

OUT = os.path.join("resources", "qml", "images", "soda")
DARK = "#30343a"    # on a selected row
LIGHT = "#dcdfe9"   # on an unselected row
ON = "#e8ebf2"      # an enabled button
OFF = "#6d7180"     # a disabled button

def lock(c):
    return (f'<rect x="3" y="6.5" width="8" height="6" rx="1" fill="{c}"/>'
            f'<path d="M4.8 6.5 V4.8 a2.2 2.2 0 0 1 4.4 0 V6.5" fill="none" stroke="{c}" '
            f'stroke-width="1.4"/>')

def pin(c):
    return (f'<path d="M5 1.5 h4 l-0.8 4 l2.3 2.3 h-7 l2.3 -2.3 z" fill="{c}"/>'
            f'<path d="M7 7.8 V12.8" stroke="{c}" stroke-width="1.4"/>')

def mask(c):
    return (f'<rect x="1.5" y="2.5" width="11" height="9" rx="1.5" fill="none" stroke="{c}" '
            f'stroke-width="1.3"/><circle cx="7" cy="7" r="2.6" fill="{c}"/>')

def level(c):
    return (f'<rect x="2" y="9" width="10" height="2.5" fill="{c}"/>'
            f'<rect x="3.5" y="5.5" width="7" height="2.5" fill="{c}" opacity="0.8"/>'
            f'<rect x="5" y="2" width="4" height="2.5" fill="{c}" opacity="0.6"/>')

def both(c):
    return (f'<rect x="1.5" y="3" width="7" height="8" fill="none" stroke="{c}" stroke-width="1.2"/>'
            f'<rect x="5.5" y="3" width="7" height="8" fill="{c}" opacity="0.6"/>')

def front(c):
    return (f'<rect x="5.5" y="3" width="7" height="8" fill="none" stroke="{c}" stroke-width="1.2"/>'
            f'<rect x="1.5" y="3" width="7" height="8" fill="{c}"/>')

def back(c):
    return (f'<rect x="1.5" y="3" width="7" height="8" fill="none" stroke="{c}" stroke-width="1.2"/>'
            f'<rect x="5.5" y="3" width="7" height="8" fill="{c}"/>')

def eye(c):
    return (f'<path d="M1 7 Q7 1 13 7 Q7 13 1 7 z" fill="none" stroke="{c}" stroke-width="1.3"/>'
            f'<circle cx="7" cy="7" r="2.2" fill="{c}"/>')

# Button icons, drawn on a 24 x 24 grid.
def add_layer(c):
    return (f'<path d="M3 12 L12 7 L21 12 L12 17 z" fill="none" stroke="{c}" stroke-width="1.6"/>'
            f'<path d="M18 2 v6 M15 5 h6" stroke="{c}" stroke-width="1.8"/>')

def add_tmpl(c):
    return (f'<path d="M4 8 H16 M4 12 H16 M4 16 H16" stroke="{c}" stroke-width="1.6"/>'
            f'<path d="M19 13 v8 M15 17 h8" stroke="{c}" stroke-width="1.8"/>')

def big_pin(c):
    return (f'<path d="M8 3 h8 l-1.5 7 l4 4 h-13 l4 -4 z" fill="{c}"/>'
            f'<path d="M12 14 V22" stroke="{c}" stroke-width="2"/>')

def section_mask(c):
    return (f'<rect x="3" y="4" width="18" height="16" rx="2" fill="none" stroke="{c}" '
            f'stroke-width="1.8"/><circle cx="12" cy="12" r="4.5" fill="{c}"/>')

def clone(c):
    return (f'<rect x="3" y="3" width="12" height="12" rx="1.5" fill="none" stroke="{c}" '
            f'stroke-width="1.6"/><rect x="9" y="9" width="12" height="12" rx="1.5" fill="{c}"/>')

def big_lock(c):
    return (f'<rect x="5" y="11" width="14" height="10" rx="1.5" fill="{c}"/>'
            f'<path d="M8 11 V8 a4 4 0 0 1 8 0 V11" fill="none" stroke="{c}" stroke-width="2"/>')

def remove(c):
    return (f'<path d="M5 7 H19 M10 7 V4.5 H14 V7" fill="none" stroke="{c}" stroke-width="1.6"/>'
            f'<path d="M7 9 L8 21 H16 L17 9 z" fill="{c}"/>')

def level_painting(c):
    return (f'<rect x="3" y="16" width="18" height="4" fill="{c}"/>'
            f'<rect x="6" y="10" width="12" height="4" fill="{c}" opacity="0.8"/>'
            f'<rect x="9" y="4" width="6" height="4" fill="{c}" opacity="0.6"/>')

SMALL = [
    ("icob_pin_d", pin, DARK), ("icob_pin_l", pin, LIGHT),
    ("icob_lock_d", lock, DARK), ("icob_lock_l", lock, LIGHT),
    ("icob_mask_d", mask, DARK), ("icob_mask_l", mask, LIGHT),
    ("icob_level_pnt_d", level, DARK), ("icob_level_pnt_l", level, LIGHT),
    ("icob_both_l", both, LIGHT), ("icob_front_l", front, LIGHT), ("icob_back_l", back, LIGHT),
    ("eye", eye, "#ffffff"),
]
BUTTONS = [
    ("add_layer", add_layer), ("add_tmpl", add_tmpl), ("pin", big_pin),
    ("level_painting", level_painting), ("lock", big_lock), ("remove", remove),
]

def render(name, body, grid, size):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{grid}" height="{grid}" '
           f'viewBox="0 0 {grid} {grid}">{body}</svg>')
    for scale, suffix in ((1, ""), (2, "@2x")):
        target = os.path.join(OUT, f"{name}{suffix}.png")
        subprocess.run(["rsvg-convert", "-w", str(size * scale), "-h", str(size * scale),
                        "-o", target], input=svg.encode(), check=True)

def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw, colour in SMALL:
        render(name, draw(colour), 14, 14)
    for name, draw in BUTTONS:
        render(name, draw(ON), 24, 24)
        render(name + "_dsbl", draw(OFF), 24, 24)
    render("section_mask", section_mask(ON), 24, 24)
    render("button_clone_tmpl", clone(ON), 24, 24)
    return 0

if __name__ == "__main__":
    sys.exit(main())
