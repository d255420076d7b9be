"""Checks the solids of kxprobe gm-bool3d with shapely and numpy.

Input: a first line "OP" ("each": the operands handed out unchanged), the prism text given to the probe, a line "---",
then the probe's output. Prints, one per line: the exact volume (per z slab,
shapely's cross-section area times the slab's height), the volume of the
result solids computed from their loops, the number of directed edges not
run back by another loop of the same solid, and the number of solids.
"""
import sys

import numpy as np
from shapely.geometry import Polygon
from shapely.ops import unary_union


def main():
    text = sys.stdin.read()
    head, _, output = text.partition("---\n")
    lines = head.splitlines()
    op = lines[0].strip()
    prisms = []
    for line in lines[1:]:
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "prism":
            prisms.append([float(words[1]), float(words[2]), []])
            continue
        v = [float(w) for w in words]
        prisms[-1][2].append(list(zip(v[0::2], v[1::2])))
    shapes = [(z0, z1, Polygon(r[0], r[1:])) for z0, z1, r in prisms]
    levels = sorted({z for z0, z1, _ in shapes for z in (z0, z1)})
    expected = 0.0
    for lo, hi in zip(levels, levels[1:]):
        mid = (lo + hi) / 2
        present = [s if z0 < mid < z1 else Polygon() for z0, z1, s in shapes]
        a, tools = present[0], unary_union(present[1:])
        if op == "inter":
            area = a.intersection(tools).area
        elif op == "diff":
            area = a.difference(tools).area
        elif op == "each":
            area = sum(p.area for p in present)
        else:
            area = unary_union(present).area
        expected += area * (hi - lo)
    volume = 0.0
    unmatched = 0
    solids = 0
    vertices = {}
    edges = {}
    for line in output.splitlines() + ["solid -1"]:
        words = line.split()
        if not words:
            continue
        if words[0] == "solid":
            unmatched += sum(n for n in edges.values() if n > 0)
            edges = {}
            solids += words[1] != "-1"
        elif words[0] == "vertex":
            vertices[int(words[1])] = np.array([float(w) for w in words[2:5]])
        elif words[0] == "loop":
            tags = [int(w) for w in words[1:]]
            p = [vertices[t] for t in tags]
            for i in range(1, len(p) - 1):
                volume += np.dot(p[0], np.cross(p[i], p[i + 1])) / 6
            for i, t in enumerate(tags):
                key = (t, tags[(i + 1) % len(tags)])
                back = (key[1], key[0])
                if edges.get(back, 0) > 0:
                    edges[back] -= 1
                else:
                    edges[key] = edges.get(key, 0) + 1
    print(expected)
    print(volume)
    print(unmatched)
    print(solids)


main()
