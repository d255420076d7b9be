#!/usr/bin/python3
"""Writes a native 3D file of the version given as first argument (0 to 20)
to the path given as second, from the format's reference tables of older
record layouts, with struct only. Every record kind is present with known
values, so that the reader's version gates can be checked field by field:
texture 1, material 2 ("Oak"), drawable meshes 3 and 7, mesh 4, group 5,
cells 6, location 8, radiosity 9, scene 0 and the end record ("Lib")."""

import hashlib
import struct
import sys

PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cf"
    "c0000003010100c9fe92ef0000000049454e44ae426082")

def i32(v):
    return struct.pack("<i", v)


def u32(v):
    return struct.pack("<I", v)


def f(*vs):
    return struct.pack("<%df" % len(vs), *vs)


def zstring(s):
    return s.encode("utf-16-le") + b"\0\0"


def counted(s):
    return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def record(tag, ident, body):
    return bytes([tag]) + i32(ident) + body


def compact_triangle():
    # 3 vertices without texture sets, indices as bytes, one triangle.
    vertices = b"".join(struct.pack("<3h2b", x, y, 0, 0, 0) for x, y in ((0, 0), (1000, 0), (0, 1000)))
    return u32(3) + vertices + i32(3) + bytes([0, 1, 2]) + i32(1) + i32(0) + i32(0)


def drawable(v):
    if v < 15:
        return f(0, 0, 0, 100) + compact_triangle()
    verts = f(0, 0, 0, 0, 0, 1) + f(1, 0, 0, 0, 0, 1) + f(0, 1, 0, 0, 0, 1)
    return i32(3) + verts + i32(0) + i32(3) + i32(0) + i32(1) + i32(2) + i32(1) + i32(0) + i32(0)


def translation(x, y, z):
    return f(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z)


def viewpoint():
    return f(1, 2, 3, 0, 1, 0, 0, 0, 1, 0.5)


def main():
    v = int(sys.argv[1])
    out = b""
    if v > 0:
        out += bytes([40]) + i32(v)
    if v >= 19:
        out += record(54, 1, hashlib.sha256(PNG).digest() + i32(len(PNG)) + PNG)
    else:
        out += record(54, 1, i32(len(PNG)) + PNG)
    # Material: hue, saturation, diffusion, roughness, emissive 2, reflection
    # infinite (read as 0), opacity.
    m = f(10, 0.5, 0.25, 0.125, 2) + u32(0x7F800000) + f(0.75)
    if v == 0:
        m += bytes([1]) + i32(1) + bytes([0]) + f(100, 200, 3, 4)
    else:
        m += bytes([0]) + f(100, 200, 3, 4)
        if v >= 9:
            m += f(0.5)
        if v >= 18:
            m += bytes([0]) + f(10, 20, 1, 2, 0.25)
        if v >= 2:
            m += f(0.5)
        if v >= 20:
            m += u32(1)
        m += i32(1) + i32(0)
        if v >= 16:
            m += i32(0)
        if v >= 18:
            m += i32(0)
        if v >= 13:
            m += counted("Oak")
    out += record(53, 2, m)
    out += record(58, 3, drawable(v))
    out += record(58, 7, drawable(v))
    mesh = i32(2) + f(0, 0, 0, 100) + compact_triangle()
    if v >= 10:
        mesh += u32(5)
    out += record(52, 4, mesh)
    group = i32(-1)
    if v > 10:
        group += u32(3)
    group += i32(1) + translation(1, 2, 3) + i32(4)
    if v <= 10:
        group += i32(1) + i32(4)
    out += record(51, 5, group)
    cells = i32(1) + i32(3) + i32(-1) + f(0, 0, 1, 0) + i32(1) + i32(7) + i32(3) + i32(-1)
    if v >= 14:
        cells += bytes([0])
    out += record(57, 6, cells)
    out += record(61, 8, f(45.5, 7, 0, 0.25) + struct.pack("<Q", 123456789))
    if v >= 6:
        out += record(56, 9, i32(-12872) + i32(1) + i32(1) + translation(0, 0, 0) + i32(len(PNG)) + PNG + f(2))
    else:
        out += record(56, 9, i32(1) + i32(0) + translation(0, 0, 0) + i32(1))
    scene = viewpoint() + i32(1) + zstring("Cam") + viewpoint() + i32(5)
    if 3 <= v <= 10:
        scene += i32(1) + bytes(40)
    if v >= 4:
        scene += i32(9)
    if v >= 5:
        scene += i32(6)
    if v >= 11:
        scene += i32(8)
    out += record(55, 0, scene)
    out += bytes([50]) + i32(0)
    if v > 16:
        out += i32(1) + zstring("Lib") + i32(2)
    with open(sys.argv[2], "wb") as fh:
        fh.write(out)


if __name__ == "__main__":
    main()
