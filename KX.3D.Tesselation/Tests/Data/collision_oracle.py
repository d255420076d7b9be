#!/usr/bin/python3
# Oracle for the collision tests, by mode (first line):
#   pairs: each case holds the 4 corners (x y) of outline A, then the 4 of
#     outline B. Answers: the area of A ∩ B, whether they touch without
#     overlapping (1/0), whether A contains B, whether B contains A.
#   rays: each case holds a ray's origin and direction (ox oy dx dy), then
#     the 4 corners of each of its rectangles. Answers: the distance to the
#     nearest crossing of the ray (ahead of the origin) with a rectangle's
#     border and that rectangle's index, or -1 -1.
import sys

from shapely.geometry import LineString, Point, Polygon

lines = sys.stdin.read().split("\n")
mode = lines[0].strip()
for line in lines[1:]:
    if not line.strip():
        continue
    w = [float(x) for x in line.split()]
    if mode == "pairs":
        a = Polygon([(w[i], w[i + 1]) for i in range(0, 8, 2)])
        b = Polygon([(w[i], w[i + 1]) for i in range(8, 16, 2)])
        print(repr(a.intersection(b).area), int(a.touches(b)), int(a.contains(b)), int(b.contains(a)))
    elif mode == "rays":
        ox, oy, dx, dy = w[:4]
        ray = LineString([(ox, oy), (ox + dx * 1e6, oy + dy * 1e6)])
        best, index = -1.0, -1
        for k, i in enumerate(range(4, len(w), 8)):
            rect = Polygon([(w[i + j], w[i + j + 1]) for j in range(0, 8, 2)])
            cut = ray.intersection(rect.exterior)
            if cut.is_empty:
                continue
            d = Point(ox, oy).distance(cut)
            if best < 0 or d < best:
                best, index = d, k
        print(repr(best), index)
