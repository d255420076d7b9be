# Ray-cast coverage of triangles by a pinhole camera, with numpy: for each
# case "W H eye(3) sight(3) up(3) fov triangles(9 each)" prints W x H numbers,
# row by row, 1 where the ray through the pixel centre (integer coordinates,
# the picture's centre at (W / 2, H / 2), square pixels, fov the vertical
# field of view) hits a triangle, else 0.
import sys
import numpy as np

lines = sys.stdin.read().split("\n")
mode = lines[0].strip()
assert mode == "coverage"
for line in lines[1:]:
    if not line.strip():
        continue
    v = [float(x) for x in line.split()]
    w, h = int(v[0]), int(v[1])
    eye = np.array(v[2:5])
    d = np.array(v[5:8]); d /= np.linalg.norm(d)
    up = np.array(v[8:11])
    fov = v[11]
    tris = np.array(v[12:]).reshape(-1, 3, 3)
    r = np.cross(d, up); r /= np.linalg.norm(r)
    u = np.cross(r, d)
    t = np.tan(fov / 2)
    xs, ys = np.meshgrid(np.arange(w, dtype=float), np.arange(h, dtype=float))
    sx = (xs - w / 2) * 2 * t / h
    sy = -(ys - h / 2) * 2 * t / h
    rays = d[None, None, :] + sx[..., None] * r[None, None, :] + sy[..., None] * u[None, None, :]
    hit = np.zeros((h, w), dtype=bool)
    for a, b, c in tris:
        # Moller-Trumbore on every ray at once.
        e1, e2 = b - a, c - a
        p = np.cross(rays, e2)
        det = p @ e1
        ok = np.abs(det) > 1e-12
        inv = np.where(ok, 1.0 / np.where(ok, det, 1), 0)
        s = eye - a
        uu = (p @ s) * inv
        q = np.cross(s, e1)
        vv = (rays @ q) * inv
        tt = (q @ e2) * inv
        hit |= ok & (uu >= 0) & (vv >= 0) & (uu + vv <= 1) & (tt > 0)
    print(" ".join("1" if x else "0" for x in hit.ravel()))
