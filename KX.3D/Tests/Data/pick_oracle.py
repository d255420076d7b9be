#!/usr/bin/python3
"""Answers the rays of a pick scene (the text that `kxprobe pick` reads) by
an independent ray-triangle test in double precision on the transformed
triangles: one line per ray, "hit CHILD DISTANCE" or "miss".

Scene lines: "mesh M00 ... M33" (a geometry under that transform, 16 numbers
row by row, points as row vectors: p' = (x, y, z, 1) M), "solid 0|1",
"tri X0 Y0 Z0 X1 Y1 Z1 X2 Y2 Z2", "ray OX OY OZ DX DY DZ".

A geometry keeps its vertices quantised to 16 bits inside its bounding
sphere (the sphere of the vertices' box); the same quantisation is applied
here in single precision, so that both sides test the same triangles.
"""

import sys

import numpy as np


def quantised(vertices):
    v = np.asarray(vertices, dtype=np.float32)
    lo, hi = v.min(axis=0), v.max(axis=0)
    centre = ((lo + hi) / np.float32(2)).astype(np.float32)
    d = (hi - lo).astype(np.float32)
    radius = np.float32(np.sqrt(np.float32(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]))) / np.float32(2)
    if radius <= 0:
        return np.repeat(centre[None, :], len(v), axis=0)
    factor = np.float32(32767) / radius
    q = np.trunc((v - centre) * factor).clip(-32767, 32767)
    k = radius / np.float32(32767)
    return (q.astype(np.float32) * k + centre).astype(np.float32)


def hit(origin, direction, a, b, c, solid):
    e1, e2 = b - a, c - a
    n = np.cross(e1, e2)
    dn = direction @ n
    if dn == 0 or (solid and dn >= 0):
        return None
    # Moller-Trumbore, a formulation independent of the one under test.
    p = np.cross(direction, e2)
    det = e1 @ p
    if det == 0:
        return None
    s = origin - a
    u = (s @ p) / det
    q = np.cross(s, e1)
    v = (direction @ q) / det
    t = (e2 @ q) / det
    if u < 0 or v < 0 or u + v > 1 or t < 0:
        return None
    return t


def main():
    meshes = []  # [transform, solid, triangles]
    rays = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        values = [float(w) for w in words[1:]]
        if words[0] == "mesh":
            meshes.append([np.array(values, dtype=np.float32).reshape(4, 4), 0, []])
        elif words[0] == "solid":
            meshes[-1][1] = int(values[0])
        elif words[0] == "tri":
            meshes[-1][2].append(values)
        elif words[0] == "ray":
            rays.append((np.array(values[:3]), np.array(values[3:])))
    world = []
    for m, solid, tris in meshes:
        if not tris:
            world.append((solid, []))
            continue
        v = quantised(np.array(tris, dtype=np.float32).reshape(-1, 3)).astype(np.float64)
        w = v @ m[:3, :3].astype(np.float64) + m[3, :3].astype(np.float64)
        world.append((solid, [w[3 * i:3 * i + 3] for i in range(len(tris))]))
    out = []
    for origin, direction in rays:
        best = None
        for child, (solid, tris) in enumerate(world):
            for a, b, c in tris:
                t = hit(origin, direction, a, b, c, solid)
                if t is not None and (best is None or t <= best[1]):
                    best = (child, t)
        out.append("miss" if best is None else "hit %d %.9g" % best)
    sys.stdout.write("".join(line + "\n" for line in out))


main()
