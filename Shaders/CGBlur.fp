!!ARBfp1.0
# The overlay glow: the centre sample and half of eight neighbours at the
# radius, times 0.2; alpha further times 0.85.
PARAM r = program.local[0];
PARAM d0 = { 1, 0, 0.70710701, 0.70710701 };
PARAM d1 = { 0, 1, -0.70710701, 0.70710701 };
PARAM d2 = { -1, 0, -0.70710701, -0.70710701 };
PARAM d3 = { 0, -1, 0.70710701, -0.70710701 };
TEMP c, a, t, uv;
TEX c, fragment.texcoord[0], texture[0], 2D;
MAD uv, d0.xyxy, r.xyxy, fragment.texcoord[0].xyxy;
TEX a, uv, texture[0], 2D;
MAD uv, d0.zwzw, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d1.xyxy, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d1.zwzw, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d2.xyxy, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d2.zwzw, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d3.xyxy, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD uv, d3.zwzw, r.xyxy, fragment.texcoord[0].xyxy;
TEX t, uv, texture[0], 2D;
ADD a, a, t;
MAD a, a, 0.5, c;
MUL a, a, 0.2;
MUL a.w, a.w, 0.85;
MOV result.color, a;
END
