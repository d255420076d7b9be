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


def nearest(origin, direction, a, b, c, solid, child):
    """The nearest hit of the ray on the triangles (rows of a, b, c), each
    triangle one-sided where solid is set: (distance, child) or None."""
    e1, e2 = b - a, c - a
    n = np.cross(e1, e2)
    dn = n @ direction
    # Moller-Trumbore, a formulation independent of the one under test.
    p = np.cross(direction, e2)
    det = np.einsum("ij,ij->i", e1, p)
    ok = (dn != 0) & ~(solid & (dn >= 0)) & (det != 0)
    det = np.where(ok, det, 1.0)
    s = origin - a
    u = np.einsum("ij,ij->i", s, p) / det
    q = np.cross(s, e1)
    v = (q @ direction) / det
    t = np.einsum("ij,ij->i", e2, q) / det
    ok &= (u >= 0) & (v >= 0) & (u + v <= 1) & (t >= 0)
    if not ok.any():
        return None
    # The last of equal distances wins, as in a walk that accepts t <= best.
    t = np.where(ok, t, np.inf)
    best = np.flatnonzero(t == t.min())[-1]
    return t[best], child[best]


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
    corners, solids, children = [], [], []
    for child, (m, solid, tris) in enumerate(meshes):
        if not tris:
            continue
        v = quantised(np.array(tris, dtype=np.float32).reshape(-1, 3)).astype(np.float64)
        w = v @ m[:3, :3].astype(np.float64) + m[3, :3].astype(np.float64)
        corners.append(w.reshape(-1, 3, 3))
        solids += [bool(solid)] * len(tris)
        children += [child] * len(tris)
    out = []
    if corners:
        tri = np.concatenate(corners)
        solids, children = np.array(solids), np.array(children)
    for origin, direction in rays:
        best = None if not corners else nearest(origin, direction, tri[:, 0], tri[:, 1], tri[:, 2], solids, children)
        out.append("miss" if best is None else "hit %d %.9g" % (best[1], best[0]))
    sys.stdout.write("".join(line + "\n" for line in out))


main()
