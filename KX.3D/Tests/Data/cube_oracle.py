#!/usr/bin/python3
"""Cube-map faces cut from a cross image, by numpy crops, transposes and
mirrors, and the comparison of two images, written apart from the program.

  cube_oracle.py make W H SEED OUT.png ...
                                         random opaque W x H pictures
  cube_oracle.py cross IN.png DIR ...    compares DIR/face0.png .. face5.png
                                         with the faces of each cross; prints
                                         "ok" or the first difference, one
                                         line per cross
  cube_oracle.py pair W H SEED A.png B.png
                                         two random opaque pictures whose
                                         pixels are equal, differ in opacity
                                         only, or differ by colour sums around
                                         24 and 25; prints "similarity S"

A cross is horizontal (4 x 3 squares of side W // 4) when it is wider than
high, otherwise vertical (3 x 4 squares of side H // 4). Each face is the
square at (column, row) in the cross, opaque green where the cross does not
cover it, then turned.
"""

import sys

import numpy as np
from PIL import Image

GREEN = np.array([0, 255, 0, 255], dtype=np.uint8)


def rgba(path):
    return np.asarray(Image.open(path).convert("RGBA"), dtype=np.uint8)


def faces(cross):
    h, w = cross.shape[:2]
    horizontal = w > h
    s = w // 4 if horizontal else h // 4
    squares = [(2, 1), (0, 1), (1, 1), (3, 1) if horizontal else (1, 3), (1, 0), (1, 2)]
    out = []
    for f, (col, row) in enumerate(squares):
        face = np.empty((s, s, 4), dtype=np.uint8)
        face[:] = GREEN
        part = cross[row * s:(row + 1) * s, col * s:(col + 1) * s]
        face[:part.shape[0], :part.shape[1]] = part
        if f == 0:
            face = face.transpose(1, 0, 2)
        elif f == 1:
            face = face.transpose(1, 0, 2)[::-1, ::-1]
        elif f in (2, 4):
            face = face[::-1, :]
        elif f == 3:
            face = face[:, ::-1] if horizontal else face[::-1, :]
        else:
            face = face[:, ::-1]
        out.append(face)
    return out


def check_cross(path, folder):
    for f, want in enumerate(faces(rgba(path))):
        got = rgba("%s/face%d.png" % (folder, f))
        if got.shape != want.shape:
            return "face %d: size %s, expected %s" % (f, got.shape, want.shape)
        bad = np.argwhere((got != want).any(axis=2))
        if len(bad):
            y, x = bad[0]
            return "face %d: pixel (%d, %d) is %s, expected %s" % (f, x, y, got[y, x], want[y, x])
    return "ok"


def similarity(a, b):
    d = np.abs(a[:, :, :3].astype(np.int64) - b[:, :, :3].astype(np.int64)).sum(axis=2)
    same = (a.view(np.uint32) == b.view(np.uint32))[:, :, 0]
    differing = np.count_nonzero((~same) & (d >= 25))
    n = a.shape[0] * a.shape[1]
    return 1.0 if n == 0 else 1.0 - differing / n


def main(argv):
    if argv[1] == "make":
        for at in range(2, len(argv), 4):
            w, h, seed = int(argv[at]), int(argv[at + 1]), int(argv[at + 2])
            rng = np.random.default_rng(seed)
            image = rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)
            image[:, :, 3] = 255
            Image.fromarray(image, "RGBA").save(argv[at + 3])
        return 0
    if argv[1] == "cross":
        for at in range(2, len(argv), 2):
            print(check_cross(argv[at], argv[at + 1]))
        return 0
    if argv[1] == "pair":
        w, h, seed = int(argv[2]), int(argv[3]), int(argv[4])
        rng = np.random.default_rng(seed)
        a = rng.integers(40, 216, size=(h, w, 4), dtype=np.uint8)
        a[:, :, 3] = 255
        b = a.copy()
        kind = rng.integers(0, 6, size=(h, w))
        # 0 equal; 1 opacity only; 2 sum 24 (8, 8, 8); 3 sum 25 (9, 8, 8);
        # 4 sum 25 on one channel with opposite signs; 5 a large change.
        deltas = {2: (8, 8, 8), 3: (9, -8, 8), 4: (-25, 0, 0), 5: (100, -30, 7)}
        for k, delta in deltas.items():
            mask = kind == k
            for c in range(3):
                b[:, :, c][mask] = (a[:, :, c][mask].astype(np.int64) + delta[c]).astype(np.uint8)
        b[:, :, 3][kind == 1] = 128
        # Opaque pictures, but the opacity-only pixels keep their change.
        Image.fromarray(a, "RGBA").save(argv[5])
        Image.fromarray(b, "RGBA").save(argv[6])
        print("similarity %.6f" % similarity(a, b))
        return 0
    print("unknown mode", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
