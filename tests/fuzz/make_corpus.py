#!/usr/bin/env python3
"""Writes the fuzz corpora's seed and reproducer inputs (run from anywhere; rewrites them).

Render inputs follow RenderFrameTarget.cpp's layout: mode (1 unchecked, 2 in place),
formats (low 3 bits the output's, 0x08 then a byte for another input format), width choice
and offset, height, the output's extra size (checked frames only), row distance choices,
misalignment, placement, then a byte per parameter (3 sets it: a value choice follows), the
ratios and the pixels. A byte past the end reads 0: the plain choice.
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = ["BGra", "VUya", "vUYa", "Bgra", "Vuya", "bgra", "vuya", "VUYA"]
VALUE_PARAMETERS = 149
SPLIT = {"SHOW_SPLIT_VIEW": 1, "SPLIT_VIEW_LAYOUT": 2, "SPLIT_VIEW_PERCENT": 3}
SOFTEN = 146


def u32(v):
    return struct.pack("<I", v)


def render(mode=0, output="bgra", input=None, width=(0, 7), height=2, extra=(0, 0),
           rows=((0, 0), (0, 0)), misalign=(None, None), placement=0, params=None):
    b = bytes([mode, FORMATS.index(output) | (0x08 if input else 0)])
    if input:
        b += bytes([FORMATS.index(input)])
    b += bytes([width[0]]) + u32(width[1]) + u32(height)
    if not mode & 1:
        b += u32(extra[0]) + u32(extra[1])
    for i, (choice, amount) in enumerate(rows):
        if i == 1 and mode & 2:
            break
        b += bytes([choice]) + (u32(amount) if choice != 4 else b"")
    for m in misalign:
        b += bytes([15, m - 1]) if m else bytes([0])
    b += bytes([placement])
    if params:
        for i in range(VALUE_PARAMETERS):
            if i in params:
                b += bytes([3, 8]) + u32(params[i])  # a value inside the range
            else:
                b += bytes([0])
    return b


def fraction(f):
    return int(f * 4294967295)


RENDER = {
    # The input read in the output's format: "Bgra" read as "bgra", "bgra" read as "BGra"
    # (four times past its end).
    "repro-mismatched-formats-16-into-8": render(1, "bgra", "Bgra", height=0),
    "repro-mismatched-formats-8-into-float": render(1, "BGra", "bgra", height=0),
    # Rows off their channels: a float frame two bytes in, a 16-bit row distance of odd size.
    "repro-misaligned-float-start": render(1, "BGra", misalign=(2, None)),
    "repro-misaligned-16-bit-rows": render(1, "Bgra", rows=((6, 0), (0, 0))),
    # One row with row distance 0 rendered nothing and said 0.
    "repro-one-row-row-distance-0": render(0, "BGra", height=0, rows=((4, 0), (4, 0))),
    "repro-one-row-row-distance-0-8-bit": render(0, "vuya", height=0, rows=((4, 0), (4, 0))),
    # Rows around the working row's move from the stack to transient memory, also softened.
    "seed-wide-16380": render(0, "BGra", width=(5, 0), height=1),
    "seed-wide-16384-vuya": render(0, "VUya", width=(5, 4), height=1),
    "seed-wide-16385-soften": render(0, "Bgra", width=(5, 5), height=0,
                                     params={SOFTEN: fraction(0.2)}),
    "seed-wide-16420-split": render(0, "bgra", width=(5, 40), height=1,
                                    params={1: fraction(1), 3: fraction(0.5)}),
    "seed-in-place-float": render(2, "BGra", width=(0, 36), height=3),
    "seed-bottom-up-16": render(0, "Vuya", rows=((5, 1), (5, 0))),
    "seed-padded-709": render(0, "VUYA", rows=((1, 3), (2, 1)), extra=(1, 2)),
    "seed-soften-small": render(0, "vUYa", width=(0, 20), height=5, params={SOFTEN: fraction(0.1)}),
}

PRESET_SEEDS = {
    "seed-json": (0, json.dumps({"version": 1, "output": "Luma", "curves": {
        "master": [[0, 10], [128, 140], [255, 250]], "red": [[0, 0], [255, 230]]},
        "qualifier": {"soften": 3, "invert": "Invert Mask"},
        "splitView": {"on": True, "percent": 40}, "parameters": {"EDGE_THINNING": -20}})),
    "seed-set-item": (2, "MASTER_POINT2_X=10"),
    "seed-set-list": (3, "MASTER_POINT2_X=10;SHOW_SPLIT_VIEW=on;INVERT:2"),
    "seed-acv": (1, bytes([0, 4, 0, 5]) + b"".join(
        bytes([0, 2, 0, 0, 0, 255, 0, 255]) for _ in range(5))),
    "seed-timeline": (4, json.dumps({"keyframes": [
        {"time": 0, "look": {"parameters": {"SOFTEN": 0}}},
        {"time": 2, "interpolation": "smooth", "look": {"parameters": {"SOFTEN": 20}}}]})),
    # Once fatal or misleading: a nesting whose message was built recursively, a number no
    # double holds, a key repeated, a NUL in a key, a value just past its range.
    "repro-deep-arrays": (0, "[" * 100000 + "]" * 100000),
    "repro-deep-objects": (0, '{"a":' * 40000 + "1" + "}" * 40000),
    "repro-number-overflow": (0, '{"splitView": {"percent": 1e400}}'),
    "repro-duplicate-key": (0, '{"output": "Luma", "output": "Composite"}'),
    "repro-nul-in-key": (0, '{"out\\u0000put": 1}'),
    "repro-just-past-range": (2, "SOFTEN=50.0000000001"),
    "repro-long-list": (0, '{"showMask": [' + ",".join(["1"] * 100000) + "]}"),
}


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, "corpus", folder), exist_ok=True)
    with open(os.path.join(HERE, "corpus", folder, name), "wb") as f:
        f.write(data)


for name, data in RENDER.items():
    write("render", name, data)
for name, (reader, text) in PRESET_SEEDS.items():
    body = text.encode() if isinstance(text, str) else text
    write("presets", name, bytes([reader]) + u32(0) + body)
