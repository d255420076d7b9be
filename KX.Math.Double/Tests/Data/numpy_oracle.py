"""Reference answers of numpy for the double-precision math tests.

Reads a mode on the first line of standard input, then one case per line of
blank-separated numbers, and writes one answer line per case (numbers in
repr form, so that they read back exactly). Points are row vectors: a point
p maps to p @ M with the translation in row 3.

  rotate   ax ay az angle px py pz  -> p turned by Rodrigues' formula
  inverse  the 12 elements of rows 0-3, columns 0-2 of an affine matrix
           -> the 16 elements of numpy.linalg.inv of the 4x4 matrix
  product  two affine matrices as above -> the 16 elements of A @ B
  eigh     m00 m01 m02 m11 m12 m22 of a symmetric matrix -> the 3 eigenvalues
           by decreasing absolute value, then the 3 unit eigenvectors
"""
import sys

import numpy as np


def affine(values):
    m = np.zeros((4, 4))
    m[:, :3] = np.array(values, dtype=float).reshape(4, 3)
    m[3, 3] = 1.0
    return m


def rotate(v):
    axis = np.array(v[0:3])
    angle = v[3]
    p = np.array(v[4:7])
    u = axis / np.linalg.norm(axis)
    return (p * np.cos(angle) + np.cross(u, p) * np.sin(angle)
            + u * np.dot(u, p) * (1.0 - np.cos(angle)))


def eigh(v):
    m00, m01, m02, m11, m12, m22 = v
    a = np.array([[m00, m01, m02], [m01, m11, m12], [m02, m12, m22]])
    values, vectors = np.linalg.eigh(a)
    order = np.argsort(-np.abs(values), kind="stable")
    return list(values[order]) + list(vectors[:, order].T.reshape(-1))


def main():
    lines = sys.stdin.read().split("\n")
    mode = lines[0].strip()
    out = []
    for line in lines[1:]:
        if not line.strip():
            continue
        v = [float(x) for x in line.split()]
        if mode == "rotate":
            r = rotate(v)
        elif mode == "inverse":
            r = np.linalg.inv(affine(v)).reshape(-1)
        elif mode == "product":
            r = (affine(v[:12]) @ affine(v[12:])).reshape(-1)
        elif mode == "eigh":
            r = eigh(v)
        else:
            sys.exit("unknown mode " + mode)
        out.append(" ".join(repr(float(x)) for x in r))
    sys.stdout.write("\n".join(out) + "\n")


main()
