// Software rasterizers: the colour functions, the fill rule of the shared
// scan conversion, the depth convention and z modes, blend modes, the
// mip-level choice, cube lookups, the clip rectangle, the depth-only span,
// the lighting term and bilinear texels of the shadow span, and the
// nearest-texel wrap and per-row colour of the rendering span.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "KX3DCubeMap.h"
#include "KX3DRasterizerDepth.h"
#include "KX3DRasterizerRendering.h"
#include "KX3DRasterizerShadow.h"
#include "KXUIImageMipmap.h"

namespace {

using Vertex = KX3DRasterizer::Vertex;

Vertex V(float x, float y, float z = 0.5f, uint32_t colour = 0xFF808080u) {
  Vertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.colour = colour;
  return v;
}

float DepthAt(KXUIImageData const& depth, int x, int y) { return std::bit_cast<float>(depth.At(x, y).value); }

// Buffers of w x h with a rasterizer of type T over them; near 1, far 10,
// so that z = 1 has the eye depth 1 and texture coordinates stay as given.
template <class T>
struct Fixture {
  KXUIImageData colour, depth;
  T r;
  Fixture(int w, int h, bool withColour = true, bool withDepth = true)
      : r(withColour ? R<KXUIImageData>(&colour) : R<KXUIImageData>(), withDepth ? R<KXUIImageData>(&depth)
                                                                               : R<KXUIImageData>()) {
    EXPECT_EQ(r.Create(w, h), 0);
    if (withColour) (void)colour.Fill(KXUIColor(0));
    r.near = 1;
    r.far = 10;
    r.nearTimesFar = 10;
    r.farMinusNear = 9;
  }
};

TEST(KX3DRasterizerTest, ColourFunctions) {
  using Rz = KX3DRasterizer;
  struct Case {
    char const* what;
    uint32_t got, want;
  };
  Case const cases[] = {
      {"Interpol weight 0 is a", Rz::Interpol(0x12345678u, 0xFEDCBA98u, 0), 0x12345678u},
      {"Interpol weight 256 is b", Rz::Interpol(0x12345678u, 0xFEDCBA98u, 256), 0xFEDCBA98u},
      {"Interpol halfway", Rz::Interpol(0x00000000u, 0xFF804020u, 128), 0x7F402010u},
      {"Interpol on heights", Rz::Interpol(0x00000000u, 0xFFFFFFFFu, 2.0f, 6.0f, 3.0f), 0x3F3F3F3Fu},
      {"Interpol off the segment keeps the end", Rz::Interpol(0x11111111u, 0x22222222u, 0.0f, 1.0f, 5.0f),
       0x22222222u},
      {"ColorAddMultiply saturates every byte", Rz::ColorAddMultiply(0xF0F0F010u, 0xFFFFFFFFu, 0x80808080u),
       0xFFFFFF8Fu},
      {"ColorAddMultiply scales", Rz::ColorAddMultiply(0u, 0x80808080u, 0xFF000040u), 0x7F000020u},
      {"Blend alpha 0 leaves the destination", Rz::Blend(0x80123456u, 0x00FFFFFFu), 0x80123456u},
      {"Blend alpha 255 over transparent", Rz::Blend(0x00000000u, 0xFF204060u), 0xFF1F3F5Fu},
      {"Blend half over half", Rz::Blend(0x80000000u, 0x80FF0000u), 0xC07F0000u},
      {"Modulate", Rz::Modulate(0xFF808080u, 0x80FF4000u), 0x7F7F2000u},
  };
  for (Case const& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(KX3DRasterizerTest, ContrastRampMapsColourBytesOnly) {
  Fixture<KX3DRasterizerRendering> f(4, 1);
  f.r.SetContrastColorRamp(2);
  EXPECT_EQ(f.r.colourRamp[0], 0);
  EXPECT_EQ(f.r.colourRamp[255], 255);
  EXPECT_EQ(f.r.colourRamp[128], int(powf(128.f / 255.f, 2.f) * 255.f));
  EXPECT_EQ(f.r.Ramp(0x80FF8000u), 0x80FF0000u | uint32_t(f.r.colourRamp[128]) << 8);
}

// A mesh of triangles over the whole buffer, drawn with alpha 1 in blend
// mode 1 and no depth: the alpha byte counts the writes of each pixel. Edges
// run through pixel centres, along rows and columns and diagonally, and
// through fractions.
TEST(KX3DRasterizerTest, SharedEdgesWriteEveryPixelExactlyOnce) {
  int const size = 16;
  Fixture<KX3DRasterizerRendering> f(size, size);
  f.r.zMode = 2;
  f.r.blendMode = 1;
  float const xs[] = {-3, 2, 4, 7, 9.5f, 12.25f, 20};
  float const jitter[][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, -0.5f}, {-0.5f, 0.25f}, {0.5f, 0.5f}, {0, 0.5f}};
  int const n = sizeof(xs) / sizeof(xs[0]);
  auto point = [&](int i, int j) {
    bool const border = i == 0 || j == 0 || i == n - 1 || j == n - 1;
    float const* d = jitter[(i * 3 + j * 5) % 7];
    return V(xs[i] + (border ? 0 : d[0]), xs[j] + (border ? 0 : d[1]), 0.5f, 0x01000000u);
  };
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = 0; j + 1 < n; ++j) {
      Vertex const a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
      // Both diagonals and both windings.
      if ((i + j) % 2 == 0) {
        f.r.Triangle(a, b, c);
        f.r.Triangle(d, c, a);
      } else {
        f.r.Triangle(a, b, d);
        f.r.Triangle(b, d, c);
      }
    }
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) EXPECT_EQ(f.colour.At(x, y).value >> 24, 1u) << "pixel " << x << "," << y;
}

TEST(KX3DRasterizerTest, PixelCentresOnEdgesBelongToTheStartSide) {
  // A square from (1, 1) to (3, 3) covers the centres of columns 1 and 2 and
  // rows 1 and 2: the start column and row are in, the end ones out.
  Fixture<KX3DRasterizerRendering> f(5, 5);
  f.r.zMode = 2;
  f.r.Triangle(V(1, 1), V(3, 1), V(3, 3));
  f.r.Triangle(V(1, 1), V(3, 3), V(1, 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(f.colour.At(x, y).value != 0, x >= 1 && x < 3 && y >= 1 && y < 3) << x << "," << y;
}

TEST(KX3DRasterizerTest, ZeroHeightAndZeroWidthDrawNothing) {
  Fixture<KX3DRasterizerRendering> f(4, 4);
  f.r.Triangle(V(0, 1), V(4, 1), V(2, 1));
  f.r.Triangle(V(1.5f, 0), V(1.5f, 4), V(1.5f, 2));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f.colour.GetPixels()[i].value, 0u);
}

TEST(KX3DRasterizerTest, DepthConventionAndZModes) {
  struct Case {
    int zMode;
    float first, second;
    uint32_t wantColour;
    float wantDepth;
  };
  // The first triangle is red, the second green, both covering pixel (0, 0).
  Case const cases[] = {
      {0, 0.5f, 0.6f, 0xFF00FF00u, 0.6f},  // nearer passes and writes
      {0, 0.5f, 0.5f, 0xFFFF0000u, 0.5f},  // equal depth fails
      {0, 0.5f, 0.4f, 0xFFFF0000u, 0.5f},  // farther fails
      {1, 0.5f, 0.6f, 0xFF00FF00u, 0.0f},  // tests without writing
      {1, 0.5f, 0.0f, 0xFFFF0000u, 0.0f},  // z 0 does not pass the cleared buffer
      {2, 0.5f, 0.1f, 0xFF00FF00u, 0.0f},  // no test, no write
  };
  for (Case const& c : cases) {
    Fixture<KX3DRasterizerRendering> f(2, 2);
    f.r.zMode = c.zMode;
    f.r.Triangle(V(-1, -1, c.first, 0xFFFF0000u), V(5, -1, c.first, 0xFFFF0000u), V(-1, 5, c.first, 0xFFFF0000u));
    f.r.Triangle(V(-1, -1, c.second, 0xFF00FF00u), V(5, -1, c.second, 0xFF00FF00u),
                 V(-1, 5, c.second, 0xFF00FF00u));
    EXPECT_EQ(f.colour.At(0, 0).value, c.wantColour) << "z mode " << c.zMode << " second " << c.second;
    EXPECT_FLOAT_EQ(DepthAt(f.depth, 0, 0), c.wantDepth) << "z mode " << c.zMode << " second " << c.second;
  }
}

TEST(KX3DRasterizerTest, CreateClearsDepthEveryTimeAndResizesBuffers) {
  Fixture<KX3DRasterizerDepth> f(3, 2);
  f.r.Triangle(V(-1, -1, 0.7f), V(9, -1, 0.7f), V(-1, 9, 0.7f));
  ASSERT_FLOAT_EQ(DepthAt(f.depth, 1, 1), 0.7f);
  (void)f.colour.Fill(KXUIColor(0x12345678u));
  ASSERT_EQ(f.r.Create(3, 2), 0);
  EXPECT_FLOAT_EQ(DepthAt(f.depth, 1, 1), 0.0f);
  EXPECT_EQ(f.colour.At(1, 1).value, 0x12345678u) << "the colour buffer is not cleared";
  ASSERT_EQ(f.r.Create(5, 4), 0);
  EXPECT_EQ(f.colour.GetWidth(), 5);
  EXPECT_EQ(f.depth.GetHeight(), 4);
  EXPECT_EQ(f.r.clipXMax, 5.0f);
  EXPECT_EQ(f.r.clipYMax, 4.0f);
}

TEST(KX3DRasterizerTest, BlendModes) {
  uint32_t const dst = 0xFF0000FFu;
  struct Row {
    int mode;
    uint32_t colour, want;
    bool depthWritten;
  };
  Row const rows[] = {
      {0, 0xFFFF0000u, 0xFFFF0000u, true},
      {0, 0x80FF0000u, KX3DRasterizer::Interpol(dst, 0x80FF0000u, 0x80), true},
      {1, 0x80FF0000u, KX3DRasterizer::Blend(dst, 0x80FF0000u), true},
      {2, 0x80FF0000u, 0x80FF0000u, true},  // alpha 128 passes the alpha test unchanged
      {2, 0x7FFF0000u, dst, false},         // below 128: discarded, depth untouched
  };
  for (Row const& row : rows) {
    Fixture<KX3DRasterizerRendering> f(2, 2);
    (void)f.colour.Fill(KXUIColor(dst));
    f.r.blendMode = row.mode;
    f.r.Triangle(V(-1, -1, 0.5f, row.colour), V(5, -1, 0.5f, row.colour), V(-1, 5, 0.5f, row.colour));
    EXPECT_EQ(f.colour.At(0, 0).value, row.want) << "mode " << row.mode << " colour " << std::hex << row.colour;
    EXPECT_EQ(DepthAt(f.depth, 0, 0) == 0.5f, row.depthWritten) << "mode " << row.mode;
  }
}

TEST(KX3DRasterizerTest, ClipRectangleBoundsRowsAndSpans) {
  Fixture<KX3DRasterizerRendering> f(8, 8);
  f.r.clipXMin = 2;
  f.r.clipYMin = 1;
  f.r.clipXMax = 5.5f;
  f.r.clipYMax = 4;
  f.r.Triangle(V(-10, -10), V(30, -10), V(-10, 30));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(f.colour.At(x, y).value != 0, x >= 2 && x <= 5 && y >= 1 && y < 4) << x << "," << y;
}

TEST(KX3DRasterizerTest, ClipBeyondTheBuffersStaysInside) {
  // A clip rectangle set larger than the buffers never writes outside them.
  Fixture<KX3DRasterizerRendering> f(4, 3);
  f.r.clipXMin = -5;
  f.r.clipYMin = -5;
  f.r.clipXMax = 100;
  f.r.clipYMax = 100;
  f.r.Triangle(V(-50, -50), V(150, -50), V(-50, 150));
  for (int i = 0; i < 12; ++i) EXPECT_NE(f.colour.GetPixels()[i].value, 0u);
}

TEST(KX3DRasterizerTest, MipLevelChoice) {
  struct Case {
    int levels;
    float d;  // change of the texture coordinate per pixel (1 = whole texture)
    int want;
  };
  // Four levels of 8, 4, 2 and 1 texels: a pixel covers d x size texels.
  Case const cases[] = {
      {4, 1.0f / 8, 0},       // 1 texel per pixel at level 0
      {4, 0.84f / 8, 0},      // the lower bound stays
      {4, 0.5f / 8, 0},       // finer than level 0: still level 0
      {4, 1.68f / 8, 1},      // 1.68 at level 0 is 0.84 at level 1
      {4, 1.0f / 4, 1},       // 2 texels at level 0, 1 at level 1
      {4, 1.0f / 2, 2},       //
      {4, 1.0f, 3},           // the one-texel level
      {4, 5.0f, 3},           // coarser than every level: the last
      {1, 0.001f, 0},         // one level whatever d
      {1, 100.0f, 0},         //
  };
  for (Case const& c : cases) EXPECT_EQ(KX3DRasterizer::ChooseMipLevel(c.levels, c.d), c.want) << c.d;
}

TEST(KX3DRasterizerTest, SpanSamplesTheChosenMipLevel) {
  KXUIImageMipmap mipmap;
  uint32_t const colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  for (int i = 0; i < 4; ++i) {
    KXUIImageData* level = new KXUIImageData;
    ASSERT_EQ(level->Create(8 >> i, 8 >> i), 0);
    (void)level->Fill(KXUIColor(colours[i]));
    mipmap.levels.Add(R<KXUIImageData>(level));
  }
  struct Case {
    float perPixel;
    uint32_t want;
  };
  Case const cases[] = {{1.0f / 8, colours[0]}, {1.0f / 4, colours[1]}, {1.0f, colours[3]}};
  for (Case const& c : cases) {
    Fixture<KX3DRasterizerRendering> f(8, 1);
    f.r.mipmapTexture1 = &mipmap;
    f.r.blendMode = 2;
    Vertex a = V(0, 0, 1, 0xFFFFFFFFu), b = V(8, 0, 1, 0xFFFFFFFFu), d = V(0, 1, 1, 0xFFFFFFFFu);
    b.s1 = 8 * c.perPixel;
    f.r.Triangle(a, b, d);
    EXPECT_EQ(f.colour.At(3, 0).value, KX3DRasterizer::Modulate(c.want, 0xFFFFFFFFu)) << c.perPixel;
  }
}

TEST(KX3DRasterizerTest, CubeFacesAndTexels) {
  struct Face {
    KXVector3 r;
    int face;
  };
  Face const faces[] = {
      {{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, -1, 0}, 3}, {{0, 0, 1}, 4}, {{0, 0, -1}, 5},
      {{1, 1, 0}, 2},  // |x| does not beat |y| strictly
      {{1, 0, 1}, 4}, {{0, 1, -1}, 5},
  };
  for (Face const& c : faces) {
    int face = -1;
    float s = 0, t = 0;
    KX3DRasterizer::GetOnFace(c.r, face, s, t);
    EXPECT_EQ(face, c.face) << c.r.x << " " << c.r.y << " " << c.r.z;
  }

  // Faces of 4 x 4 with a distinct texel per position: column and row are
  // the integer parts of (1 + s) x 1.5 and (1 + t) x 1.5.
  KX3DCubeMap cube;
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(cube.faces[f].Create(4, 4), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) cube.faces[f].At(x, y) = KXUIColor(uint32_t(f << 8 | y << 4 | x));
  }
  Fixture<KX3DRasterizerRendering> f(1, 1);
  f.r.cubeMap = &cube;
  // Worked through by hand: face 4 takes s = rx / m, t = -ry / m.
  EXPECT_EQ(f.r.CubeTexel(0, 0, 1), 0x411u);
  EXPECT_EQ(f.r.CubeTexel(-1, 1, 1), 0x400u);   // s = -1, t = -1
  EXPECT_EQ(f.r.CubeTexel(1, -1, 1), 0x433u);   // s = 1, t = 1: 2 x 1.5 = 3
  EXPECT_EQ(f.r.CubeTexel(1, 0, 0), 0x011u);    // face 0 centre
  EXPECT_EQ(f.r.CubeTexel(-2, 0, 2), 0x410u);   // |x| ties |z|: face 4, s = -1
}

// The rendered pixel of a reflective triangle adds the scaled cube texel.
TEST(KX3DRasterizerTest, ReflectionAddsTheScaledCubeTexel) {
  KX3DCubeMap cube;
  for (KXUIImageData& face : cube.faces) {
    ASSERT_EQ(face.Create(2, 2), 0);
    (void)face.Fill(KXUIColor(0xFF404040u));
  }
  Fixture<KX3DRasterizerRendering> f(2, 2);
  f.r.cubeMap = &cube;
  f.r.reflectionColour = 0xFF808080u;
  Vertex a = V(-1, -1, 0.5f, 0xFF102030u), b = V(5, -1, 0.5f, 0xFF102030u), c = V(-1, 5, 0.5f, 0xFF102030u);
  for (Vertex* v : {&a, &b, &c}) v->rz = 1;
  f.r.Triangle(a, b, c);
  EXPECT_EQ(f.colour.At(1, 1).value, KX3DRasterizer::ColorAddMultiply(0xFF102030u, 0xFF808080u, 0xFF404040u));
}

TEST(KX3DRasterizerTest, DepthRasterizerWritesDepthOnly) {
  struct Case {
    int zMode;
    float want;
  };
  Case const cases[] = {{0, 0.75f}, {1, 0.25f}, {2, 0.25f}};
  for (Case const& c : cases) {
    // No colour buffer at all.
    Fixture<KX3DRasterizerDepth> f(3, 3, false, true);
    for (int i = 0; i < 9; ++i) f.depth.GetPixels()[i].value = std::bit_cast<uint32_t>(0.25f);
    f.r.zMode = c.zMode;
    f.r.Triangle(V(-1, -1, 0.75f), V(9, -1, 0.75f), V(-1, 9, 0.75f));
    EXPECT_FLOAT_EQ(DepthAt(f.depth, 1, 1), c.want) << "z mode " << c.zMode;
    // A farther triangle never replaces a nearer depth.
    f.r.Triangle(V(-1, -1, 0.1f), V(9, -1, 0.1f), V(-1, 9, 0.1f));
    EXPECT_FLOAT_EQ(DepthAt(f.depth, 1, 1), c.want) << "z mode " << c.zMode;
  }
}

TEST(KX3DRasterizerTest, ShadowSpanInterpolatesColourAndStoresTheLight) {
  Fixture<KX3DRasterizerShadow> f(8, 1);
  Vertex a = V(0, 0, 0.5f, 0xFF000000u), b = V(8, 0, 0.5f, 0xFFFF0000u), c = V(0, 1, 0.5f, 0xFF000000u);
  a.light = 0;
  b.light = 200;
  c.light = 0;
  f.r.Triangle(a, b, c);
  // A gradient along the span: each pixel's colour weight is x / 8 x 256.
  for (int x = 0; x < 8; ++x) {
    uint32_t const p = f.colour.At(x, 0).value;
    EXPECT_EQ((p >> 16) & 0xFF, (0xFFu * uint32_t(x * 32)) >> 8) << x;
    EXPECT_EQ(p >> 24, uint32_t(x * 25)) << "light of pixel " << x;
  }
}

TEST(KX3DRasterizerTest, ShadowAlphaOverCoveredAndBackgroundPixels) {
  Fixture<KX3DRasterizerShadow> f(4, 1);
  auto draw = [&](float x0, float x1, float z, float light) {
    Vertex a = V(x0, 0, z, 0xFF102030u), b = V(x1, 0, z, 0xFF102030u), c = V(x0, 1, z, 0xFF102030u);
    a.light = b.light = c.light = light;
    f.r.Triangle(a, b, c);
  };
  draw(0, 2, 0.5f, 100);  // covers pixels 0 and 1
  f.r.zMode = 1;
  draw(0, 4, 0.3f, 40);  // behind pixel 0 and 1: they keep colour and alpha
  EXPECT_EQ(f.colour.At(0, 0).value, 0x64102030u);
  draw(0, 4, 0.7f, 40);  // in front: the covered pixels keep their lighting term
  EXPECT_EQ(f.colour.At(0, 0).value >> 24, 100u);
  EXPECT_EQ(f.colour.At(2, 0).value >> 24, 40u) << "over background the pixel writes its own";
  EXPECT_FLOAT_EQ(DepthAt(f.depth, 2, 0), 0.0f) << "z mode 1 writes no depth";
}

TEST(KX3DRasterizerTest, ShadowTexelsAreBilinear) {
  KXUIImageData texture;
  ASSERT_EQ(texture.Create(2, 1), 0);
  texture.At(0, 0) = KXUIColor(0xFF000000u);
  texture.At(1, 0) = KXUIColor(0xFFFFFFFFu);
  Fixture<KX3DRasterizerShadow> f(4, 1);
  f.r.texture1 = &texture;
  f.r.blendMode = 2;
  Vertex a = V(0, 0, 1, 0xFFFFFFFFu), b = V(4, 0, 1, 0xFFFFFFFFu), c = V(0, 1, 1, 0xFFFFFFFFu);
  b.s1 = 1;  // the whole texture over the span: pixel x samples s = x / 4
  f.r.Triangle(a, b, c);
  for (int x = 0; x < 4; ++x) {
    uint32_t const texel = texture.GetPixelInterpol(float(x) / 4, 0).value;
    EXPECT_EQ(f.colour.At(x, 0).value & 0xFFFFFF, KX3DRasterizer::Modulate(texel, 0xFFFFFFFFu) & 0xFFFFFF) << x;
  }
  EXPECT_NE(f.colour.At(1, 0).value & 0xFF, f.colour.At(2, 0).value & 0xFF) << "filtered, not nearest";
  EXPECT_NE(f.colour.At(1, 0).value & 0xFF, 0u);
}

TEST(KX3DRasterizerTest, RenderingTexelsWrapAtTheNearest) {
  // A texture of four columns; the span's texel coordinate at pixel x is
  // x - 2.5, then x - 3 (so that pixel 7 reads exactly 4 texels).
  KXUIImageData texture;
  ASSERT_EQ(texture.Create(4, 1), 0);
  for (int x = 0; x < 4; ++x) texture.At(x, 0) = KXUIColor(0xFF000000u | uint32_t(x + 1) * 0x40u);
  struct Case {
    float offset;
    int want[8];
  };
  // int() goes toward zero: -0.5 reads column 0, -1.5 column -1 (the last).
  Case const cases[] = {{-2.5f, {2, 3, 0, 0, 1, 2, 3, 0}}, {-3.0f, {1, 2, 3, 0, 1, 2, 3, 0}}};
  for (Case const& c : cases) {
    Fixture<KX3DRasterizerRendering> f(8, 1);
    f.r.texture1 = &texture;
    f.r.blendMode = 2;
    Vertex a = V(0, 0, 1, 0xFFFFFFFFu), b = V(8, 0, 1, 0xFFFFFFFFu), d = V(0, 1, 1, 0xFFFFFFFFu);
    a.s1 = d.s1 = c.offset / 4;
    b.s1 = (8 + c.offset) / 4;
    f.r.Triangle(a, b, d);
    for (int x = 0; x < 8; ++x) {
      uint32_t const want = KX3DRasterizer::Modulate(texture.At(c.want[x], 0).value, 0xFFFFFFFFu);
      EXPECT_EQ(f.colour.At(x, 0).value, want) << "offset " << c.offset << " pixel " << x;
    }
  }
  struct Wrap {
    float v;
    int want;
  };
  Wrap const wraps[] = {{-0.5f, 0}, {-1.5f, 3}, {4.0f, 0}, {3.99f, 3}, {-4.0f, 0}, {1e12f, 0}};
  for (Wrap const& w : wraps) EXPECT_EQ(KX3DRasterizer::WrapTexel(w.v, 4), w.want) << w.v;
}

TEST(KX3DRasterizerTest, RenderingColourIsConstantAlongEachRow) {
  // Colours differ at the three vertices: they change from row to row, and
  // along a row keep the value of the row's first covered pixel.
  Fixture<KX3DRasterizerRendering> f(16, 16);
  f.r.Triangle(V(0, 0, 0.5f, 0xFFFF0000u), V(16, 0, 0.5f, 0xFF00FF00u), V(0, 16, 0.5f, 0xFF0000FFu));
  for (int y = 0; y < 15; ++y) {
    uint32_t const first = f.colour.At(0, y).value;
    for (int x = 1; x < 15 - y; ++x) EXPECT_EQ(f.colour.At(x, y).value, first) << x << "," << y;
  }
  EXPECT_NE(f.colour.At(0, 0).value, f.colour.At(0, 8).value);

  // With the left clip moved, the row's colour is that of its first pixel.
  Fixture<KX3DRasterizerRendering> g(16, 16);
  g.r.clipXMin = 6;
  g.r.Triangle(V(0, 0, 0.5f, 0xFFFF0000u), V(16, 0, 0.5f, 0xFF00FF00u), V(0, 16, 0.5f, 0xFF0000FFu));
  EXPECT_NE(g.colour.At(6, 2).value, f.colour.At(6, 2).value);
}

TEST(KX3DRasterizerTest, AlphaTestLeavesHolesWithTheEarlierDepth) {
  KXUIImageData texture;
  ASSERT_EQ(texture.Create(2, 1), 0);
  texture.At(0, 0) = KXUIColor(0xFFFFFFFFu);
  texture.At(1, 0) = KXUIColor(0x10FFFFFFu);  // a hole
  Fixture<KX3DRasterizerRendering> f(4, 1);
  auto draw = [&](float z, uint32_t colour) {
    Vertex a = V(0, 0, z, colour), b = V(4, 0, z, colour), c = V(0, 1, z, colour);
    b.s1 = 1 * (1 / f.r.EyeDepth(z));  // the texture once over the span
    f.r.Triangle(a, b, c);
  };
  draw(0.2f, 0xFF0000FFu);  // far, blue, untextured
  f.r.texture1 = &texture;
  f.r.blendMode = 2;
  draw(0.9f, 0xFFFF0000u);  // near, red, textured
  EXPECT_EQ(f.colour.At(0, 0).value, 0xFEFE0000u) << "the opaque texel";
  EXPECT_EQ(f.colour.At(3, 0).value, 0xFF0000FFu) << "the hole shows the earlier pixel";
  EXPECT_FLOAT_EQ(DepthAt(f.depth, 3, 0), 0.2f) << "and keeps its depth";
}

}  // namespace
