#!/usr/bin/python3
# Oracle for the kernel's meshes, face measures and .kxt documents, through
# shapely, numpy and xml.etree. Usage: mesh_oracle.py MODE; stdin holds the
# parts of the case separated by lines "---". Prints "name value..." lines.
import re
import sys
import xml.etree.ElementTree as ET

import numpy as np
from shapely.geometry import Polygon


def polygon(text):
    rings = []
    for line in text.splitlines():
        w = line.split()
        if not w or w[0] == "polygon":
            continue
        v = [float(x) for x in w]
        rings.append(list(zip(v[0::2], v[1::2])))
    return Polygon(rings[0], rings[1:])


def noff(text):
    lines = [l for l in text.splitlines() if l.strip()]
    assert lines[0] == "NOFF"
    nv, nt, _ = (int(x) for x in lines[1].split())
    verts = np.array([[float(x) for x in lines[2 + i].split()] for i in range(nv)]).reshape(-1, 6)
    tris = np.array([[int(x) for x in lines[2 + nv + i].split()[1:]] for i in range(nt)]).reshape(-1, 3)
    return verts, tris


def mesh(parts):
    poly = polygon(parts[0])
    verts, tris = noff(parts[1])
    h = float(parts[2])
    p = verts[:, :3]
    a, b, c = p[tris[:, 0]], p[tris[:, 1]], p[tris[:, 2]]
    cross = np.cross(b - a, c - a)
    volume = np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6.0
    area = 0.5 * np.linalg.norm(cross, axis=1).sum()
    # Every directed edge, by position, must meet its reverse exactly once.
    # Positions closer than the tolerance (the fourth part, for meshes of
    # single-precision documents) are one point.
    tol = float(parts[3]) if len(parts) > 3 else 1e-9
    cells, ids = {}, []
    for q in p:
        c = tuple(int(np.floor(x / tol)) for x in q)
        found = None
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    for j in cells.get((c[0] + dx, c[1] + dy, c[2] + dz), []):
                        if np.max(np.abs(p[ids[j][1]] - q)) <= tol:
                            found = ids[j][0]
        if found is None:
            found = len(ids)
        cells.setdefault(c, []).append(len(ids))
        ids.append((found, len(ids)))
    key = lambda i: ids[i][0]
    edges = {}
    for t in tris:
        for i in range(3):
            e = (key(t[i]), key(t[(i + 1) % 3]))
            edges[e] = edges.get(e, 0) + 1
    unmatched = sum(n for e, n in edges.items() if edges.get((e[1], e[0]), 0) != n)
    # Vertex normals agree with their triangles (flat faces).
    lengths = np.linalg.norm(cross, axis=1)
    bad = 0
    for t, cr, ln in zip(tris, cross, lengths):
        if ln < 1e-12:
            continue
        for i in t:
            if np.dot(verts[i, 3:], cr / ln) < 0.999:
                bad += 1
    perimeter = poly.exterior.length + sum(r.length for r in poly.interiors)
    print("volume", repr(volume), repr(poly.area * h))
    print("area", repr(area), repr(2 * poly.area + perimeter * h))
    print("unmatched", unmatched)
    print("badnormals", bad)
    print("triangles", len(tris))


def measures(parts):
    poly = polygon(parts[0])
    out = {l.split()[0]: [float(x) for x in l.split()[1:]] for l in parts[1].splitlines() if l.strip()}
    c = poly.centroid
    print("area", repr(out["area"][0]), repr(poly.area))
    print("centre", *(repr(x) for x in out["centre"]), repr(c.x), repr(c.y), "0")


def kxt(parts):
    root = ET.fromstring(parts[0].encode())
    kinds = ["GM_Vx", "GM_Ed", "GM_Wi", "GM_Fa", "GM_Sh", "GM_So", "Plane", "Line2D", "PtOC", "GMParams"]
    rank, order_ok, refs_ok, numbers_ok = 0, 1, 1, 1
    seen_top, seen_geom = set(), set()
    counts = {}
    exact = re.compile(r"^-?\d+(\.\d*[1-9])?$")
    for e in root:
        r = kinds.index(e.tag) if e.tag in kinds else -1
        if r < rank:
            order_ok = 0
        rank = max(rank, r)
        counts[e.tag] = counts.get(e.tag, 0) + 1
        if r <= 5:
            for child in e:
                if child.tag == "Bords":
                    for b in child:
                        if (b.tag, b.get("ID")) not in seen_top:
                            refs_ok = 0
                if child.tag == "GeomReps":
                    for g in child:
                        if (g.tag, g.get("ID")) not in seen_geom_all:
                            refs_ok = 0
            seen_top.add((e.tag, e.get("ID")))
        else:
            if e.get("SuppID") is not None and (e.get("SuppType"), e.get("SuppID")) not in seen_geom:
                refs_ok = 0
            seen_geom.add((e.tag, e.get("ID")))
            for k, v in e.attrib.items():
                if k in ("ID", "SuppID", "SuppType", "TypeBS"):
                    continue
                for x in v.split(","):
                    if not exact.match(x):
                        numbers_ok = 0
    got = dict(zip(parts[1].split()[1::2], (int(x) for x in parts[1].split()[2::2])))
    want = {"vertices": counts.get("GM_Vx", 0), "edges": counts.get("GM_Ed", 0), "wires": counts.get("GM_Wi", 0),
            "faces": counts.get("GM_Fa", 0), "shells": counts.get("GM_Sh", 0), "solids": counts.get("GM_So", 0)}
    # The factory's default plane stands for a plane of tag 0 in the file.
    geometry = sum(counts.get(k, 0) for k in ("Plane", "Line2D", "PtOC"))
    if ("Plane", "0") not in seen_geom:
        geometry += 1
    counts_ok = int(all(got[k] == v for k, v in want.items()))
    print("order", order_ok)
    print("references", refs_ok)
    print("numbers", numbers_ok)
    print("counts", counts_ok)
    print("geometry", got["geometry"], geometry)
    print("root", int(root.tag == "Topology" and root.get("version") == "2"))


parts = sys.stdin.read().split("\n---\n")
mode = sys.argv[1]
if mode == "kxt":
    # Geometry is written after topology: references to it are checked
    # against the whole document.
    seen_geom_all = set((e.tag, e.get("ID")) for e in ET.fromstring(parts[0].encode()))
{"mesh": mesh, "measures": measures, "kxt": kxt}[mode](parts)
