#!/usr/bin/python3
# Oracle for the triangulator's tests. Each case line holds: the number of
# contours, their point counts, the points' x y (all contours one after
# another), the number of triangles and their point numbers (from 1).
# Answers: the polygon's area, the area of the union of the triangles, and the
# area of the symmetric difference between the polygon and that union.
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union

lines = sys.stdin.read().split("\n")
mode = lines[0].strip()
for line in lines[1:]:
    if not line.strip():
        continue
    w = [float(x) for x in line.split()]
    k = 0
    nc = int(w[k]); k += 1
    counts = [int(w[k + i]) for i in range(nc)]; k += nc
    pts = [None]
    for c in counts:
        for _ in range(c):
            pts.append((w[k], w[k + 1])); k += 2
    rings = []
    first = 1
    for c in counts:
        rings.append(pts[first:first + c])
        first += c
    poly = Polygon(rings[0], rings[1:])
    nt = int(w[k]); k += 1
    tris = []
    for _ in range(nt):
        a, b, c = int(w[k]), int(w[k + 1]), int(w[k + 2]); k += 3
        tris.append(Polygon([pts[a], pts[b], pts[c]]))
    union = unary_union(tris) if tris else Polygon()
    print(repr(poly.area), repr(union.area), repr(poly.symmetric_difference(union).area))
