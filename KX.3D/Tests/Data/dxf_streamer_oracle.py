#!/usr/bin/env python3
"""Writes two DXF files with ezdxf and prints what their entities draw.

dxf_streamer_oracle.py DRAWING MODEL

DRAWING (units centimetres, $INSUNITS 5) holds an arc from 350 to 10
degrees, a line, and an insert of a block holding a line, rotated and
scaled; MODEL holds 3D faces of two colours (one a quadrilateral) and a line.
Prints, in millimetres, "arc X1 Y1 X2 Y2 POINTS" for the arc (its start
and end points and the points of one per whole 8 degrees plus one) and
"line X1 Y1 X2 Y2" for each line, those of the insert placed by ezdxf.
"""
import math
import sys

import ezdxf

MM = 10.0  # centimetres

doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 5
msp = doc.modelspace()
arc = msp.add_arc((10, 20), 5, 350, 10, dxfattribs={"layer": "A", "color": 1})
msp.add_line((0, 0), (30, 40), dxfattribs={"layer": "A", "color": 3})
block = doc.blocks.new("B")
block.add_line((0, 0), (10, 0))
insert = msp.add_blockref("B", (50, 50), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2, "layer": "A"})
doc.saveas(sys.argv[1])

sweep = (arc.dxf.end_angle - arc.dxf.start_angle) % 360
s, e = arc.start_point, arc.end_point
print("arc %r %r %r %r %d" % (s.x * MM, s.y * MM, e.x * MM, e.y * MM, max(1, math.floor(sweep / 8)) + 1))
print("line %r %r %r %r" % (0.0, 0.0, 30 * MM, 40 * MM))
for entity in insert.virtual_entities():
    a, b = entity.dxf.start, entity.dxf.end
    print("line %r %r %r %r" % (a.x * MM, a.y * MM, b.x * MM, b.y * MM))

model = ezdxf.new("R2010")
model.header["$INSUNITS"] = 4
space = model.modelspace()
space.add_3dface([(0, 0, 0), (100, 0, 0), (100, 100, 0)], dxfattribs={"color": 1})
space.add_3dface([(0, 0, 0), (0, 100, 0), (0, 100, 100), (0, 0, 100)], dxfattribs={"color": 5})
space.add_line((0, 0), (10, 10))
model.saveas(sys.argv[2])
