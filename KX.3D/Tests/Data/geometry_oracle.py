#!/usr/bin/python3
"""An encoder and a decoder of the compact geometry record written apart from
the program, in numpy single precision, for the tests of kxprobe's verbs.

  geometry_oracle.py encode MESH RECORD   writes the record of the mesh text
                                          (quantised in the sphere of its box)
                                          and prints "R CX CY CZ"
  geometry_oracle.py decode RECORD R CX CY CZ
                                          prints the mesh text of the record
                                          as kxprobe geom-decode does
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32
PI = f32(math.pi)
HALF_PI = f32(math.pi / 2)


def g9(x):
    return '%.9g' % float(x)


def read_mesh(path):
    vertices, uv1, uv2, tris, fans, strips = [], [], [], [], [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == 'v':
            vertices.append([float(x) for x in w[1:7]])
        elif w[0] in ('t', 'w'):
            (uv1 if w[0] == 't' else uv2).append((float(w[1]), float(w[2])))
        else:
            {'tri': tris, 'fan': fans, 'strip': strips}[w[0]].append([int(x) for x in w[1:]])
    return vertices, uv1, uv2, tris, fans, strips


def width(count):
    return 1 if count <= 255 else 2 if count <= 65535 else 4


def put(value, w):
    return struct.pack({1: '<B', 2: '<H', 4: '<i'}[w], value if w == 4 else value & (0xFF if w == 1 else 0xFFFF))


def quantise(coordinate, centre, factor):
    q = (f32(coordinate) - centre) * factor
    q = max(f32(-32767), min(f32(32767), q))
    return int(q)


def latitude(nz):
    nz = max(-1.0, min(1.0, nz))
    return int(math.asin(nz) * 127.0 / float(HALF_PI))


def azimuth(nx, ny):
    a = f32(63.5)
    if nx != 0:
        q = f32(ny / nx)
        a = f32(math.atan(abs(float(q)))) * f32(127) / PI
        if nx < 0:
            a = f32(127) - a
    if ny < 0:
        a = -a
    return int(a)


def encode(mesh_path, record_path):
    vertices, uv1, uv2, tris, fans, strips = read_mesh(mesh_path)
    n = len(vertices)
    lo = [min(f32(v[i]) for v in vertices) for i in range(3)]
    hi = [max(f32(v[i]) for v in vertices) for i in range(3)]
    centre = [(lo[i] + hi[i]) / f32(2) for i in range(3)]
    d = [hi[i] - lo[i] for i in range(3)]
    radius = np.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / f32(2)
    factor = f32(32767) / radius
    first, second = len(uv1) == n, len(uv2) == n
    out = struct.pack('<I', n | (0x80000000 if first else 0) | (0x40000000 if second else 0))
    for i, v in enumerate(vertices):
        out += struct.pack('<hhh', *[quantise(v[k], centre[k], factor) for k in range(3)])
        out += struct.pack('<bb', latitude(v[5]), azimuth(v[3], v[4]))
        if first:
            out += struct.pack('<ff', *uv1[i])
        if second:
            out += struct.pack('<ff', *uv2[i])
    indices = [i for t in tris for i in t] + [i for f in fans for i in f] + [i for s in strips for i in s]
    out += struct.pack('<i', len(indices)) + b''.join(put(i, width(n)) for i in indices)
    out += struct.pack('<i', len(tris))
    for lengths in ([len(f) for f in fans], [len(s) for s in strips]):
        out += struct.pack('<i', len(lengths)) + b''.join(put(l, width(len(indices))) for l in lengths)
    open(record_path, 'wb').write(out)
    print(g9(radius), g9(centre[0]), g9(centre[1]), g9(centre[2]))


def decode(record_path, radius, cx, cy, cz):
    data = open(record_path, 'rb').read()
    pos = 0

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return values

    s = [f32(math.sin((i / 255.0 * 2 - 1) * float(HALF_PI))) for i in range(256)]
    c = [np.sqrt(f32(1) - s[i] * s[i]) for i in range(256)]
    cos_a = [f32(math.cos((i - 127) * float(PI) / 127)) for i in range(256)]
    sin_a = [f32(math.sin((i - 127) * float(PI) / 127)) for i in range(256)]
    header, = take('<I')
    if header >= 0xFF000000:
        n, first, second = 2**32 - header, True, False
    else:
        n, first, second = header & 0x3FFFFFFF, bool(header & 0x80000000), bool(header & 0x40000000)
    k = f32(radius) / f32(32767)
    centre = [f32(cx), f32(cy), f32(cz)]
    lines, uv1, uv2 = [], [], []
    for _ in range(n):
        q = take('<hhh')
        lat, az = take('<bb')
        p = [f32(q[i]) * k + centre[i] for i in range(3)]
        l, m = max(lat, -127) + 127, max(az, -127) + 127
        normal = (c[l] * cos_a[m], c[l] * sin_a[m], s[l])
        lines.append('v ' + ' '.join(g9(x) for x in p + list(normal)))
        if first:
            uv1.append('t ' + ' '.join(g9(x) for x in take('<ff')))
        if second:
            uv2.append('w ' + ' '.join(g9(x) for x in take('<ff')))
    count, = take('<i')
    w = width(n)
    indices = [take({1: '<B', 2: '<H', 4: '<i'}[w])[0] for _ in range(count)]
    triangles, = take('<i')
    lw = width(count)
    primitives = []
    for _ in range(2):
        number, = take('<i')
        primitives.append([take({1: '<B', 2: '<H', 4: '<i'}[lw])[0] for _ in range(number)])
    out = [tuple(indices[3 * t:3 * t + 3]) for t in range(triangles)]
    at = 3 * triangles
    for length in primitives[0]:
        f = indices[at:at + length]
        out += [(f[0], f[j - 1], f[j]) for j in range(2, length)]
        at += length
    for length in primitives[1]:
        f = indices[at:at + length]
        out += [(f[j], f[j + 1], f[j + 2]) if j % 2 == 0 else (f[j], f[j + 2], f[j + 1]) for j in range(length - 2)]
        at += length
    lines += uv1 + uv2 + ['tri %d %d %d' % t for t in out]
    print('\n'.join(lines))


if sys.argv[1] == 'encode':
    encode(sys.argv[2], sys.argv[3])
else:
    decode(sys.argv[2], *[float(x) for x in sys.argv[3:7]])
