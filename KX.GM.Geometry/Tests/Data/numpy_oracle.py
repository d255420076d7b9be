"""Reference answers of numpy for the kernel geometry tests.

Reads a mode on the first line of standard input, then one case per line of
blank-separated numbers, and writes one answer line per case (numbers in repr
form, "nan" where there is no value).

  plane3p  p1 p2 p3 q w (15 numbers): the plane through the three points with
           its origin at p1 and its X axis towards p2 (the x axis when p2 is
           p1, and likewise for p3), and the line q + t*w
           -> R N X CODE U V T DIST: R 0 for a plane, 1 for collinear points
           (whose plane is z = p1.z with the default axes); CODE 1 when the
           line crosses the plane (|N.w| >= 1e-5), 2 when it runs within 0.1
           of it, 0 otherwise; (U, V, T) solve p1 + U*X + V*Y = q + T*w, or
           are q's parameters and 0 for CODE 2, or nan for CODE 0; DIST is
           q's distance to the plane.
  lines3d  o1 d1 o2 d2 (12 numbers) -> K DIST2 T1 T2: K 0 for crossing lines,
           1 for parallel ones, 10 for the same line (negative when the unit
           directions point apart); DIST2 the squared distance; T1 and T2 the
           parameters (lengths along the unit directions) of the closest
           points by least squares, nan for parallel lines.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.stderr.write("numpy is missing: install the Debian package python3-numpy (tools/packages.txt)\n")
    sys.exit(2)


def unit_or_x(v):
    length = np.linalg.norm(v)
    return v / length if length >= 1e-5 else np.array([1.0, 0.0, 0.0])


def plane3p(v):
    p1, p2, p3, q, w = (np.array(v[i:i + 3]) for i in range(0, 15, 3))
    x = unit_or_x(p2 - p1)
    n = np.cross(x, unit_or_x(p3 - p1))
    collinear = np.linalg.norm(n) <= 1e-12
    if collinear:
        r, n, x = 1, np.array([0.0, 0.0, 1.0]), np.array([1.0, 0.0, 0.0])
    else:
        r, n = 0, n / np.linalg.norm(n)
    y = np.cross(n, x)
    dist = abs(np.dot(n, q - p1))
    if abs(np.dot(n, w)) >= 1e-5:
        u, vv, t = np.linalg.solve(np.column_stack([x, y, -w]), q - p1)
        code = 1
    elif dist < 0.1:
        (u, vv), *_ = np.linalg.lstsq(np.column_stack([x, y]), q - p1, rcond=None)
        t, code = 0.0, 2
    else:
        u = vv = t = float("nan")
        code = 0
    return [r, *n, *x, code, u, vv, t, dist]


def lines3d(v):
    o1, d1, o2, d2 = (np.array(v[i:i + 3]) for i in range(0, 12, 3))
    d1, d2 = unit_or_x(d1), unit_or_x(d2)
    between = o2 - o1
    if np.dot(np.cross(d1, d2), np.cross(d1, d2)) < 1e-5:
        off = between - np.dot(between, d1) * d1
        same = np.dot(off, off) < 1e-10
        k = (10 if same else 1) * (-1 if np.dot(d1, d2) < 0 else 1)
        return [k, 0.0 if same else np.dot(off, off), float("nan"), float("nan")]
    (t1, t2), *_ = np.linalg.lstsq(np.column_stack([d1, -d2]), between, rcond=None)
    gap = o1 + t1 * d1 - (o2 + t2 * d2)
    return [0, np.dot(gap, gap), t1, t2]


def main():
    lines = sys.stdin.read().split("\n")
    answer = {"plane3p": plane3p, "lines3d": lines3d}[lines[0].strip()]
    out = []
    for line in lines[1:]:
        if line.strip():
            out.append(" ".join(repr(float(x)) for x in answer([float(x) for x in line.split()])))
    sys.stdout.write("".join(o + "\n" for o in out))


main()
