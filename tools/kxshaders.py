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
description's folder.

A description may instead give "combinations": a list of [DEFINE, [VALUE,
...]] pairs and one "vs" and one "ps" stage for all. The variants are then
every combination of values, the first define varying fastest, each written
with its pairs in the order of "combinations". In such a description a table
row may carry a fourth element, a condition, and program texts may hold the
lines "#if CONDITION", "#else" and "#endif" (nested), which keep or drop the
lines they enclose. A condition is a Python expression over the defines'
names without their leading underscore, "true" and "false" read as booleans
and numbers as integers (such as "Shadow == 1 and not LightMap"). Two files are written per description,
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


def condition_holds(condition, names, what):
    """Evaluates a condition over the variant's define values."""
    if names is None:
        raise PackError("%s: conditions need \"combinations\"" % what)
    try:
        return bool(eval(condition, {"__builtins__": {}}, dict(names)))
    except Exception as e:  # any fault of the expression stops the build
        raise PackError("%s: bad condition %r: %s" % (what, condition, e))


def pack_table(rows, what, names=None):
    if not isinstance(rows, list):
        raise PackError("%s: a list of [kind, name, slot] is expected" % what)
    kept = []
    for row in rows:
        if not isinstance(row, list) or len(row) not in (3, 4):
            raise PackError("%s: a row must be [kind, name, slot(, condition)], not %r" % (what, row))
        if len(row) == 4 and not condition_holds(row[3], names, what):
            continue
        kept.append(row)
    out = [pack_int(len(kept))]
    for row in kept:
        out += [pack_int(row[0]), pack_string(row[1]), pack_int(row[2])]
    return b"".join(out)


def select_lines(text, names, what):
    """Keeps the lines whose enclosing #if conditions hold."""
    out, stack = [], []
    for number, line in enumerate(text.decode("ascii").split("\n"), 1):
        word = line.strip()
        where = "%s line %d" % (what, number)
        if word.startswith("#if "):
            stack.append([condition_holds(word[4:], names, where), False])
            stack[-1][1] = stack[-1][0]
        elif word == "#else":
            if not stack:
                raise PackError("%s: #else without #if" % where)
            stack[-1][0] = not stack[-1][1]
        elif word == "#endif":
            if not stack:
                raise PackError("%s: #endif without #if" % where)
            stack.pop()
        elif all(keep for keep, _ in stack):
            out.append(line)
    if stack:
        raise PackError("%s: #if without #endif" % what)
    return "\n".join(out).encode("ascii")


def pack_body(stage, folder, where, names=None):
    if not isinstance(stage, dict) or "program" not in stage:
        raise PackError("%s: the stage needs a \"program\"" % where)
    path = os.path.join(folder, stage["program"])
    with open(path, "rb") as f:
        text = f.read()
    if names is not None:
        text = select_lines(text, names, where)
    if not text.endswith(b"\n"):
        text += b"\n"
    return (pack_table(stage.get("uniforms", []), where + " uniforms", names)
            + pack_table(stage.get("samplers", []), where + " samplers", names)
            + pack_int(len(text)) + text)


def expand(description, name):
    """The variants of a description with "combinations", first define fastest."""
    combos = description["combinations"]
    if not isinstance(combos, list) or not all(
            isinstance(c, list) and len(c) == 2 and isinstance(c[0], str) and isinstance(c[1], list) and c[1]
            for c in combos):
        raise PackError("%s: \"combinations\" must be [[DEFINE, [VALUE, ...]], ...]" % name)
    variants = [[]]
    for _, values in combos:
        variants = [v + [value] for value in values for v in variants]
    return [c[0] for c in combos], variants


def value_of(text):
    if text == "true":
        return True
    if text == "false":
        return False
    return int(text) if text.lstrip("-").isdigit() else text


def pack_stage(description, stage_key, folder, name):
    if "combinations" in description:
        defines, combos = expand(description, name)
        out = [pack_int(len(combos)), pack_int(len(defines))]
        for number, values in enumerate(combos):
            where = "%s variant %d %s" % (name, number, stage_key)
            names = {d.lstrip("_"): value_of(v) for d, v in zip(defines, values)}
            for define, value in zip(defines, values):
                out += [pack_string(define), pack_string(value)]
            body = pack_body(description.get(stage_key), folder, where, names)
            out += [pack_int(len(body)), body]
        return b"".join(out)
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
