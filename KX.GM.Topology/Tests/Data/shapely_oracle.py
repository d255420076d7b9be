#!/usr/bin/python3
"""Reference answers for the kernel topology tests, from shapely.

The first line of standard input names the mode; each further line is one
case, blank-separated numbers; each answer is one line of numbers.

  ccw     x1 y1 ... xn yn
          -> 1 when the closed ring through the points runs counter-clockwise
             (LinearRing.is_ccw), else -1
  face    L n1 x y ... nL x y ... px py band
          -> 1 when the polygon (first loop the shell, the others holes)
             contains the point, else -1; then 1 when the point lies within
             band of the polygon's boundary, else 0
  prism   n x y ... z0 z1 px py pz band
          -> 1 when the prism over the polygon from z0 to z1 contains the
             point, else -1; then 1 when the point lies within band of the
             prism's boundary, else 0
"""
import sys

try:
    from shapely.geometry import LinearRing, Point, Polygon
except ImportError as e:
    sys.exit("shapely_oracle.py: %s: install the Debian package python3-shapely (tools/packages.txt)" % e)


def numbers(line):
    return [float(w) for w in line.split()]


def ring(values, start, count):
    return [(values[start + 2 * i], values[start + 2 * i + 1]) for i in range(count)]


def main():
    lines = sys.stdin.read().splitlines()
    mode = lines[0].strip()
    out = []
    for line in lines[1:]:
        if not line.strip():
            continue
        v = numbers(line)
        if mode == "ccw":
            out.append("1" if LinearRing(ring(v, 0, len(v) // 2)).is_ccw else "-1")
        elif mode == "face":
            loops = int(v[0])
            at = 1
            rings = []
            for _ in range(loops):
                n = int(v[at])
                rings.append(ring(v, at + 1, n))
                at += 1 + 2 * n
            px, py, band = v[at], v[at + 1], v[at + 2]
            polygon = Polygon(rings[0], rings[1:])
            p = Point(px, py)
            near = polygon.boundary.distance(p) < band
            out.append("%d %d" % (1 if polygon.contains(p) else -1, 1 if near else 0))
        elif mode == "prism":
            n = int(v[0])
            base = Polygon(ring(v, 1, n))
            z0, z1, px, py, pz, band = v[1 + 2 * n:7 + 2 * n]
            p = Point(px, py)
            inside = base.contains(p) and z0 < pz < z1
            side = base.boundary.distance(p) < band and z0 - band < pz < z1 + band
            caps = (abs(pz - z0) < band or abs(pz - z1) < band) and base.buffer(band).contains(p)
            out.append("%d %d" % (1 if inside else -1, 1 if side or caps else 0))
        else:
            sys.exit("shapely_oracle.py: unknown mode " + mode)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


main()
