#!/usr/bin/python3
# Oracle for the orientation tests: each case line holds AX AY BX BY CX CY
# (doubles written so that they read back exactly); the answer is the sign
# (1, -1 or 0) of (A - C).x * (B - C).y - (A - C).y * (B - C).x computed
# exactly on those doubles with rational arithmetic.
import sys
from fractions import Fraction

lines = sys.stdin.read().split("\n")
for line in lines[1:]:
    if not line.strip():
        continue
    ax, ay, bx, by, cx, cy = (Fraction(float(w)) for w in line.split())
    det = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx)
    print(1 if det > 0 else -1 if det < 0 else 0)
