#!/usr/bin/env python3
"""Draws the new-project wizard's page arrows and icon-size mark into resources/forms.

The arrows are light chevrons for the dark dialog; the icon-size mark is the tool strip's
magnifier drawn at twice its shown size. Drawing and PNG writing are those of make-icons.py,
the magnifier that of make-form-icons.py. The PNG files are committed; the build needs nothing
of this script.
"""
import os
import runpy
import types

here = os.path.dirname(os.path.abspath(__file__))
icons = types.SimpleNamespace(**runpy.run_path(os.path.join(here, "make-icons.py"), run_name="make_icons"))
forms_icons = types.SimpleNamespace(
    **runpy.run_path(os.path.join(here, "make-form-icons.py"), run_name="make_form_icons"))

ARROW = 53


def arrow_left(c):
    c.polyline([(32, 8), (18, 26.5), (32, 45)], 3)


def arrow_right(c):
    c.polyline([(21, 8), (35, 26.5), (21, 45)], 3)


if __name__ == "__main__":
    forms = os.path.join(here, "..", "resources", "forms")
    os.makedirs(forms, exist_ok=True)
    forms_icons.draw(os.path.join(forms, "wizard_left.png"), arrow_left, ARROW, forms_icons.LIGHT)
    forms_icons.draw(os.path.join(forms, "wizard_right.png"), arrow_right, ARROW, forms_icons.LIGHT)
    forms_icons.draw(os.path.join(forms, "wizard_zoom@2x.png"), forms_icons.magnifier,
                     forms_icons.TOOL, forms_icons.LIGHT)
