// The six shading programs against CPU models of what each computes, by
// renders of one pixel (or of a small picture for the image programs) on
// Mesa, within 1/255: "CGShading" in every variant over seeded inputs and
// in the edge cases (clip distance 0 kept and -0.001 discarded, the shadow
// factors, the light-map rule, the gate falloff), the shadow depth pass and
// the high-definition comparison, the glow, the mirror blur and the
// selection outline.

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXContextAGL.h"
#include "KXOGLProcs.h"
#include "KXShaderLoader.h"
#include "KXShaderOGL.h"
#include "KXStreamBufferRsc.h"
#include "KXTestErrors.h"
#include "KXTransform3.h"

namespace {

typedef std::array<float, 3> V3;
typedef std::array<float, 4> V4;

float Dot(V3 const& a, V3 const& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Normalized(V3 const& a) {
  float const l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}
float Clamp01(float x) { return std::min(1.f, std::max(0.f, x)); }
float Byte(uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.f; }
V4 Colour(uint32_t argb) { return {Byte(argb, 16), Byte(argb, 8), Byte(argb, 0), Byte(argb, 24)}; }

// The inputs of one "CGShading" pixel. The pixel's eye-space position is V
// (the model-view matrix is a translation by V of the origin, where the
// pixel's centre lies); the projection is the identity.
struct Shading {
  bool invert = false, texture = false, lightMap = false;
  int shadow = 0, radiosity = 0;
  V3 V{0.3f, -0.2f, -2.f};
  V3 normal{0, 0, 1};
  V3 L{0, 0, -1};
  V3 lightColor{1, 1, 1}, ambient{0, 0, 0};
  V4 diffusion{1, 1, 1, 1};
  V3 coefRadiosity{0, 0, 0}, coefRadiosity2{0, 0, 0}, coefReflection{0, 0, 0};
  float gamma = 1;
  V3 lightMapScale{1, 1, 1}, lightMapOffset{0, 0, 0};
  V3 gateColor{0, 0, 0};
  V4 gatePosition[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  V3 gateNormal[2] = {{0, 0, 1}, {0, 0, 1}};
  uint32_t textureColour = 0xFFFFFFFFu, lightMapColour = 0xFFFFFFFFu, radiosityColour = 0xFFFFFFFFu;
  uint32_t cubeFaces[6] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  float shadowDepth = 1, shadowZ = 0.5f;  // stored depth, the fragment's depth in the map
  uint32_t mask = 0xFFFFFFFFu;            // the high-definition mask's texel
  V4 clip[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};

  KXTDictionary<KXString, KXString> Defines() const {
    KXTDictionary<KXString, KXString> d;
    d.Set(KXString(u"_InvertNormal"), KXString(invert ? u"true" : u"false"));
    d.Set(KXString(u"_Texture"), KXString(texture ? u"true" : u"false"));
    d.Set(KXString(u"_LightMap"), KXString(lightMap ? u"true" : u"false"));
    d.Set(KXString(u"_Shadow"), KXString::Format(shadow));
    d.Set(KXString(u"_Radiosity"), KXString::Format(radiosity));
    return d;
  }
};

// The CPU model of "CGShading": false when the pixel is discarded.
bool Model(Shading const& in, V4& out) {
  V4 const V{in.V[0], in.V[1], in.V[2], 1};
  for (V4 const& plane : in.clip) {
    if (plane[0] * V[0] + plane[1] * V[1] + plane[2] * V[2] + plane[3] < 0) return false;
  }
  V3 const n = Normalized(in.normal);
  float const nl = Dot(n, in.L);
  float const d = std::max(in.invert ? nl : -nl, 0.f);
  float s = 1;
  if (in.shadow == 1) {
    bool const lit = in.shadowZ <= in.shadowDepth;
    s = lit ? 1 : (in.radiosity == 0 ? 0.33f : 0);
  } else if (in.shadow == 2) {
    float const m = Byte(in.mask, 16);
    s = in.radiosity == 0 ? 0.33f + 0.67f * m : m;
  }
  V4 const lm = Colour(in.lightMapColour);
  V3 M{};
  for (int c = 0; c < 3; ++c) M[c] = lm[c] * in.lightMapScale[c] + in.lightMapOffset[c];
  V3 D{}, I{};
  for (int c = 0; c < 3; ++c) D[c] = in.lightMap && in.shadow == 0 ? M[c] * in.lightColor[c] : s * d * in.lightColor[c];
  if (in.radiosity == 1) {
    V4 const r = Colour(in.radiosityColour);
    for (int c = 0; c < 3; ++c) I[c] = r[c] * in.coefRadiosity[c] + in.coefRadiosity2[c];
  } else if (in.radiosity >= 2 && !in.lightMap) {
    float g = 0;
    for (int i = 0; i < in.radiosity - 1; ++i) {
      V3 const v{V[0] - in.gatePosition[i][0], V[1] - in.gatePosition[i][1], V[2] - in.gatePosition[i][2]};
      float const r2 = Dot(v, v), x = r2 / in.gatePosition[i][3];
      float const f = x < 1 ? 1 - x / 2 : 1 / (2 * x);
      g = std::max(g, std::max(-Dot(n, v), 0.f) * std::max(Dot(v, in.gateNormal[i]), 0.f) * f / r2);
    }
    for (int c = 0; c < 3; ++c) I[c] = in.ambient[c] + g * in.gateColor[c];
  } else {
    for (int c = 0; c < 3; ++c) I[c] = in.ambient[c] * (in.lightMap ? M[c] : 1);
  }
  V4 const T = in.texture ? Colour(in.textureColour) : V4{1, 1, 1, 1};
  // The reflection: the cube face of W's major axis (faces +x, -x, +y, -y, +z, -z).
  V3 const vv{V[0], V[1], V[2]};
  float const nv = Dot(n, vv);
  V3 const W{vv[0] - 2 * nv * n[0], vv[1] - 2 * nv * n[1], vv[2] - 2 * nv * n[2]};
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(W[a]) > std::fabs(W[axis])) axis = a;
  V4 const E = Colour(in.cubeFaces[2 * axis + (W[axis] < 0 ? 1 : 0)]);
  for (int c = 0; c < 3; ++c) {
    float const F = Clamp01((D[c] + I[c]) * T[c] * in.diffusion[c] + E[c] * in.coefReflection[c]);
    out[c] = std::pow(F, in.gamma);
  }
  out[3] = T[3] * in.diffusion[3];
  return true;
}

// A 1 x 1 texture of one colour on a unit (2D), or a cube of six.
GLuint Texture2D(unsigned unit, uint32_t colour) {
  GLuint name = 0;
  glGenTextures(1, &name);
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &colour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return name;
}

// A program pair from the packed resources.
struct Program {
  KXShaderOGL shader;
  explicit Program(char16_t const* name, KXTDictionary<KXString, KXString> const& defines = {}) {
    KXStreamBufferRsc vertex, pixel;
    EXPECT_EQ(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(name), defines, vertex, pixel), 0)
        << KXTest::ErrorKeys();
    EXPECT_EQ(shader.Create(vertex, pixel), 0) << KXTest::ErrorKeys();
  }
  void Set(KXShader::_Type stage, char16_t const* name, float a, float b = 0, float c = 0, float d = 0) {
    (void)shader.SetUniform(stage, KXString(name), a, b, c, d);
  }
  void Set(KXShader::_Type stage, char16_t const* name, KXTransform3 const& m) {
    (void)shader.SetUniform(stage, KXString(name), m);
  }
};

struct ShadingPrograms : ::testing::Test {
  KXUIImageData frame;
  KXContextAGL context{0};
  void SetUp() override {
    ASSERT_EQ(frame.Create(8, 8), 0);
    ASSERT_EQ(context.Init(R<KXUIImageData>(&frame)), 0) << KXTest::ErrorKeys();
  }

  // Draws the quad over the w x h viewport (clip coordinates, depth z) with
  // texture coordinates (0, 0) to (1, 1) on sets 0 and 1, and reads it back
  // (rows from the bottom), after clearing to a colour no program writes.
  std::vector<uint32_t> Draw(int w, int h, float z = 0, V3 normal = {0, 0, 1}) {
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    float const corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto const& c : corners) {
      glNormal3f(normal[0], normal[1], normal[2]);
      KXOGL();
      glMultiTexCoord2f(GL_TEXTURE0, (c[0] + 1) / 2, (c[1] + 1) / 2);
      glMultiTexCoord2f(GL_TEXTURE1, (c[0] + 1) / 2, (c[1] + 1) / 2);
      glVertex3f(c[0], c[1], z);
    }
    glEnd();
    std::vector<uint32_t> pixels(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return pixels;
  }

  // Renders one pixel of "CGShading" for the inputs: false when discarded.
  bool Render(Shading const& in, V4& out) {
    Program p(u"CGShading", in.Defines());
    if (!p.shader.IsCreated()) return false;
    std::vector<GLuint> textures;
    textures.push_back(Texture2D(0, in.textureColour));
    textures.push_back(Texture2D(1, in.lightMapColour));
    textures.push_back(Texture2D(2, in.radiosityColour));
    if (in.shadow == 2) textures.push_back(Texture2D(3, in.mask));
    if (in.shadow == 1) {
      GLuint name = 0;
      glGenTextures(1, &name);
      KXOGL().glActiveTextureARB(GL_TEXTURE3_ARB);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &in.shadowDepth);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
      textures.push_back(name);
    }
    GLuint cube = 0;
    glGenTextures(1, &cube);
    KXOGL().glActiveTextureARB(GL_TEXTURE4_ARB);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int f = 0; f < 6; ++f) {
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f), 0, GL_RGBA, 1, 1, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, &in.cubeFaces[f]);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    textures.push_back(cube);

    EXPECT_EQ(p.shader.BindBegin(), 0);
    typedef KXShader S;
    KXTransform3 mv, shadow;
    mv.m[12] = in.V[0], mv.m[13] = in.V[1], mv.m[14] = in.V[2];
    p.Set(S::Vertex, u"uniModelViewMatrix", mv);
    p.Set(S::Vertex, u"uniModelViewProjMatrix", KXTransform3());
    p.Set(S::Vertex, u"uniReflectionMatrix", KXTransform3());
    // The shadow position (0.5, 0.5, z, 1) whatever the vertex.
    for (int i = 0; i < 16; ++i) shadow.m[i] = 0;
    shadow.m[12] = 0.5f, shadow.m[13] = 0.5f, shadow.m[14] = in.shadowZ, shadow.m[15] = 1;
    p.Set(S::Vertex, u"uniLocalToShadowMatrix", shadow);
    p.Set(S::Vertex, u"uniLocalToRadiosityMatrix", shadow);
    p.Set(S::Vertex, u"uniClipPlane_0", in.clip[0][0], in.clip[0][1], in.clip[0][2], in.clip[0][3]);
    p.Set(S::Vertex, u"uniClipPlane_1", in.clip[1][0], in.clip[1][1], in.clip[1][2], in.clip[1][3]);
    p.Set(S::Pixel, u"uniViewLightSource", in.L[0], in.L[1], in.L[2]);
    p.Set(S::Pixel, u"uniLightColor", in.lightColor[0], in.lightColor[1], in.lightColor[2], 1);
    p.Set(S::Pixel, u"uniAmbientColor", in.ambient[0], in.ambient[1], in.ambient[2], 1);
    p.Set(S::Pixel, u"uniCoefDiffusion", in.diffusion[0], in.diffusion[1], in.diffusion[2], in.diffusion[3]);
    p.Set(S::Pixel, u"uniCoefRadiosity", in.coefRadiosity[0], in.coefRadiosity[1], in.coefRadiosity[2], 1);
    p.Set(S::Pixel, u"uniCoefRadiosity2", in.coefRadiosity2[0], in.coefRadiosity2[1], in.coefRadiosity2[2], 1);
    p.Set(S::Pixel, u"uniCoefReflection", in.coefReflection[0], in.coefReflection[1], in.coefReflection[2], 0);
    p.Set(S::Pixel, u"uniGamma", in.gamma);
    p.Set(S::Pixel, u"uniLightMapScale", in.lightMapScale[0], in.lightMapScale[1], in.lightMapScale[2], 1);
    p.Set(S::Pixel, u"uniLightMapOffset", in.lightMapOffset[0], in.lightMapOffset[1], in.lightMapOffset[2], 0);
    p.Set(S::Pixel, u"uniGateColor", in.gateColor[0], in.gateColor[1], in.gateColor[2], 1);
    char16_t const* positions[2] = {u"uniGatePosition0", u"uniGatePosition1"};
    char16_t const* normals[2] = {u"uniGateNormal0", u"uniGateNormal1"};
    for (int i = 0; i < 2; ++i) {
      V4 const& g = in.gatePosition[i];
      p.Set(S::Pixel, positions[i], g[0], g[1], g[2], g[3]);
      p.Set(S::Pixel, normals[i], in.gateNormal[i][0], in.gateNormal[i][1], in.gateNormal[i][2]);
    }
    std::vector<uint32_t> const pixel = Draw(1, 1, 0, in.normal);
    EXPECT_EQ(p.shader.BindEnd(), 0);
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
    if (pixel[0] == 0xCC336699u) return false;  // the clear colour: discarded
    out = Colour(pixel[0]);
    return true;
  }

  void ExpectShading(Shading const& in, std::string const& what) {
    V4 model{}, rendered{};
    bool const kept = Model(in, model);
    ASSERT_EQ(Render(in, rendered), kept) << what;
    if (!kept) return;
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(rendered[c], std::round(model[c] * 255) / 255, 1.01 / 255) << what << " channel " << c;
    }
  }
};

std::string Describe(Shading const& s) {
  return "invert " + std::to_string(s.invert) + " texture " + std::to_string(s.texture) + " light map " +
         std::to_string(s.lightMap) + " shadow " + std::to_string(s.shadow) + " radiosity " +
         std::to_string(s.radiosity);
}

}  // namespace

TEST_F(ShadingPrograms, EveryShadingVariantFollowsTheModel) {
  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> unit(0, 1), signedUnit(-1, 1);
  auto colour = [&] { return V3{unit(random), unit(random), unit(random)}; };
  auto word = [&] { return 0xFF000000u | (uint32_t(random()) & 0xFFFFFFu); };
  auto direction = [&] { return Normalized(V3{signedUnit(random), signedUnit(random), signedUnit(random)}); };
  for (int variant = 0; variant < 96; ++variant) {
    for (int round = 0; round < 2; ++round) {
      Shading s;
      s.invert = variant & 1, s.texture = (variant >> 1) & 1, s.lightMap = (variant >> 2) & 1;
      s.shadow = (variant >> 3) % 3, s.radiosity = variant / 24;
      s.normal = direction();
      s.L = direction();
      s.lightColor = colour(), s.ambient = colour();
      s.diffusion = {unit(random), unit(random), unit(random), unit(random)};
      s.coefRadiosity = colour(), s.coefRadiosity2 = colour(), s.coefReflection = colour();
      s.gamma = 0.5f + unit(random);
      s.lightMapScale = colour(), s.lightMapOffset = {0.1f, 0.2f, 0.1f};
      s.gateColor = {3 * unit(random), 3 * unit(random), 3 * unit(random)};
      for (int i = 0; i < 2; ++i) {
        // A gate in front of the pixel, at a distance of 0.5 to 1.5, strength
        // away from the falloff's bend.
        V3 const toward = direction();
        float const r = 0.5f + unit(random);
        s.gatePosition[i] = {s.V[0] + r * toward[0], s.V[1] + r * toward[1], s.V[2] + r * toward[2],
                             r * r * (round ? 0.5f : 2.0f)};
        s.gateNormal[i] = Normalized(V3{-toward[0] + 0.3f * signedUnit(random), -toward[1], -toward[2]});
      }
      s.textureColour = word() & (round ? 0x80FFFFFFu : 0xFFFFFFFFu);
      s.lightMapColour = word(), s.radiosityColour = word();
      for (uint32_t& face : s.cubeFaces) face = word();
      s.shadowZ = round ? 0.7f : 0.3f, s.shadowDepth = 0.5f;  // shadowed, then lit
      s.mask = word();
      ExpectShading(s, "variant " + std::to_string(variant) + " " + Describe(s));
    }
  }
}

TEST_F(ShadingPrograms, ShadingEdgeCases) {
  // Lit straight on by a white sun, nothing else: the output is the factor.
  auto lit = [] {
    Shading s;
    s.normal = {0, 0, 1}, s.L = {0, 0, -1};
    return s;
  };
  struct Case {
    char const* what;
    void (*change)(Shading&);
    float red;  // expected, -1 for discarded
  } const cases[] = {
      {"clip distance 0 is kept", [](Shading& s) { s.V = {0, 0, -2}, s.clip[0] = {0, 0, 1, 2}; }, 1},
      {"clip distance -0.001 is discarded",
       [](Shading& s) { s.V = {0, 0, -2}, s.clip[1] = {0, 0, 1, 1.999f}; }, -1},
      {"shadowed, no radiosity: 33 %", [](Shading& s) { s.shadow = 1, s.shadowZ = 0.7f, s.shadowDepth = 0.5f; }, 0.33f},
      {"shadowed, gates: none", [](Shading& s) { s.shadow = 1, s.shadowZ = 0.7f, s.shadowDepth = 0.5f, s.radiosity = 2; }, 0},
      {"depth equal to the stored one is lit", [](Shading& s) { s.shadow = 1, s.shadowZ = 0.5f, s.shadowDepth = 0.5f; }, 1},
      {"mask 0.6: 0.33 + 0.67 x 0.6", [](Shading& s) { s.shadow = 2, s.mask = 0xFF999999u; }, 0.33f + 0.67f * 0.6f},
      {"mask 0.6 with radiosity: 0.6", [](Shading& s) { s.shadow = 2, s.mask = 0xFF999999u, s.radiosity = 1; }, 0.6f},
      {"light map without shadow ignores the sun",
       [](Shading& s) { s.lightMap = true, s.L = {0, 0, 1}, s.lightMapColour = 0xFF808080u; }, 128.f / 255},
      {"inverted normal lit from behind", [](Shading& s) { s.invert = true, s.L = {0, 0, 1}; }, 1},
      {"sun from behind without inversion", [](Shading& s) { s.L = {0, 0, 1}; }, 0},
  };
  for (Case const& c : cases) {
    Shading s = lit();
    c.change(s);
    V4 model{};
    bool const kept = Model(s, model);
    EXPECT_EQ(kept, c.red >= 0) << c.what;
    if (kept) {
      EXPECT_NEAR(model[0], c.red, 1e-5) << c.what << " (model)";
    }
    ExpectShading(s, c.what);
  }

  // Gate falloff: 1 at the gate, 0.5 at r^2 = w, 0.25 at r^2 = 2 w; the gate
  // straight above the pixel facing down, the surface facing up.
  struct Gate {
    float w, falloff;
  } const gates[] = {{1e6f, 1}, {1, 0.5f}, {0.5f, 0.25f}};
  for (Gate const& g : gates) {
    Shading s = lit();
    s.lightColor = {0, 0, 0}, s.radiosity = 2, s.gateColor = {1, 1, 1};
    s.gatePosition[0] = {s.V[0], s.V[1], s.V[2] + 1, g.w};  // r = 1
    s.gateNormal[0] = {0, 0, -1};
    s.gamma = 1;
    V4 model{};
    ASSERT_TRUE(Model(s, model));
    EXPECT_NEAR(model[0], g.falloff, 1e-5) << "w " << g.w;
    ExpectShading(s, "gate w " + std::to_string(g.w));
    s.gateNormal[0] = {0, 0, 1};  // the pixel lies behind the gate's plane
    ASSERT_TRUE(Model(s, model));
    EXPECT_EQ(model[0], 0) << "behind the gate";
    ExpectShading(s, "behind the gate");
  }
}

namespace {

constexpr int kSide = 8;
constexpr uint32_t kCleared = 0xCC336699u;

// An 8 x 8 texture on unit 0 (row 0 at the bottom), nearest texels, edges
// clamped; and its texel under nearest sampling at (u, v).
struct Picture {
  std::vector<uint32_t> texels;
  GLuint name = 0;
  explicit Picture(std::vector<uint32_t> const& t) : texels(t) {
    glGenTextures(1, &name);
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  ~Picture() { glDeleteTextures(1, &name); }
  V4 At(float u, float v) const {
    int const x = std::clamp(int(std::floor(u * kSide)), 0, kSide - 1);
    int const y = std::clamp(int(std::floor(v * kSide)), 0, kSide - 1);
    return Colour(texels[size_t(x + y * kSide)]);
  }
};

std::vector<uint32_t> Pattern(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> t(kSide * kSide);
  for (uint32_t& c : t) c = uint32_t(random());
  return t;
}

void ExpectPixel(uint32_t rendered, V4 const& model, std::string const& what) {
  V4 const r = Colour(rendered);
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(r[c], std::round(Clamp01(model[c]) * 255) / 255, 1.01 / 255) << what << " channel " << c;
  }
}

}  // namespace

TEST_F(ShadingPrograms, GlowAndMirrorBlurFollowTheirKernels) {
  Picture picture(Pattern(7));
  float const h = 1.f / kSide;
  {
    Program blur(u"CGBlur");
    ASSERT_EQ(blur.shader.BindBegin(), 0);
    blur.Set(KXShader::Pixel, u"uniRadius", h, h);
    std::vector<uint32_t> const out = Draw(kSide, kSide);
    ASSERT_EQ(blur.shader.BindEnd(), 0);
    float const k = 0.70710701f;
    float const dirs[8][2] = {{1, 0}, {k, k}, {0, 1}, {-k, k}, {-1, 0}, {-k, -k}, {0, -1}, {k, -k}};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        float const u = (x + 0.5f) * h, v = (y + 0.5f) * h;
        V4 sum = picture.At(u, v);
        for (auto const& d : dirs) {
          V4 const t = picture.At(u + h * d[0], v + h * d[1]);
          for (int c = 0; c < 4; ++c) sum[c] += 0.5f * t[c];
        }
        for (float& c : sum) c *= 0.2f;
        sum[3] *= 0.85f;
        ExpectPixel(out[size_t(x + y * kSide)], sum, "glow " + std::to_string(x) + "," + std::to_string(y));
      }
  }
  {
    // With the ratio 1/18 the mirror blur is the plain average of its
    // eighteen samples (the centre counting twice).
    Program mirror(u"CGReflectionBlur");
    ASSERT_EQ(mirror.shader.BindBegin(), 0);
    mirror.Set(KXShader::Pixel, u"uniRadius", h);
    mirror.Set(KXShader::Pixel, u"uniRatio", 1.f / 18);
    std::vector<uint32_t> const out = Draw(kSide, kSide);
    ASSERT_EQ(mirror.shader.BindEnd(), 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        float const u = (x + 0.5f) * h, v = (y + 0.5f) * h;
        V4 sum = picture.At(u, v);
        for (float& c : sum) c *= 2;
        for (int i = 1; i <= 8; ++i) {
          V4 const a = picture.At(u, v + i * h), b = picture.At(u, v - i * h);
          for (int c = 0; c < 4; ++c) sum[c] += a[c] + b[c];
        }
        for (float& c : sum) c /= 18;
        ExpectPixel(out[size_t(x + y * kSide)], sum, "mirror " + std::to_string(x) + "," + std::to_string(y));
      }
  }
}

TEST_F(ShadingPrograms, SelectionOutlineLiesJustOutsideTheMask) {
  // A 2 x 2 selected block at (3, 3) to (4, 4).
  std::vector<uint32_t> mask(kSide * kSide, 0xFF000000u);
  for (int y = 3; y <= 4; ++y)
    for (int x = 3; x <= 4; ++x) mask[size_t(x + y * kSide)] = 0xFFFFFFFFu;
  Picture picture(mask);
  float const h = 1.f / kSide;
  Program selection(u"CGSelection");
  ASSERT_EQ(selection.shader.BindBegin(), 0);
  selection.Set(KXShader::Pixel, u"uniRadius", h, h);
  std::vector<uint32_t> const out = Draw(kSide, kSide);
  ASSERT_EQ(selection.shader.BindEnd(), 0);
  int outline = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint32_t const pixel = out[size_t(x + y * kSide)];
      bool const inside = x >= 3 && x <= 4 && y >= 3 && y <= 4;
      bool const near = !inside && x >= 2 && x <= 5 && y >= 2 && y <= 5;
      std::string const where = std::to_string(x) + "," + std::to_string(y);
      if (inside) {
        EXPECT_EQ(pixel, kCleared) << "selected pixels are left as they are " << where;
      } else if (near) {
        ExpectPixel(pixel, V4{1, 0.8f, 0.4f, 0.8f}, "outline " + where);
        ++outline;
      } else {
        EXPECT_EQ(pixel, 0u) << "far from the mask " << where;
      }
    }
  EXPECT_EQ(outline, 12);
}

TEST_F(ShadingPrograms, ShadowDepthAndHighDefinitionComparison) {
  {
    // The depth pass writes clamp(z / w) in red; the clip plane x >= 0 cuts
    // the left half.
    Program generate(u"CGShadowGenerate");
    ASSERT_EQ(generate.shader.BindBegin(), 0);
    generate.Set(KXShader::Vertex, u"uniModelViewMatrix", KXTransform3());
    generate.Set(KXShader::Vertex, u"uniModelViewProjMatrix", KXTransform3());
    generate.Set(KXShader::Vertex, u"uniClipPlane_0", 1, 0, 0, 0);
    std::vector<uint32_t> const out = Draw(kSide, kSide, 0.4f);
    ASSERT_EQ(generate.shader.BindEnd(), 0);
    for (int x = 0; x < kSide; ++x) {
      if (x < kSide / 2) {
        EXPECT_EQ(out[size_t(x)], kCleared) << "behind the clip plane, column " << x;
      } else {
        ExpectPixel(out[size_t(x)], V4{0.4f, 0, 0, 1}, "depth, column " + std::to_string(x));
      }
    }
  }
  // The high-definition pass against a 1 x 1 depth map holding 0.5.
  GLuint depth = 0;
  glGenTextures(1, &depth);
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, depth);
  float const stored = 0.5f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
  struct Case {
    float z, w;
    uint32_t colour;
  } const cases[] = {{0.3f, 1, 0xFFFFFFFFu}, {0.7f, 1, 0xFF000000u}, {0.7f, -1, 0xFFFFFFFFu}};
  for (Case const& c : cases) {
    // q.x = 0.75 x + 0.5: outside 0..1 for the two outer columns each side.
    KXTransform3 shadow;
    for (float& m : shadow.m) m = 0;
    shadow.m[0] = 0.75f * c.w, shadow.m[12] = 0.5f * c.w, shadow.m[13] = 0.5f * c.w, shadow.m[14] = c.z * c.w;
    shadow.m[15] = c.w;
    Program hd(u"CGShadowHD");
    ASSERT_EQ(hd.shader.BindBegin(), 0);
    hd.Set(KXShader::Vertex, u"uniModelViewMatrix", KXTransform3());
    hd.Set(KXShader::Vertex, u"uniModelViewProjMatrix", KXTransform3());
    hd.Set(KXShader::Vertex, u"uniLocalToShadowMatrix", shadow);
    hd.Set(KXShader::Vertex, u"uniClipPlane_0", 0, 0, 0, 0);
    std::vector<uint32_t> const out = Draw(kSide, kSide);
    ASSERT_EQ(hd.shader.BindEnd(), 0);
    for (int x = 0; x < kSide; ++x) {
      float const px = (x + 0.5f) * 2 / kSide - 1, q = 0.75f * px + 0.5f;
      bool const outside = c.w > 0 && (q < 0 || q > 1);
      EXPECT_EQ(out[size_t(x)], outside ? kCleared : c.colour) << "z " << c.z << " w " << c.w << " column " << x;
    }
  }
  glDeleteTextures(1, &depth);
}
