"""Writes an ASCII STL file with numpy-stl and prints its triangles.

Usage: stl_oracle.py OUT.stl

The first two facets lie in the plane z = 0, share an edge and carry the
normal (-0, -0, 1), which numpy-stl writes as "-0.000000 -0.000000
1.000000"; the others are a tilted quad and a lone triangle with
coordinates of several magnitudes. One line per triangle on standard
output: its nine coordinates as the file holds them ("%f").
"""
import sys
import warnings

warnings.simplefilter("ignore")
import numpy  # noqa: E402
from stl import mesh, Mode  # noqa: E402

triangles = [
    [[0, 0, 0], [10, 0, 0], [0, 10, 0]],
    [[10, 0, 0], [10, 10, 0], [0, 10, 0]],
    [[0, 0, 5], [12.5, 0, 7.25], [12.5, 3.5, 7.25]],
    [[0, 0, 5], [12.5, 3.5, 7.25], [0, 3.5, 5]],
    [[-100.125, 20, 0.001], [40, -80.5, 1], [15, 15, -33.333333]],
]
data = numpy.zeros(len(triangles), dtype=mesh.Mesh.dtype)
data["vectors"] = numpy.array(triangles, dtype=numpy.float32)
shape = mesh.Mesh(data, remove_empty_areas=False)
shape.update_normals()
shape.normals[0] = shape.normals[1] = [-0.0, -0.0, 1.0]
shape.save(sys.argv[1], mode=Mode.ASCII, update_normals=False)
for row in shape.vectors:
    print(" ".join("%f" % v for v in row.reshape(9)))
