#!/usr/bin/python3
# Oracle for the monotone triangulator's tests, in two modes.
#
#   monotone_oracle.py make SEED COUNT
#     Writes COUNT seeded random simple polygons with holes in polygon text:
#     "polygon", then one ring per line "x0 y0 x1 y1 ...", the outer ring
#     counter-clockwise, the holes clockwise, the closing point not repeated.
#     Each is checked valid by shapely (holes inside, apart from one another).
#
#   monotone_oracle.py < cases   (first line "check")
#     Each case line holds: the number of rings, their point counts, the
#     points' x y (all rings one after another), the number of triangles and
#     their point indices (from 0). Answers: the polygon's area, the sum of
#     the triangles' areas, the area of their union, and how many triangles
#     are not within the polygon (grown by 1e-6 for rounding).
import math
import random
import sys

from shapely.geometry import Polygon
from shapely.geometry.polygon import orient
from shapely.ops import unary_union


def star(rng, n, radius, cx, cy):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    pts = []
    for a in angles:
        r = radius * rng.uniform(0.35, 1.0)
        pts.append((round(cx + r * math.cos(a), 6), round(cy + r * math.sin(a), 6)))
    return pts


def make(seed, count):
    rng = random.Random(seed)
    out = []
    made = 0
    while made < count:
        outer = star(rng, rng.randint(3, 300), 1000.0, 0.0, 0.0)
        shell = Polygon(outer)
        if not shell.is_valid or shell.area < 1e3:
            continue
        inner = shell.buffer(-20.0)
        holes = []
        for _ in range(rng.randint(0, 8) * 10):
            if len(holes) >= 8:
                break
            cx, cy = rng.uniform(-700, 700), rng.uniform(-700, 700)
            ring = star(rng, rng.randint(3, 12), rng.uniform(20, 120), cx, cy)
            h = Polygon(ring)
            if not h.is_valid or not inner.contains(h):
                continue
            if any(h.distance(Polygon(o)) < 5.0 for o in holes):
                continue
            holes.append(ring)
        p = orient(Polygon(outer, holes), 1.0)
        if not p.is_valid:
            continue
        out.append("polygon")
        for ring in [p.exterior] + list(p.interiors):
            coords = list(ring.coords)[:-1]
            out.append(" ".join(repr(v) for xy in coords for v in xy))
        made += 1
    print("\n".join(out))


def check(lines):
    for line in lines:
        if not line.strip():
            continue
        w = [float(x) for x in line.split()]
        k = 0
        nr = int(w[k]); k += 1
        counts = [int(w[k + i]) for i in range(nr)]; k += nr
        pts = []
        for _ in range(sum(counts)):
            pts.append((w[k], w[k + 1])); k += 2
        rings, first = [], 0
        for c in counts:
            rings.append(pts[first:first + c])
            first += c
        poly = Polygon(rings[0], rings[1:])
        grown = poly.buffer(1e-6)
        nt = int(w[k]); k += 1
        tris = []
        for _ in range(nt):
            a, b, c = int(w[k]), int(w[k + 1]), int(w[k + 2]); k += 3
            tris.append(Polygon([pts[a], pts[b], pts[c]]))
        union = unary_union(tris) if tris else Polygon()
        outside = sum(1 for t in tris if not grown.contains(t))
        print(repr(poly.area), repr(sum(t.area for t in tris)), repr(union.area), outside)


if sys.argv[1:2] == ["make"]:
    make(int(sys.argv[2]), int(sys.argv[3]))
else:
    lines = sys.stdin.read().split("\n")
    check(lines[1:])
