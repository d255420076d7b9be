#!/usr/bin/python3
"""An independent reader of native 3D files, written from the record layouts
with nothing but struct and hashlib: it walks every record of each file named
on the command line and prints one line per record ("TAG ID", with the
texture's size and digest, or the end record's root and library count). It
fails (exit 1, reason on stderr) on an unknown tag, a reference to an id not
read yet, a compact mesh record that does not delimit itself, a texture digest
that is not the SHA-256 of its data, a missing end record or bytes after it.
Only files written by the current writer (version 21) are walked."""

import hashlib
import struct
import sys


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Bad("truncated at %d (wanted %d)" % (self.pos, n))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def floats(self, n):
        return struct.unpack("<%df" % n, self.take(4 * n))

    def zstring(self):
        units = []
        while True:
            (u,) = struct.unpack("<H", self.take(2))
            if u == 0:
                return bytes(units).decode("utf-16-le") if units else ""
            units += struct.pack("<H", u)

    def counted(self):
        (n,) = struct.unpack("<H", self.take(2))
        if n > 4095:
            raise Bad("counted text of %d units" % n)
        return self.take(2 * n).decode("utf-16-le")


def compact_mesh(r):
    """The compact triangle record; returns its vertex count."""
    (header,) = struct.unpack("<I", r.take(4))
    if header >> 24 == 255:
        raise Bad("old compact form written")
    vertices = header & 0x3FFFFFFF
    sets = (1 if header & 0x80000000 else 0) + (1 if header & 0x40000000 else 0)
    r.take(vertices * (8 + 8 * sets))
    indices = r.i32()
    if indices < 0:
        raise Bad("negative index count")
    width = 1 if vertices <= 255 else 2 if vertices <= 65535 else 4
    fmt = {1: "B", 2: "H", 4: "i"}[width]
    for index in struct.unpack("<%d%s" % (indices, fmt), r.take(width * indices)):
        if index < 0 or index >= vertices:
            raise Bad("index %d outside %d vertices" % (index, vertices))
    triangles = r.i32()
    lwidth = 1 if indices <= 255 else 2 if indices <= 65535 else 4
    lfmt = {1: "B", 2: "H", 4: "i"}[lwidth]
    used = 3 * triangles
    for _ in range(2):  # fans, then strips
        count = r.i32()
        if count < 0:
            raise Bad("negative primitive count")
        used += sum(struct.unpack("<%d%s" % (count, lfmt), r.take(lwidth * count)))
    if used != indices:
        raise Bad("primitives use %d of %d indices" % (used, indices))
    return vertices


def walk(data, out):
    r = Reader(data)
    seen = set()
    tag, version = r.u8(), r.i32()
    if tag != 40 or version != 21:
        raise Bad("header %d %d" % (tag, version))
    out.append("40 21")

    def ref(i, empty=-1):
        if i != empty and i not in seen:
            raise Bad("reference to %d before its record" % i)

    while True:
        tag, ident = r.u8(), r.i32()
        if tag == 50:
            ref(ident)
            count = r.i32()
            for _ in range(count):
                r.zstring()
                ref(r.i32())
            out.append("50 %d %d" % (ident, count))
            if r.pos != len(data):
                raise Bad("%d bytes after the end record" % (len(data) - r.pos))
            return
        if tag == 60:
            if ident != 0:
                raise Bad("scene proxy id %d" % ident)
            r.floats(10)
            out.append("60 0")
            continue
        if ident in seen:
            raise Bad("id %d written twice" % ident)
        line = "%d %d" % (tag, ident)
        if tag == 51:
            ref(r.i32())
            r.u32()
            for _ in range(r.i32()):
                r.floats(12)
                ref(r.i32())
        elif tag == 52:
            ref(r.i32())
            r.floats(4)
            compact_mesh(r)
            r.u32()
        elif tag == 53:
            r.floats(7)
            r.u8(); r.floats(5)
            r.u8(); r.floats(5)
            r.floats(1)
            r.u32()
            for _ in range(4):
                ref(r.i32(), 0)
            line += " " + r.counted()
        elif tag == 54:
            digest = r.take(32)
            size = r.i32()
            data_ = r.take(size)
            if digest == bytes(32):
                if size:
                    raise Bad("repository texture with data")
                line += " url " + r.counted()
            else:
                if size and hashlib.sha256(data_).digest() != digest:
                    raise Bad("texture %d digest is not the SHA-256 of its data" % ident)
                line += " %d %s" % (size, digest.hex())
        elif tag == 55:
            r.floats(10)
            for _ in range(r.i32()):
                r.zstring()
                r.floats(10)
            for _ in range(4):
                ref(r.i32())
        elif tag == 56:
            marker, version_, count = r.i32(), r.i32(), r.i32()
            if marker != -12872 or version_ != 1:
                raise Bad("radiosity marker")
            for _ in range(count):
                r.floats(12)
                png = r.take(r.i32())
                if png[:8] != b"\x89PNG\r\n\x1a\n":
                    raise Bad("radiosity map is not PNG")
                r.floats(1)
            line += " %d" % count
        elif tag == 57:
            for _ in range(r.i32()):
                ref(r.i32()); ref(r.i32()); r.floats(4)
            for _ in range(r.i32()):
                ref(r.i32()); ref(r.i32()); ref(r.i32()); r.u8()
        elif tag == 58:
            vertices = r.i32()
            r.take(24 * vertices)
            r.take(8 * r.i32())
            count = r.i32()
            idx = struct.unpack("<%di" % count, r.take(4 * count))
            if any(i < 0 or i >= vertices for i in idx):
                raise Bad("drawable index outside the vertices")
            triangles = r.i32()
            n = r.i32()
            strips = struct.unpack("<%di" % n, r.take(4 * n))
            n = r.i32()
            fans = struct.unpack("<%di" % n, r.take(4 * n))
            if 3 * triangles + sum(strips) + sum(fans) != count:
                raise Bad("drawable primitives do not match its indices")
            line += " %d %s %s" % (triangles, ",".join(map(str, strips)), ",".join(map(str, fans)))
        elif tag == 59:
            name = r.zstring()
            xml = r.take(r.i32())
            if not xml.startswith(b"<?xml"):
                raise Bad("self-describing group without XML")
            line += " " + name
        elif tag == 61:
            r.floats(4)
            r.take(8)
        else:
            raise Bad("unknown tag %d" % tag)
        seen.add(ident)
        out.append(line)


def main():
    status = 0
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        out = []
        try:
            walk(data, out)
        except Bad as e:
            sys.stderr.write("%s: %s\n" % (path, e))
            status = 1
        sys.stdout.write("".join(l + "\n" for l in out))
    return status


if __name__ == "__main__":
    sys.exit(main())
