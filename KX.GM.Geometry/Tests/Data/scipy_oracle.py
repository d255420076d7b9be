#!/usr/bin/python3
"""Reference answers for the B-spline curve tests, from scipy.

The first line of standard input names the mode; each further line is one
case, blank-separated numbers; each answer is one line of numbers.

  curve2, curve3   p n k1..kn m x1 y1 [z1] ... t
                   -> the point at t and the unit derivative there
  ellipse2, ellipse3
                   cx cy [cz] ux uy [uz] vx vy [vz] a b t
                   -> the point of the quadratic ellipse form at t (the
                      17-point polygon built here from its definition), its
                      unit derivative, and the exact ellipse's point at t
  surface          p q nku ku1..kunku nkv kv1..kvnkv nu nv x y z (rows first) u v
                   -> the point of the tensor-product surface at (u, v) and the
                      unit vector of its partial derivatives' cross product
  exact32          v -> the exact decimal of numpy.float32(v), as text
"""
import sys
from decimal import Decimal

try:
    import numpy as np
    from scipy.interpolate import BSpline
except ImportError as e:
    sys.exit("scipy_oracle.py: %s: install the Debian package python3-scipy (tools/packages.txt)" % e)


def numbers(line):
    return [float(w) for w in line.split()]


def text(v):
    return repr(float(v))


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


def curve(dim, row):
    i = 0
    p = int(row[i]); i += 1
    n = int(row[i]); i += 1
    knots = np.array(row[i:i + n]); i += n
    m = int(row[i]); i += 1
    points = np.array(row[i:i + dim * m]).reshape(m, dim); i += dim * m
    t = row[i]
    spline = BSpline(knots, points, p, extrapolate=False)
    return list(spline(t)) + list(unit(spline.derivative()(t)))


def ellipse(dim, row):
    o, u, v = (np.array(row[k * dim:(k + 1) * dim]) for k in range(3))
    a, b, t = row[3 * dim:3 * dim + 3]
    # One point on the ellipse every 45 degrees, and between two of them the
    # crossing of the ellipse's tangents there.
    on = [np.cos(j * np.pi / 4) * a * u + np.sin(j * np.pi / 4) * b * v for j in range(9)]
    polygon = []
    for j in range(8):
        polygon.append(on[j])
        c0, s0 = np.cos(j * np.pi / 4), np.sin(j * np.pi / 4)
        c1, s1 = np.cos((j + 1) * np.pi / 4), np.sin((j + 1) * np.pi / 4)
        # tangent crossing of the unit circle at the two angles, mapped
        polygon.append(((c0 + c1) / (1 + c0 * c1 + s0 * s1)) * a * u + ((s0 + s1) / (1 + c0 * c1 + s0 * s1)) * b * v)
    polygon.append(on[8])
    polygon = np.array(polygon) + o
    knots = [0, 0, 0] + [j * np.pi / 4 for j in range(1, 8) for _ in range(2)] + [2 * np.pi] * 3
    spline = BSpline(np.array(knots), polygon, 2, extrapolate=False)
    exact = o + np.cos(t) * a * u + np.sin(t) * b * v
    return list(spline(t)) + list(unit(spline.derivative()(t))) + list(exact)


def surface(row):
    i = 0
    p, q = int(row[0]), int(row[1]); i = 2
    nku = int(row[i]); i += 1
    ku = np.array(row[i:i + nku]); i += nku
    nkv = int(row[i]); i += 1
    kv = np.array(row[i:i + nkv]); i += nkv
    nu, nv = int(row[i]), int(row[i + 1]); i += 2
    net = np.array(row[i:i + 3 * nu * nv]).reshape(nu, nv, 3); i += 3 * nu * nv
    u, v = row[i], row[i + 1]
    # One B-spline per direction: each row along v, then the rows' values along u.
    along_v = BSpline(kv, net.transpose(1, 0, 2), q, extrapolate=False)
    rows = along_v(v)
    rows_dv = along_v.derivative()(v)
    along_u = BSpline(ku, rows, p, extrapolate=False)
    point = along_u(u)
    du = along_u.derivative()(u)
    dv = BSpline(ku, rows_dv, p, extrapolate=False)(u)
    return list(point) + list(unit(np.cross(du, dv)))


def main():
    lines = sys.stdin.read().splitlines()
    mode = lines[0].strip()
    out = []
    for line in lines[1:]:
        if not line.strip():
            continue
        row = numbers(line)
        if mode in ("curve2", "curve3"):
            answer = curve(int(mode[-1]), row)
        elif mode in ("ellipse2", "ellipse3"):
            answer = ellipse(int(mode[-1]), row)
        elif mode == "surface":
            answer = surface(row)
        elif mode == "exact32":
            out.append(format(Decimal(float(np.float32(row[0]))), 'f'))
            continue
        else:
            sys.exit("unknown mode " + mode)
        out.append(" ".join(text(v) for v in answer))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
