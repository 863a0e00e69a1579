#!/usr/bin/env python3
"""Writes older-product project streams ("ACSTREAM") for the tests and the stream fuzz target.

The bytes are laid out here from the record layouts alone, with struct.pack, so that the files
check the reader rather than repeat it. The files are committed; run again after changing one:

    scripts/make-stream-fixtures.py [output folder, default tests/data/fuzz/stream]

Every project holds one older layer record with two strokes groups of linear templates (the
first template with every optional block of the base record, the second with two), a plain group
that is no strokes group, the layer's picture and its mask group with one curve. Beside the
projects there are records of their own for the linear kind's tests: a strokes group with two
templates and a mask group, a template of version 104002 (no source curves yet), one with
parameters no line can use and one whose source curves refer back to itself. The values the tests
expect are the constants below.
"""
import os
import struct
import sys

# Stream class numbers; the class table at the end names them.
CLASSES = {
    "TGraphGroup": 60,
    "TPict": 61,
    "TOrvexLayer": 62,
    "TOrvexProject": 63,
    "TMaskGraphGroup": 64,
    "TNodeXY": 65,
    "TLine": 66,
    "TStrokesGroup": 67,
    "TLinearStrokesTemplate": 68,
}

# The mask group's values, read by the layer through the group's properties by id.
MASK_TOLERANCE = 7        # integer 1
MASK_TRANSPARENCY = 30    # integer 2
MASK_TRANSPARENT = False  # boolean 3

PICTURE_SIZE = (60, 40)
PICTURE_OFFSET = (0.0, 0.0)


# The class numbers of the single records (strokes group, templates).
RECORD_CLASSES = {
    "TGraphGroup": 1,
    "TLinearStrokesTemplate": 2,
    "TStrokesGroup": 3,
    "TMaskGraphGroup": 4,
}


class Stream:
    def __init__(self, version, classes=CLASSES):
        self.version = version
        self.classes = classes
        self.out = bytearray()

    def raw(self, data):
        self.out += data
        return self

    def byte(self, value):
        return self.raw(struct.pack("<B", value))

    def boolean(self, value):
        return self.byte(1 if value else 0)

    def int32(self, value):
        return self.raw(struct.pack("<i", value))

    def uint32(self, value):
        return self.raw(struct.pack("<I", value))

    def float32(self, value):
        return self.raw(struct.pack("<f", value))

    def double(self, value):
        # The older product wrote ten-byte slots: an IEEE double and two bytes of no meaning.
        return self.raw(struct.pack("<d", value) + b"\x00\x40")

    def rect(self, left, top, right, bottom):
        for value in (left, right, top, bottom):
            self.double(value)
        return self

    def string(self, text):
        data = text.encode("latin-1")
        return self.int32(len(data)).raw(data)

    def record(self, name, index=-1):
        return self.int32(self.classes[name]).int32(index)

    def group_body(self, children, caption):
        self.int32(len(children))
        for child in children:
            child(self)
        if self.version > 104000:
            self.string(caption)
        return self

    def base_body(self, caption):
        if self.version > 104000:
            self.string(caption)
        if self.version > 104003:
            self.string("")
        return self


def header(version, table_offset):
    slots = [b"Made for tests", b"v " + str(version).encode(), b"", b""]
    head = b"ACSTREAM" + struct.pack("<ii", 0, table_offset) + struct.pack("<i", 0)
    for slot in slots:
        head += struct.pack("<B", len(slot)) + slot.ljust(20, b"\x00")
    assert len(head) == 104
    return head


def class_table(classes):
    out = struct.pack("<i", len(classes))
    for name, number in classes.items():
        data = name.encode("latin-1")
        out += struct.pack("<B", len(data)) + data + struct.pack("<i", number)
    return out


def finish(stream):
    body = bytes(stream.out)
    return header(stream.version, 104 + len(body)) + body + class_table(stream.classes)


def bmp(size):
    """A 24-bit picture: a grey ramp from black at the left to white at the right."""
    width, height = size
    row_bytes = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for _ in range(height):
        row = bytearray()
        for x in range(width):
            grey = x * 255 // (width - 1)
            row += bytes((grey, grey, grey))
        pixels += row.ljust(row_bytes, b"\x00")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_size = 14 + len(info) + len(pixels)
    return b"BM" + struct.pack("<IHHI", file_size, 0, 0, 14 + len(info)) + info + bytes(pixels)


def picture(s):
    s.record("TPict").float32(PICTURE_OFFSET[0]).float32(PICTURE_OFFSET[1]).raw(bmp(PICTURE_SIZE))


def mask_curve(s):
    # An open triangle whose last node repeats the first: the layer closes it.
    s.record("TLine").base_body("mask curve")
    for value in (0.0, 0.0, 0.0, 0.0, 0.0, 1.0):
        s.double(value)
    s.int32(0x000000)
    if s.version > 104001:
        s.int32(0xFFFFFF)
    s.boolean(False).int32(0)
    if s.version > 104001:
        s.boolean(False).boolean(False).boolean(False)
    points = [(10.0, 10.0), (60.0, 12.0), (30.0, 50.0), (10.0, 10.0)]
    s.byte(0).int32(len(points))
    for x, y in points:
        s.record("TNodeXY").byte(0).float32(x).float32(y)


def empty_group(caption):
    def write(s):
        s.record("TGraphGroup").group_body([], caption)
    return write


def mask_group(invert, children=(mask_curve,), tolerance=MASK_TOLERANCE,
               transparency=MASK_TRANSPARENCY):
    def write(s):
        s.record("TMaskGraphGroup").group_body(list(children), "mask")
        s.boolean(invert).int32(tolerance).byte(0)
        s.boolean(MASK_TRANSPARENT).int32(transparency).byte(0)
        s.boolean(False).boolean(False).boolean(False)
    return write


# Template values; tests/templates/OlderProjectTest.cpp expects the same.
FULL = dict(enbl_dotted=True, enbl_width=False, color_mode=2, channel_mask=5, channel_invert=True,
            channel_mode=2, color=0x123456, uplimit=3, invert_cont=False, invert_wdth=True,
            invert_dotted=True, multiplier=1.5, static_stroke=True, null_in_cut=False, tails=True,
            base_width=0.25, black_max_len=6.0, black_min_constlen=1.5, white_max_len=4.0,
            white_min_const_len=0.75, white_down_limit=40, rect=(0.0, 0.0, 60.0, 40.0),
            null_tails_count=3, random_continuity=False, enbl_basrelief=True, bsrf_rise=2.0,
            bsrf_smoothness=6.0, bsrf_random=0.5, width_mode=2, bsrf_front=1, smooth_width=8,
            min_length=0.5, downlimit=250, blocks=3,
            angle=35.0, interval=3.5, middle=20.0, dispersion=0.25)
TWO_BLOCKS = dict(FULL, color=0x00FF00, angle=-20.0, interval=5.0, enbl_basrelief=False,
                  bsrf_rise=1.0, blocks=2)


def linear_template(values, caption, source=empty_group("source"), dirty=True):
    v = values

    def write(s):
        s.record("TLinearStrokesTemplate").group_body([], caption)
        if s.version > 104002:
            # The source curves are an optional object: a presence byte, then the record.
            s.byte(1)
            source(s)
            s.boolean(dirty).boolean(dirty)
        s.boolean(v["enbl_dotted"]).boolean(v["enbl_width"]).int32(v["color_mode"])
        s.uint32(v["channel_mask"]).boolean(v["channel_invert"]).int32(v["channel_mode"])
        s.uint32(v["color"]).int32(v["uplimit"]).boolean(v["invert_cont"])
        s.boolean(v["invert_wdth"]).boolean(v["invert_dotted"]).double(v["multiplier"])
        s.boolean(v["static_stroke"]).boolean(v["null_in_cut"]).boolean(v["tails"])
        s.double(v["base_width"]).double(v["black_max_len"]).double(v["black_min_constlen"])
        s.double(v["white_max_len"]).double(v["white_min_const_len"]).int32(v["white_down_limit"])
        s.double(0.0)
        left, top, right, bottom = v["rect"]
        s.rect(left, top, right, bottom)
        blocks = v["blocks"]
        s.boolean(blocks >= 1)
        if blocks >= 1:
            s.int32(v["null_tails_count"]).boolean(True).boolean(v["random_continuity"])
            s.boolean(blocks >= 2)
        if blocks >= 2:
            s.boolean(v["enbl_basrelief"]).double(v["bsrf_rise"] * -2.83)
            s.double(v["bsrf_smoothness"]).double(0.0).double(v["bsrf_random"]).boolean(False)
            s.boolean(blocks >= 3)
        if blocks >= 3:
            s.int32(v["width_mode"]).int32(v["bsrf_front"]).int32(v["smooth_width"])
            s.double(v["min_length"]).double(0.0).boolean(True)
            s.int32(v["downlimit"]).int32(0).int32(0).boolean(False)
        s.boolean(False).boolean(False)
        # The linear kind's own fields.
        s.double(v["angle"]).double(v["interval"]).raw(b"\x00" * 3).raw(b"\x00" * 24)
        s.double(v["middle"]).double(v["dispersion"]).double(0.0)
    return write


def strokes_group(caption, templates, mask=None):
    def write(s):
        s.record("TStrokesGroup").group_body(templates, caption)
        # The mask group is an optional object too.
        if mask:
            s.byte(1)
            mask(s)
        else:
            s.byte(0)
        s.boolean(False).boolean(False).boolean(False)
    return write


def plain_group(s):
    s.record("TGraphGroup").group_body([], "notes")


def older_layer(joined, invert, mask_enabled, mask=None):
    mask = mask or mask_group(invert)

    def write(s):
        s.record("TOrvexLayer").group_body([
            strokes_group("first", [linear_template(FULL, "full"),
                                    linear_template(TWO_BLOCKS, "two blocks")]),
            plain_group,
            strokes_group("second", [linear_template(FULL, "full again")]),
        ], "older layer")
        if s.version >= 104005:
            s.boolean(joined).boolean(True).boolean(True).boolean(True)
        s.byte(1)
        picture(s)
        s.byte(0)
        mask(s)
        s.boolean(mask_enabled).raw(b"\x00" * 4)
    return write


def project(version, layer):
    s = Stream(version)
    s.record("TOrvexProject").group_body([layer], "older project")
    return finish(s)


def picture_as_mask(s):
    picture(s)


def layer_itself_as_mask(s):
    # Index 1: the layer record, still being read (the project is entry 0).
    s.record("TOrvexLayer", 1)


# The single records; tests/templates/LinearStreamTest.cpp expects these values.
SINGLE = dict(enbl_dotted=True, enbl_width=True, color_mode=0, channel_mask=7,
              channel_invert=False, channel_mode=1, color=0x336699, uplimit=20, invert_cont=False,
              invert_wdth=True, invert_dotted=False, multiplier=1.25, static_stroke=False,
              null_in_cut=True, tails=True, base_width=0.2, black_max_len=1.0,
              black_min_constlen=0.2, white_max_len=1.0, white_min_const_len=0.2,
              white_down_limit=128, rect=(0.0, 0.0, 200.0, 100.0), null_tails_count=2,
              random_continuity=False, enbl_basrelief=True, bsrf_rise=1.0, bsrf_smoothness=3.0,
              bsrf_random=0.5, width_mode=1, bsrf_front=0, smooth_width=2, min_length=0.05,
              downlimit=240, blocks=3, angle=30.0, interval=4.0, middle=10.0, dispersion=0.5)


def single_template(version, values, source=empty_group("curves")):
    s = Stream(version, RECORD_CLASSES)
    linear_template(values, "linear", source, dirty=False)(s)
    return finish(s)


def single_strokes_group():
    s = Stream(104005, RECORD_CLASSES)
    strokes_group("strokes",
                  [linear_template(SINGLE, "linear", empty_group("curves"), dirty=False),
                   linear_template(dict(SINGLE, blocks=2), "linear", empty_group("curves"),
                                   dirty=False)],
                  mask_group(False, (empty_group("mask curve"),), tolerance=0,
                             transparency=0))(s)
    return finish(s)


def template_itself(s):
    # Index 0: the template record, still being read.
    s.record("TLinearStrokesTemplate", 0)


FILES = {
    # Joined off and the mask inverted: both come from this version's own fields.
    "older_project_104005.bin": lambda: project(104005, older_layer(False, True, True)),
    # No leading flags before this version: joined stays on; the mask is not inverted.
    "older_project_104004.bin": lambda: project(104004, older_layer(True, False, False)),
    "older_layer_mask_is_picture.bin":
        lambda: project(104005, older_layer(True, False, True, picture_as_mask)),
    # A blur radius and an alpha no picture can use.
    "older_layer_wild_mask_values.bin":
        lambda: project(104005, older_layer(True, False, True,
                                            mask_group(False, tolerance=0x7FFFFFFF,
                                                       transparency=-5))),
    "older_layer_mask_is_itself.bin":
        lambda: project(104005, older_layer(True, False, True, layer_itself_as_mask)),
    "strokes_group_mask.bin": single_strokes_group,
    # Below 104003 the record has no source curves and its blocks stop after the first.
    "linear_template_104002.bin": lambda: single_template(104002, dict(SINGLE, blocks=1)),
    "linear_template_not_finite.bin":
        lambda: single_template(104005, dict(SINGLE, angle=float("nan"), interval=float("inf"),
                                             middle=float("-inf"),
                                             dispersion=float("nan"))),
    "template_source_is_itself.bin": lambda: single_template(104005, SINGLE, template_itself),
}


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "tests", "data", "fuzz",
                                                                  "stream")
    os.makedirs(folder, exist_ok=True)
    for name, make in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
