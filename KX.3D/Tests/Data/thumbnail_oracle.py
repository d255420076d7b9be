#!/usr/bin/python3
"""Coverage of a probe scene by a numpy ray cast, against the alpha of a
thumbnail: thumbnail_oracle.py SCENE PNG N. The camera is the ray tracer's
(k = tan(fov/2) / (H/2), right = D x Up and up = right x D scaled by k, N x N
samples per pixel at (i + 0.5) / N), triangles are two-sided. Prints the
number of pixels whose alpha differs from the coverage by more than one
level, the pixels covered at all, and the pixels left empty."""

import sys

import numpy as np
from PIL import Image

scene, png, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
alpha = np.asarray(Image.open(png).getchannel("A"), dtype=np.float64)
H, W = alpha.shape
tris = []
for line in open(scene):
    w = line.split()
    if w and w[0] == "view":
        v = np.array(list(map(float, w[1:])))
    if w and w[0] == "tri":
        tris.append(np.array(list(map(float, w[1:]))).reshape(3, 3))
E, D, Up, fov = v[0:3], v[3:6] / np.linalg.norm(v[3:6]), v[6:9], v[9]
k = np.tan(fov / 2) / (H / 2)
R = np.cross(D, Up)
R = R / np.linalg.norm(R)
U = np.cross(R, D)
U = U / np.linalg.norm(U)
R, U = R * k, U * k
y, x, i, j = np.meshgrid(np.arange(H), np.arange(W), np.arange(n), np.arange(n), indexing="ij")
X = x + (j + 0.5) / n - W / 2
Y = H / 2 - (y + (i + 0.5) / n)
d = X[..., None] * R + Y[..., None] * U + D
d = d / np.linalg.norm(d, axis=-1, keepdims=True)
hit = np.zeros(X.shape, dtype=bool)
for t in tris:
    e1, e2 = t[1] - t[0], t[2] - t[0]
    p = np.cross(d, e2)
    det = p @ e1
    ok = np.abs(det) > 1e-12
    inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
    s = E - t[0]
    u = (p @ s) * inv
    q = np.cross(s, e1)
    vv = (d @ q) * inv
    tt = (q @ e2) * inv
    hit |= ok & (u >= 0) & (vv >= 0) & (u + vv <= 1) & (tt > 0)
cov = hit.reshape(H, W, n * n).mean(axis=2)
expected = np.floor(cov * 255)
print(int((np.abs(alpha - expected) > 1).sum()), int((cov > 0).sum()), int((cov == 0).sum()))
