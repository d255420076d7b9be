!!ARBfp1.0
# Discarded behind the clip plane; the colour carries the depth.
TEMP z;
KIL fragment.texcoord[1].x;
RCP z.w, fragment.texcoord[0].w;
MUL_SAT z.x, fragment.texcoord[0].z, z.w;
MOV z.yz, 0;
MOV z.w, 1;
MOV result.color, z;
END
