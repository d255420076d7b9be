#!/usr/bin/env python3
"""Packs shader descriptions into the shader files of the built-in resources.

kxshaders.py OUTPUT_FOLDER DESCRIPTION.json [MORE.json...]

A description NAME.json holds every variant of one shader:

    {"defines": ["_Texture", "_Shadow"],
     "variants": [
       {"values": ["false", "0"],
        "vs": {"uniforms": [[KIND, "NAME", INDEX], ...],
               "samplers": [[KIND, "NAME", UNIT], ...],
               "program": "FILE"},
        "ps": {...}},
       ...]}

"values" gives, in the order of "defines", the define values the variant was
built for; "program" names the stage's program text, relative to the
description's folder. Two files are written per description,
OUTPUT_FOLDER/NAME.ogl.vs and OUTPUT_FOLDER/NAME.ogl.ps, each:

    int V (variants), int D (defines);
    per variant: D pairs of name and value (UTF-16LE, ended by a zero unit),
    int L, then L bytes of body: int n, n uniforms (int kind, string name,
    int index); int m, m samplers (int kind, string name, int unit); int S
    and the S bytes of the program text, which ends with a line feed (the
    reader gives the text without its last byte to the graphics library).

Integers are 32-bit little-endian. Any error stops the build with a message.
"""

import json
import os
import struct
import sys

STAGES = (("vs", "vs"), ("ps", "ps"))


class PackError(Exception):
    pass


def pack_int(value):
    if not isinstance(value, int) or isinstance(value, bool) or not -2**31 <= value < 2**31:
        raise PackError("not a 32-bit integer: %r" % (value,))
    return struct.pack("<i", value)


def pack_string(text):
    if not isinstance(text, str) or "\0" in text:
        raise PackError("not a text without zero characters: %r" % (text,))
    return text.encode("utf-16-le") + b"\0\0"


def pack_table(rows, what):
    if not isinstance(rows, list):
        raise PackError("%s: a list of [kind, name, slot] is expected" % what)
    out = [pack_int(len(rows))]
    for row in rows:
        if not isinstance(row, list) or len(row) != 3:
            raise PackError("%s: a row must be [kind, name, slot], not %r" % (what, row))
        out += [pack_int(row[0]), pack_string(row[1]), pack_int(row[2])]
    return b"".join(out)


def pack_body(stage, folder, where):
    if not isinstance(stage, dict) or "program" not in stage:
        raise PackError("%s: the stage needs a \"program\"" % where)
    path = os.path.join(folder, stage["program"])
    with open(path, "rb") as f:
        text = f.read()
    if not text.endswith(b"\n"):
        text += b"\n"
    return (pack_table(stage.get("uniforms", []), where + " uniforms")
            + pack_table(stage.get("samplers", []), where + " samplers")
            + pack_int(len(text)) + text)


def pack_stage(description, stage_key, folder, name):
    defines = description.get("defines", [])
    variants = description.get("variants")
    if not isinstance(defines, list) or not isinstance(variants, list):
        raise PackError("%s: \"defines\" and \"variants\" must be lists" % name)
    out = [pack_int(len(variants)), pack_int(len(defines))]
    for number, variant in enumerate(variants):
        where = "%s variant %d %s" % (name, number, stage_key)
        values = variant.get("values", [])
        if not isinstance(values, list) or len(values) != len(defines):
            raise PackError("%s: %d values expected, one per define" % (where, len(defines)))
        for define, value in zip(defines, values):
            out += [pack_string(define), pack_string(value)]
        body = pack_body(variant.get(stage_key), folder, where)
        out += [pack_int(len(body)), body]
    return b"".join(out)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_folder = argv[1]
    os.makedirs(out_folder, exist_ok=True)
    for path in argv[2:]:
        name = os.path.splitext(os.path.basename(path))[0]
        try:
            with open(path, encoding="utf-8") as f:
                description = json.load(f)
            for stage_key, word in STAGES:
                data = pack_stage(description, stage_key, os.path.dirname(path), name)
                write_if_changed(os.path.join(out_folder, "%s.ogl.%s" % (name, word)), data)
        except (OSError, ValueError, PackError) as e:
            sys.stderr.write("kxshaders.py: %s: %s\n" % (path, e))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
