!!ARBfp1.0
OPTION ARB_fragment_program_shadow;
# Fragments outside this tile (in front of the sun, q.xy outside 0..1) and
# behind the clip plane are discarded; the rest is 1 where lit (or behind
# the sun), 0 where the depth comparison says shadowed.
TEMP q, o, w, s;
KIL fragment.texcoord[1].x;
RCP q.w, fragment.texcoord[0].w;
MUL q.xyz, fragment.texcoord[0], q.w;
SLT o.x, q.x, 0;
SLT o.y, 1, q.x;
SLT o.z, q.y, 0;
SLT o.w, 1, q.y;
DP4 o.x, o, 1;
SLT w.x, 0, fragment.texcoord[0].w;
MUL o.x, o.x, w.x;
KIL -o.x;
MOV q.w, 1;
TEX s, q, texture[0], SHADOW2D;
SUB w.y, 1, w.x;
MAX s.x, s.x, w.y;
MOV s.w, 1;
MOV result.color, s.xxxw;
END
