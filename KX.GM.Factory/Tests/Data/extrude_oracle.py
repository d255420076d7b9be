#!/usr/bin/python3
"""Checks an extruded solid (solid text) against its polygon (polygon text).

Reads from stdin: a first line with the height, the polygon text, a line
"---", then the solid text. Prints one line of numbers:
  kernel_volume shapely_volume faces expected_faces unmatched_edges
  off_level_vertices bottom_loops_down top_loops_up bottom_face_count top_face_count
where unmatched_edges counts the directed edges (by vertex tags) not seen
exactly once each way, off_level_vertices the vertices away from z = 0 and
z = h, and the loop counts those of the faces lying at z = 0 (normal down)
and z = h (normal up).
"""
import sys

import numpy as np
from shapely.geometry import Polygon
from shapely.geometry.polygon import orient

lines = sys.stdin.read().split("\n")
height = float(lines[0])
sep = lines.index("---")
poly_lines = [l.strip() for l in lines[1:sep] if l.strip() and not l.strip().startswith("#")]
rings = []
for l in poly_lines:
    if l == "polygon":
        continue
    v = [float(x) for x in l.split()]
    rings.append(list(zip(v[0::2], v[1::2])))
shape = orient(Polygon(rings[0], rings[1:]))
expected_faces = 2 + sum(len(r) for r in rings)

vertices = {}
faces = []
for l in lines[sep + 1:]:
    w = l.split()
    if not w:
        continue
    if w[0] == "vertex":
        vertices[int(w[1])] = np.array([float(x) for x in w[2:5]])
    elif w[0] == "face":
        faces.append([])
    elif w[0] == "loop":
        faces[-1].append([int(x) for x in w[1:]])

volume = 0.0
directed = {}
for loops in faces:
    for loop in loops:
        p = [vertices[t] for t in loop]
        for i in range(1, len(p) - 1):
            volume += np.dot(p[0], np.cross(p[i], p[i + 1])) / 6.0
        for i in range(len(loop)):
            e = (loop[i], loop[(i + 1) % len(loop)])
            directed[e] = directed.get(e, 0) + 1
unmatched = sum(1 for (a, b), n in directed.items() if n != 1 or directed.get((b, a), 0) != 1)
off = sum(1 for p in vertices.values() if min(abs(p[2]), abs(p[2] - height)) > 1e-9)


def newell(loop):
    n = np.zeros(3)
    p = [vertices[t] for t in loop]
    for i in range(len(p)):
        a, b = p[i], p[(i + 1) % len(p)]
        n += np.array([(a[1] - b[1]) * (a[2] + b[2]), (a[2] - b[2]) * (a[0] + b[0]), (a[0] - b[0]) * (a[1] + b[1])])
    return n


down = up = bottoms = tops = 0
for loops in faces:
    zs = [vertices[t][2] for loop in loops for t in loop]
    if max(abs(z) for z in zs) < 1e-9:
        bottoms += 1
        down += newell(loops[0])[2] < 0
    elif max(abs(z - height) for z in zs) < 1e-9:
        tops += 1
        up += newell(loops[0])[2] > 0
print(volume, shape.area * height, len(faces), expected_faces, unmatched, off, down, up, bottoms, tops)
