!!ARBfp1.0
#if Shadow == 1
OPTION ARB_fragment_program_shadow;
#endif
# The lit surface's pixel stage: sun light with its shadow, indirect light
# (radiosity map, openings, ambient, light map), texture and reflection,
# then the gamma.
PARAM L = program.local[0];
PARAM lightColor = program.local[1];
PARAM ambient = program.local[2];
PARAM diffusion = program.local[3];
PARAM coefRadiosity = program.local[4];
PARAM coefRadiosity2 = program.local[5];
PARAM coefReflection = program.local[6];
PARAM gamma = program.local[7];
PARAM lightMapScale = program.local[8];
PARAM lightMapOffset = program.local[9];
PARAM gateColor = program.local[10];
PARAM gatePosition0 = program.local[11];
PARAM gateNormal0 = program.local[12];
PARAM gatePosition1 = program.local[13];
PARAM gateNormal1 = program.local[14];
TEMP n, d, s, M, D, I, T, E, F, q, v, g, k;
# 1. Cut by the clip planes: a distance below 0 discards.
KIL fragment.texcoord[3].xyxy;
# 2. Sun incidence.
DP3 n.w, fragment.texcoord[1], fragment.texcoord[1];
RSQ n.w, n.w;
MUL n.xyz, fragment.texcoord[1], n.w;
DP3 d.x, n, L;
#if not InvertNormal
MOV d.x, -d.x;
#endif
MAX d.x, d.x, 0;
# 3. Shadow factor s.
#if Shadow == 0
MOV s.x, 1;
#endif
#if Shadow == 1
TXP s, fragment.texcoord[7], texture[3], SHADOW2D;
#if Radiosity == 0
MAD s.x, s.x, 0.67, 0.33;
#endif
#endif
#if Shadow == 2
RCP q.w, fragment.texcoord[7].w;
MUL q.xy, fragment.texcoord[7], q.w;
MAD q.xy, q, 0.5, 0.5;
TEX s, q, texture[3], 2D;
#if Radiosity == 0
MAD s.x, s.x, 0.67, 0.33;
#endif
#endif
# 4. Light map.
#if LightMap
TEX M, fragment.texcoord[5], texture[1], 2D;
MAD M, M, lightMapScale, lightMapOffset;
#endif
# 5. Direct light.
#if LightMap and Shadow == 0
MUL D.xyz, M, lightColor;
#else
MUL D.x, s.x, d.x;
MUL D.xyz, lightColor, D.x;
#endif
# 6. Indirect light.
#if Radiosity == 1
TEX I, fragment.texcoord[6], texture[2], 2D;
MAD I.xyz, I, coefRadiosity, coefRadiosity2;
#endif
#if Radiosity >= 2 and not LightMap
# 7. Gate terms: g0, and g1 for two gates.
SUB v.xyz, fragment.texcoord[0], gatePosition0;
DP3 v.w, v, v;
RCP k.x, gatePosition0.w;
MUL k.x, v.w, k.x;
SLT k.y, k.x, 1;
MAD k.z, k.x, -0.5, 1;
ADD k.w, k.x, k.x;
RCP k.w, k.w;
LRP k.x, k.y, k.z, k.w;
DP3 g.x, n, v;
MAX g.x, -g.x, 0;
DP3 g.y, v, gateNormal0;
MAX g.y, g.y, 0;
MUL g.x, g.x, g.y;
MUL g.x, g.x, k.x;
RCP v.w, v.w;
MUL g.x, g.x, v.w;
MAX g.x, g.x, 0;
#if Radiosity == 3
SUB v.xyz, fragment.texcoord[0], gatePosition1;
DP3 v.w, v, v;
RCP k.x, gatePosition1.w;
MUL k.x, v.w, k.x;
SLT k.y, k.x, 1;
MAD k.z, k.x, -0.5, 1;
ADD k.w, k.x, k.x;
RCP k.w, k.w;
LRP k.x, k.y, k.z, k.w;
DP3 g.z, n, v;
MAX g.z, -g.z, 0;
DP3 g.y, v, gateNormal1;
MAX g.y, g.y, 0;
MUL g.z, g.z, g.y;
MUL g.z, g.z, k.x;
RCP v.w, v.w;
MUL g.z, g.z, v.w;
MAX g.x, g.x, g.z;
#endif
MAD I.xyz, gateColor, g.x, ambient;
#endif
#if Radiosity == 0 or (Radiosity >= 2 and LightMap)
#if LightMap
MUL I.xyz, ambient, M;
#else
MOV I.xyz, ambient;
#endif
#endif
# 8. Texture and reflection.
#if Texture
TEX T, fragment.texcoord[4], texture[0], 2D;
#else
MOV T, 1;
#endif
TEX E, fragment.texcoord[2], texture[4], CUBE;
# 9. F = clamp((D + I) T diffusion + E reflection).
ADD F.xyz, D, I;
MUL F.xyz, F, T;
MUL F.xyz, F, diffusion;
MUL E.xyz, E, coefReflection;
ADD_SAT F.xyz, F, E;
# 10. Gamma; alpha from the texture and the material.
POW result.color.x, F.x, gamma.x;
POW result.color.y, F.y, gamma.x;
POW result.color.z, F.z, gamma.x;
MUL result.color.w, T.w, diffusion.w;
END
