#!/usr/bin/env python3
"""Writes 3DS files chunk by chunk, independently of the reader under test.

tds_writer.py CASE PATH

Cases:
  plain      two named meshes, no keyframer: a triangle and a quad whose two
             faces are in different smoothing groups, a vertex at 200000
  keyed      one mesh placed by a keyframer node: pivot, position, rotation
             and scale keys; a second node, child of the first, uses the same
             mesh
  mirrored   a mesh whose mesh matrix has a negative determinant, keyed
  badlength  a chunk longer than its parent
  badface    a face naming vertex 3 of 3
  lateshort  a face list naming vertex 2, then a vertex list of two vertices
  badparent  a node whose parent index names no earlier node
  keyonly    a keyframer without any editor section
"""
import struct
import sys


def chunk(cid, data=b"", *children):
    body = data + b"".join(children)
    return struct.pack("<HI", cid, 6 + len(body)) + body


def name(text):
    return text.encode("cp1252") + b"\0"


def vertices(points):
    return chunk(0x4110, struct.pack("<H", len(points)) + b"".join(struct.pack("<3f", *p) for p in points))


def faces(triangles, groups=None):
    data = struct.pack("<H", len(triangles)) + b"".join(struct.pack("<4H", a, b, c, 0) for a, b, c in triangles)
    subs = []
    if groups is not None:
        subs.append(chunk(0x4150, b"".join(struct.pack("<I", g) for g in groups)))
    return chunk(0x4120, data, *subs)


def matrix(rows, origin):
    return chunk(0x4160, b"".join(struct.pack("<3f", *r) for r in rows) + struct.pack("<3f", *origin))


def mesh(label, points, triangles, groups=None, rows=None, origin=(0, 0, 0)):
    parts = [vertices(points), faces(triangles, groups)]
    if rows:
        parts.append(matrix(rows, origin))
    return chunk(0x4000, name(label), chunk(0x4100, b"", *parts))


def track(cid, values):
    header = struct.pack("<5HI", 0, 0, 0, 0, 0, 1)
    return chunk(cid, header + struct.pack("<IH", 0, 0) + struct.pack("<%df" % len(values), *values))


def node(label, parent, pivot=(0, 0, 0), position=(0, 0, 0), rotation=(0, 0, 0, 1), scale=(1, 1, 1)):
    return chunk(0xB002, b"",
                 chunk(0xB010, name(label) + struct.pack("<HHh", 0, 0, parent)),
                 chunk(0xB013, struct.pack("<3f", *pivot)),
                 track(0xB020, position), track(0xB021, rotation), track(0xB022, scale))


IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
TRIANGLE = [(0, 0, 0), (10, 0, 0), (0, 10, 0)]


def build(case):
    version = chunk(0x0002, struct.pack("<I", 3))
    if case == "plain":
        quad = [(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 5), (200000, 0, 0)]
        editor = chunk(0x3D3D, b"", mesh("tri", TRIANGLE, [(0, 1, 2)]),
                       mesh("quad", quad, [(0, 1, 2), (0, 2, 3), (1, 2, 4)], groups=[1, 2, 1]))
        return chunk(0x4D4D, b"", version, editor)
    if case in ("keyed", "mirrored"):
        rows = IDENTITY if case == "keyed" else ((-1, 0, 0), (0, 1, 0), (0, 0, 1))
        editor = chunk(0x3D3D, b"", mesh("box", TRIANGLE, [(0, 1, 2)], rows=rows, origin=(0, 0, 0)))
        keys = chunk(0xB000, b"", node("box", -1, pivot=(1, 0, 0), position=(1, 2, 3), rotation=(1.5707963, 0, 0, 1),
                                       scale=(2, 2, 2)),
                     node("box", 0, position=(5, 0, 0)))
        return chunk(0x4D4D, b"", version, editor, keys)
    if case == "badlength":
        editor = chunk(0x3D3D, b"", mesh("tri", TRIANGLE, [(0, 1, 2)]))
        bad = bytearray(editor)
        struct.pack_into("<I", bad, 2, len(editor) + 100)
        return chunk(0x4D4D, b"", version, bytes(bad))
    if case == "badface":
        return chunk(0x4D4D, b"", version, chunk(0x3D3D, b"", mesh("tri", TRIANGLE, [(0, 1, 3)])))
    if case == "lateshort":
        late = chunk(0x4000, name("tri"), chunk(0x4100, b"", vertices(TRIANGLE), faces([(0, 1, 2)]),
                                                  vertices(TRIANGLE[:2])))
        return chunk(0x4D4D, b"", version, chunk(0x3D3D, b"", late))
    if case == "badparent":
        editor = chunk(0x3D3D, b"", mesh("tri", TRIANGLE, [(0, 1, 2)]))
        return chunk(0x4D4D, b"", version, editor, chunk(0xB000, b"", node("tri", -1), node("tri", 7)))
    if case == "keyonly":
        return chunk(0x4D4D, b"", version, chunk(0xB000, b"", node("tri", -1)))
    raise SystemExit("unknown case " + case)


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(build(sys.argv[1]))
