!!ARBfp1.0
# The selection outline: nothing inside the mask; outside, the outline
# colour where any of eight neighbours at the radius lies inside.
PARAM r = program.local[0];
PARAM d0 = { 1, 0, 0, 1 };
PARAM d1 = { -1, 0, 0, -1 };
PARAM d2 = { 0.707, 0.707, 0.707, -0.707 };
PARAM d3 = { -0.707, -0.707, -0.707, 0.707 };
PARAM outline = { 1, 0.8, 0.4, 0.8 };
TEMP c, m, t, uv;
TEX c, fragment.texcoord[0], texture[0], 2D;
KIL -c.x;
MAD uv, d0, r.xyxy, fragment.texcoord[0].xyxy;
TEX m, uv, texture[0], 2D;
TEX t, uv.zwzw, texture[0], 2D;
MAX m.x, m.x, t.x;
MAD uv, d1, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
MAX m.x, m.x, t.x;
TEX t, uv.zwzw, texture[0], 2D;
MAX m.x, m.x, t.x;
MAD uv, d2, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
MAX m.x, m.x, t.x;
TEX t, uv.zwzw, texture[0], 2D;
MAX m.x, m.x, t.x;
MAD uv, d3, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
MAX m.x, m.x, t.x;
TEX t, uv.zwzw, texture[0], 2D;
MAX m.x, m.x, t.x;
SLT m.x, 0, m.x;
MUL result.color, outline, m.x;
END
