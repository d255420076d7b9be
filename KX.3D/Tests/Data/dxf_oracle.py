"""Writes a DXF drawing with ezdxf and prints what a reader must keep of it.

Usage: dxf_oracle.py OUT.dxf

The drawing is in inches ($INSUNITS 1). On layer "A": a closed light-weight
polyline, a line, an arc, a circle and a scaled, rotated reference to block
"B", which holds one line; then 3D faces in colours 1 and 3. The printed
lines give ezdxf's own entity values converted to millimetres (lengths
times 25.4, angles in radians), in the order and form the reader's text
dump lists them: "layer A", "polyline CLOSED COLOR N x y z ...",
"line COLOR x0 y0 z0 x1 y1 z1", "arc COLOR cx cy cz r start end",
"insert BLOCK px py pz sx sy sz angle", "block B LAYER bx by bz", the
block's lines, "mesh COLOR TRIANGLES". Numbers are Python's repr.
"""
import sys

import ezdxf
from ezdxf import units

MM = 25.4
DEG = 0.017453292519943295


def n(v):
    return repr(float(v))


def p(v):
    return " ".join(n(c * MM) for c in (v[0], v[1], v[2] if len(v) > 2 else 0.0))


doc = ezdxf.new("R2013")
doc.units = units.IN
doc.layers.add("A")
block = doc.blocks.new(name="B", base_point=(1.5, -2.25))
block_line = block.add_line((0, 0, 0), (10.125, 3.75, 0))
msp = doc.modelspace()
a = {"layer": "A"}
poly = msp.add_lwpolyline([(0, 0), (120.5, 0), (120.5, 80.25), (0, 80.25)], close=True, dxfattribs=dict(a, color=5))
line = msp.add_line((1.25, 2.5, 0.5), (300.75, -20.125, 0), dxfattribs=dict(a, color=2))
arc = msp.add_arc((50.5, 60.25), 12.75, 350, 10, dxfattribs=dict(a, color=3))
circle = msp.add_circle((-5.5, 7.125), 3.0625, dxfattribs=dict(a, color=4))
insert = msp.add_blockref("B", (200.25, 100.5), dxfattribs=dict(a, xscale=2.0, yscale=0.5, rotation=33.5))
faces = [
    ([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)], 1),
    ([(0, 0, 0), (10, 0, 5), (10, 10, 5), (10, 10, 5)], 1),
    ([(0, 0, 0), (0, 10, 0), (0, 10, 10), (0, 0, 10)], 3),
]
for corners, color in faces:
    msp.add_3dface(corners, dxfattribs={"color": color})
doc.saveas(sys.argv[1])

out = ["layer A"]
pts = poly.get_points("xy")
out.append("polyline 1 %d %d %s" % (poly.dxf.color, len(pts), " ".join(p(q) for q in pts)))
out.append("line %d %s %s" % (line.dxf.color, p(line.dxf.start), p(line.dxf.end)))
out.append("arc %d %s %s %s %s" % (arc.dxf.color, p(arc.dxf.center), n(arc.dxf.radius * MM),
                                   n(arc.dxf.start_angle * DEG), n(arc.dxf.end_angle * DEG)))
out.append("arc %d %s %s 0.0 6.2831854820251465" % (circle.dxf.color, p(circle.dxf.center), n(circle.dxf.radius * MM)))
d = insert.dxf
out.append("insert B %s %s %s %s %s" % (p(d.insert), n(d.xscale), n(d.yscale), n(d.zscale), n(d.rotation * DEG)))
base = block.block.dxf.base_point
out.append("block B %s %s %s 0.0" % (block.block.dxf.layer, n(base[0] * MM), n(base[1] * MM)))
# Group 62 is written only when set; a line without it reads colour 0.
out.append("line %d %s %s" % (block_line.dxf.get("color", 0), p(block_line.dxf.start), p(block_line.dxf.end)))
out.append("mesh 1 4")
out.append("mesh 3 2")
print("\n".join(out))
