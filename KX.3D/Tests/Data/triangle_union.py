# Area of the union of 2D triangles, with numpy: for each case "x1 y1 x2 y2
# x3 y3 ..." (six numbers a triangle) prints the area covered by at least one
# triangle, sampled at 16 points per unit square over the triangles' bounds.
import sys
import numpy as np

lines = sys.stdin.read().split("\n")
assert lines[0].strip() == "area"
for line in lines[1:]:
    if not line.strip():
        continue
    t = np.array([float(x) for x in line.split()]).reshape(-1, 3, 2)
    lo = np.floor(t.reshape(-1, 2).min(axis=0))
    hi = np.ceil(t.reshape(-1, 2).max(axis=0))
    step = 0.25
    xs = np.arange(lo[0] + step / 2, hi[0], step)
    ys = np.arange(lo[1] + step / 2, hi[1], step)
    X, Y = np.meshgrid(xs, ys)
    inside = np.zeros(X.shape, dtype=bool)
    for (ax, ay), (bx, by), (cx, cy) in t:
        d1 = (X - bx) * (ay - by) - (ax - bx) * (Y - by)
        d2 = (X - cx) * (by - cy) - (bx - cx) * (Y - cy)
        d3 = (X - ax) * (cy - ay) - (cx - ax) * (Y - ay)
        neg = (d1 < 0) | (d2 < 0) | (d3 < 0)
        pos = (d1 > 0) | (d2 > 0) | (d3 > 0)
        inside |= ~(neg & pos)
    print(repr(float(inside.sum() * step * step)))
