"""Checks the faces of kxprobe gm-bool2d against shapely.

Input: a first line "OP" (inter, union, diff, all or outside), the polygon
text given to the probe, a line "---", then the probe's output. Prints, one
per line: the expected area, the result's area, the area of the symmetric
difference, the expected number of faces, the result's faces, the expected
holes (sorted, joined by commas, "-" for none), the result's holes in the
same form, the number of outer loops not counter-clockwise, the number of
holes not clockwise, and the number of invalid faces.
"""
import sys

from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union


def main():
    text = sys.stdin.read()
    head, _, output = text.partition("---\n")
    lines = head.splitlines()
    op = lines[0].strip()
    polygons = []
    for line in lines[1:]:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line == "polygon":
            polygons.append([])
            continue
        v = [float(w) for w in line.split()]
        polygons[-1].append(list(zip(v[0::2], v[1::2])))
    shapes = [Polygon(p[0], p[1:]) for p in polygons]
    main_face, tools = shapes[0], unary_union(shapes[1:])
    if op == "inter":
        expected = main_face.intersection(tools)
    elif op == "diff":
        expected = main_face.difference(tools)
    else:
        expected = unary_union(shapes)
    expected_parts = [g for g in getattr(expected, "geoms", [expected]) if g.area > 1e-9]
    faces = []
    for line in output.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "face":
            faces.append([])
        elif words[0] == "loop":
            v = [float(w) for w in words[1:]]
            faces[-1].append(list(zip(v[0::2], v[1::2])))
    result = [Polygon(f[0], f[1:]) for f in faces]
    bad_outer = sum(1 for f in faces if Polygon(f[0]).exterior.is_ccw is False)
    bad_holes = sum(1 for f in faces for h in f[1:] if Polygon(h).exterior.is_ccw)
    invalid = sum(1 for p in result if not p.is_valid)
    got = unary_union(result) if result else Polygon()
    exp = unary_union(expected_parts) if expected_parts else Polygon()
    holes_exp = ",".join(str(n) for n in sorted(len(p.interiors) for p in expected_parts)) or "-"
    holes_got = ",".join(str(n) for n in sorted(len(f) - 1 for f in faces)) or "-"
    print(exp.area)
    print(sum(p.area for p in result))
    print(got.symmetric_difference(exp).area)
    print(len(expected_parts))
    print(len(result))
    print(holes_exp)
    print(holes_got)
    print(bad_outer)
    print(bad_holes)
    print(invalid)


main()
