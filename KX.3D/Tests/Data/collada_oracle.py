#!/usr/bin/env python3
"""Writes a COLLADA document with pycollada and prints its world triangles.

collada_oracle.py CASE PATH

Writes the case to PATH, reads it back with pycollada and prints one line
"T x1 y1 z1 x2 y2 z2 x3 y3 z3" per triangle in world millimetres with z up
(the document's unit applied, Y_UP turned as (x, y, z) -> (x, -z, y)).
Cases: UNIT-OFFSETS with UNIT one of cm, inch, m and OFFSETS separate or
shared. Every case holds nested nodes with translate, rotate, scale and
matrix transforms, a library node instanced twice, a double-sided effect and
a diffuse texture.
"""
import sys

import numpy as np
import collada
from collada import asset, geometry, material, scene, source

UNITS = {"cm": 0.01, "inch": 0.0254, "m": 1.0}


def build(unit, offsets, path):
    m = collada.Collada()
    m.assetInfo.unitmeter = UNITS[unit]
    m.assetInfo.unitname = unit
    m.assetInfo.upaxis = asset.UP_AXIS.Y_UP

    image = material.CImage("img", "wood.png")
    surface = material.Surface("surface", image)
    sampler = material.Sampler2D("sampler", surface)
    texture = material.Map(sampler, "UVSET0")
    textured = material.Effect("textured", [surface, sampler], "phong", diffuse=texture)
    plain = material.Effect("plain", [], "lambert", diffuse=(0.2, 0.4, 0.6, 1), double_sided=True)
    m.images.append(image)
    m.effects.extend([textured, plain])
    mat_t = material.Material("mat_t", "textured", textured)
    mat_p = material.Material("mat_p", "plain", plain)
    m.materials.extend([mat_t, mat_p])

    # A small tetrahedron (the scene stays within a few centimetres, so that
    # 16-bit storage keeps a thousandth of a millimetre).
    points = np.array([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1], dtype=float)
    normals = np.array([0, 0, -1, 0, -1, 0, -1, 0, 0, 0.577, 0.577, 0.577, 1, 0, 0], dtype=float)
    uv = np.array([0, 0, 1, 0, 0, 1, 1, 1, 0.5, 0.5], dtype=float)
    sources = [source.FloatSource("pos", points, ("X", "Y", "Z")),
               source.FloatSource("nor", normals, ("X", "Y", "Z")),
               source.FloatSource("uv", uv, ("S", "T"))]
    g = geometry.Geometry(m, "tetra", "tetra", sources)
    inputs = source.InputList()
    faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3), (1, 4, 3)]
    if offsets == "separate":
        inputs.addInput(0, "VERTEX", "#pos")
        inputs.addInput(1, "NORMAL", "#nor")
        inputs.addInput(2, "TEXCOORD", "#uv", set="0")
        indices = []
        for n, face in enumerate(faces):
            for corner in face:
                indices += [corner, n, corner]
    else:
        inputs.addInput(0, "VERTEX", "#pos")
        inputs.addInput(0, "NORMAL", "#nor")
        inputs.addInput(0, "TEXCOORD", "#uv", set="0")
        indices = [corner for face in faces for corner in face]
    g.primitives.append(g.createTriangleSet(np.array(indices), inputs, "symbol"))
    m.geometries.append(g)

    def mesh(mat):
        return scene.GeometryNode(g, [scene.MaterialNode("symbol", mat, inputs=[("UVSET0", "TEXCOORD", "0")])])

    library = scene.Node("lib", children=[mesh(mat_p)],
                         transforms=[scene.ScaleTransform(0.5, 0.5, 2), scene.TranslateTransform(0, 3, 0)])
    m.nodes.append(library)
    inner = scene.Node("inner", children=[mesh(mat_t)],
                       transforms=[scene.RotateTransform(0, 0, 1, 30), scene.TranslateTransform(1, 0, 0)])
    matrix = np.array([[1, 0, 0, 0.5], [0, 0, -1, 0], [0, 1, 0, 1.5], [0, 0, 0, 1]], dtype=float)
    outer = scene.Node("outer", children=[inner, scene.NodeNode(library)],
                       transforms=[scene.TranslateTransform(2, 1, 0), scene.RotateTransform(1, 0, 0, 90),
                                   scene.ScaleTransform(1, 2, 1)])
    other = scene.Node("other", children=[scene.NodeNode(library), mesh(mat_p)],
                       transforms=[scene.MatrixTransform(matrix.flatten())])
    top = scene.Scene("scene", [outer, other])
    m.scenes.append(top)
    m.scene = top
    m.write(path)


def main(case, path):
    unit, offsets = case.split("-")
    build(unit, offsets, path)
    m = collada.Collada(path)
    scale = m.assetInfo.unitmeter * 1000
    lines = []
    for bound in m.scene.objects("geometry"):
        for prim in bound.primitives():
            for tri in prim.vertex[prim.vertex_index]:
                corners = []
                for x, y, z in tri:
                    corners += [x * scale, -z * scale, y * scale]
                lines.append("T " + " ".join(repr(float(v)) for v in corners))
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
