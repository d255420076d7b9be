// The interface-independent GPU resources: statistics kept even across
// create, release and deletion; the texture byte estimate; the shader tables
// read from a stream; the geometry key's equality and hash.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "KX3DGeometry.h"
#include "KX3DMaterial.h"
#include "KX3DTexture.h"
#include "KXGPUStat.h"
#include "KXGeometryKey.h"
#include "KXRenderBuffer.h"
#include "KXRenderTarget.h"
#include "KXShader.h"
#include "KXStreamBufferMemory.h"
#include "KXTexture.h"
#include "KXVertexBuffer.h"

namespace {

// Minimal back ends: they create through the base operations and answer
// their draw and bind calls with a fixed result.
class FakeTexture : public KXTexture {
 public:
  KXType const& GetType() const override { return KXTexture::GetClassType(); }
  void Make(unsigned w, unsigned h, bool mipmaps) { _Create(w, h, 4, mipmaps, _CalculateSize(w, h, 4, mipmaps)); }
  int _BindBegin(unsigned) const override { return 0; }
  int _BindEnd(unsigned) const override { return 0; }
};

class FakeVertexBuffer : public KXVertexBuffer {
 public:
  KXType const& GetType() const override { return KXVertexBuffer::GetClassType(); }
  void Make(unsigned vertices, unsigned stride, unsigned triangles, unsigned indexSize) {
    _Create(vertices, stride, triangles, indexSize);
  }
  int _Draw() const override { return IsCreated() ? 0 : 1; }
};

class FakeRenderBuffer : public KXRenderBuffer {
 public:
  KXType const& GetType() const override { return KXRenderBuffer::GetClassType(); }
  void Make(unsigned w, unsigned h, unsigned samples) { _Create(w, h, 4, samples, uint64_t(w) * h * 4 * samples); }
};

class FakeRenderTarget : public KXRenderTarget {
 public:
  KXType const& GetType() const override { return KXRenderTarget::GetClassType(); }
  int answer = 0;
  int _DrawBegin() override { return 0; }
  int _DrawEnd() override { return 0; }
  int _Create(unsigned, unsigned, KXTexture*, KXTexture*) override { return answer; }
  int _Create(unsigned, unsigned, KXRenderBuffer*, KXTexture*) override { return answer; }
  int _Create(unsigned, unsigned, KXTexture*, KXRenderBuffer*) override { return answer; }
  int _Create(unsigned, unsigned, KXRenderBuffer*, KXRenderBuffer*) override { return answer; }
};

class FakeShader : public KXShader {
 public:
  KXType const& GetType() const override { return KXShader::GetClassType(); }
  void Make() { _Create(); }
  int _BindBegin() const override { return 0; }
  int _BindEnd() const override { return 0; }
};

struct StatSnapshot {
  int64_t textures, geometries, targets, shaders;
  uint64_t textureBytes, geometryBytes;
  static StatSnapshot Take() {
    KXGPUStat& s = KXGPUStat::Instance();
    return {s.TextureCount(),      s.GeometryCount(),     s.RenderTargetCount(),
            s.ShaderCount(),       s.TextureTotalSize(),  s.GeometryTotalSize()};
  }
  bool operator==(StatSnapshot const&) const = default;
};

}  // namespace

TEST(KXGPUResource, StatisticsBalanceAcrossCreateReleaseAndDelete) {
  StatSnapshot const before = StatSnapshot::Take();
  {
    auto texture = std::make_unique<FakeTexture>();
    EXPECT_EQ(texture->GetWidth(), ~0u);
    EXPECT_EQ(texture->GetByteSize(), ~uint64_t(0));
    texture->Make(4, 4, true);
    EXPECT_EQ(KXGPUStat::Instance().TextureTotalSize(), before.textureBytes + 80);
    // Released, then deleted: the bytes leave the statistics once.
    texture->_Destroy();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetHeight(), ~0u);
    EXPECT_EQ(StatSnapshot::Take(), before);
    texture->Make(2, 2, false);  // created again after a release
    EXPECT_TRUE(texture->IsCreated());
  }
  EXPECT_EQ(StatSnapshot::Take(), before) << "deleting a created texture releases it";

  {
    FakeVertexBuffer buffer;
    buffer.Make(100, 32, 50, 2);
    EXPECT_EQ(KXGPUStat::Instance().GeometryTotalSize(), before.geometryBytes + 50 * 2 * 3 + 100 * 32);
    FakeRenderBuffer color;
    color.Make(8, 8, 4);
    EXPECT_EQ(KXGPUStat::Instance().TextureCount(), before.textures + 1) << "render buffers count as textures";
    FakeShader shader;
    shader.Make();
    FakeRenderTarget target;
    FakeRenderBuffer depth;
    target.answer = 1;
    EXPECT_EQ(target.Create(8, 8, &color, &depth), 1);
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), before.targets) << "a failed create counts nothing";
    target.answer = 0;
    ASSERT_EQ(target.Create(8, 8, &color, &depth), 0);
    EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), before.targets + 1);
    EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), before.shaders + 1);
    target._Destroy();
    EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), before.targets);
  }
  EXPECT_EQ(StatSnapshot::Take(), before);
}

TEST(KXGPUResource, BindsAndDrawsAreCounted) {
  KXGPUStat& stat = KXGPUStat::Instance();
  FakeVertexBuffer buffer;
  uint64_t drawn = stat.GeometryDrawn();
  EXPECT_EQ(buffer.Draw(), 1) << "the back end's answer for a buffer not created";
  EXPECT_EQ(stat.GeometryDrawn(), drawn) << "no draw counted for a buffer not created";
  buffer.Make(3, 24, 1, 2);
  EXPECT_EQ(buffer.Draw(), 0);
  EXPECT_EQ(stat.GeometryDrawn(), drawn + 1);

  FakeTexture texture;
  uint64_t binds = stat.TextureBinded();
  EXPECT_EQ(texture.BindBegin(0), 0);
  EXPECT_EQ(texture.BindEnd(0), 0);
  EXPECT_EQ(stat.TextureBinded(), binds + 1);

  FakeRenderTarget target;
  uint64_t targetBinds = stat.RenderTargetBinded();
  EXPECT_EQ(target.DrawBegin(), 0);
  EXPECT_EQ(target.DrawEnd(), 0);
  EXPECT_EQ(stat.RenderTargetBinded(), targetBinds + 1);
}

TEST(KXGPUResource, TextureByteEstimate) {
  struct Case {
    unsigned w, h, bpp;
    bool mipmaps;
    uint64_t bytes;
  } const cases[] = {
      {1, 1, 4, true, 4},
      {4, 4, 4, true, 80},    // 64 + 16: the 1 by 1 level is not counted
      {4, 4, 4, false, 64},
      {4, 1, 4, true, 16},    // a side of 1 at once: the base level alone
      {8, 4, 1, true, 32 + 8},  // 8x4, 4x2; stops at 2x1
      {256, 256, 4, true, 4 * (65536ull + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4)},
      // 64-bit totals: 65,536 x 65,536 x 4 does not fit 32 bits.
      {65536, 65536, 4, false, 17179869184ull},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(KXTexture::_CalculateSize(c.w, c.h, c.bpp, c.mipmaps), c.bytes)
        << c.w << "x" << c.h << "x" << c.bpp << (c.mipmaps ? " mip-mapped" : "");
  }
}

TEST(KXGPUResource, ShaderTablesFromStream) {
  KXStreamBufferMemory data;
  // Vertex stage: two uniforms, the second name given twice (the later wins);
  // one sampler.
  ASSERT_EQ(data.WriteInt(3), 0);
  ASSERT_EQ(data.WriteInt(4) || data.WriteString(KXString(u"uniModelViewMatrix")) || data.WriteInt(0), 0);
  ASSERT_EQ(data.WriteInt(3) || data.WriteString(KXString(u"uniClipPlane_0")) || data.WriteInt(4), 0);
  ASSERT_EQ(data.WriteInt(3) || data.WriteString(KXString(u"uniClipPlane_0")) || data.WriteInt(5), 0);
  ASSERT_EQ(data.WriteInt(1), 0);
  ASSERT_EQ(data.WriteInt(1) || data.WriteString(KXString(u"uniTexReflection")) || data.WriteInt(3), 0);
  ASSERT_EQ(data.WriteInt(0x55), 0);  // the next record, left unread
  ASSERT_EQ(data.SetPos64(0), 0);

  FakeShader shader;
  unsigned int unit = 77;
  EXPECT_EQ(shader.IsUniform(KXShader::Vertex, KXString(u"uniClipPlane_0")), 0) << "empty tables";
  EXPECT_EQ(shader.GetSamplerUnit(KXShader::Vertex, KXString(u"uniTexReflection"), unit), 1);
  EXPECT_EQ(unit, 77u);

  ASSERT_EQ(shader._LoadHeader(KXShader::Vertex, data), 0);
  uint64_t pos = 0;
  ASSERT_EQ(data.GetPos64(pos), 0);
  int next = 0;
  ASSERT_EQ(data.ReadInt(next), 0);
  EXPECT_EQ(next, 0x55) << "the stream is left just behind the last record (at " << pos << ")";

  EXPECT_EQ(shader.IsUniform(KXShader::Vertex, KXString(u"uniModelViewMatrix")), 1);
  EXPECT_EQ(shader.IsUniform(KXShader::Pixel, KXString(u"uniModelViewMatrix")), 0) << "tables are per stage";
  KXShaderUniform const* clip = shader.GetUniform(KXShader::Vertex, KXString(u"uniClipPlane_0"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->index, 5);
  EXPECT_EQ(clip->kind, 3);
  EXPECT_EQ(shader.GetSamplerUnit(KXShader::Vertex, KXString(u"uniTexReflection"), unit), 0);
  EXPECT_EQ(unit, 3u);
  EXPECT_EQ(shader.GetSamplerUnit(KXShader::Vertex, KXString(u"uniTexShadow"), unit), 1);
  EXPECT_EQ(unit, 3u);

  EXPECT_EQ(shader._CleanAll(), 0);
  EXPECT_EQ(shader.IsUniform(KXShader::Vertex, KXString(u"uniModelViewMatrix")), 0);
}

TEST(KXGPUResource, ShaderTablesStopAtATruncatedRecord) {
  KXStreamBufferMemory data;
  ASSERT_EQ(data.WriteInt(2), 0);
  ASSERT_EQ(data.WriteInt(0) || data.WriteString(KXString(u"uniGamma")) || data.WriteInt(1), 0);
  ASSERT_EQ(data.WriteInt(0), 0);  // the second record ends after its kind
  ASSERT_EQ(data.SetPos64(0), 0);
  FakeShader shader;
  EXPECT_EQ(shader._LoadHeader(KXShader::Pixel, data), 1);
  EXPECT_EQ(shader.IsUniform(KXShader::Pixel, KXString(u"uniGamma")), 1) << "what was read stays";
}

TEST(KXGPUResource, GeometryKeyEqualityAndHash) {
  KX3DGeometry geometry, other;
  R<KX3DGeometry> g(&geometry);

  KXGeometryKey plain1(g, nullptr), plain2(g, nullptr);
  EXPECT_EQ(plain1.GetCount(), 0);
  EXPECT_EQ(plain1, plain2);
  EXPECT_EQ(plain1.GetHash(), plain2.GetHash());
  EXPECT_NE(plain1, KXGeometryKey(R<KX3DGeometry>(&other), nullptr));

  KX3DMaterial untextured;
  EXPECT_EQ(KXGeometryKey(g, &untextured), plain1) << "a material without maps adds no entry";

  KX3DMaterial lightOnly;
  lightOnly.lightMap = new KX3DTexture(KXString());
  KXGeometryKey lightKey(g, &lightOnly);
  ASSERT_EQ(lightKey.GetCount(), 1);
  EXPECT_EQ(lightKey.GetEntry(0).coordinateSet, 1);

  KX3DMaterial both;
  both.normalMap = new KX3DTexture(KXString());  // a bump texture alone places the colour operator
  both.lightMap = new KX3DTexture(KXString());
  both.lightMapOperator.angle = 0.5f;
  KXGeometryKey bothKey(g, &both);
  ASSERT_EQ(bothKey.GetCount(), 2);
  EXPECT_EQ(bothKey.GetEntry(0).coordinateSet, 0);
  EXPECT_EQ(bothKey.GetEntry(1).coordinateSet, 1);
  EXPECT_EQ(bothKey.GetEntry(1).op.angle, 0.5f);

  KXGeometryKey copy = bothKey;
  EXPECT_EQ(copy, bothKey);
  EXPECT_EQ(copy.GetHash(), bothKey.GetHash());
  both.lightMapOperator.angle = 0.25f;
  KXGeometryKey turned(g, &both);
  EXPECT_NE(turned, bothKey) << "only the light map's angle differs";
  EXPECT_NE(turned.GetHash(), bothKey.GetHash());

  // -0 and 0 compare equal in the operators, so they hash alike too.
  both.lightMapOperator.angle = 0.0f;
  KXGeometryKey zero(g, &both);
  both.lightMapOperator.angle = -0.0f;
  KXGeometryKey negativeZero(g, &both);
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(zero.GetHash(), negativeZero.GetHash());

  KXGeometryKey null1(nullptr, nullptr), null2(nullptr, &both);
  EXPECT_NE(null1, plain1);
  EXPECT_EQ(null1.GetHash(), KXGeometryKey(nullptr, nullptr).GetHash());
  EXPECT_NE(null1, null2) << "the counts differ";
}

// The hash over the bytes of the entries, computed independently: start from
// the block address, then h = h x 31 + each byte of the 28, as signed.
TEST(KXGPUResource, GeometryKeyHashFollowsTheByteRule) {
  KX3DGeometry geometry;
  R<KX3DGeometry> g(&geometry);
  KX3DMaterial material;
  material.texture = new KX3DTexture(KXString());
  material.textureOperator.scaleX = -2.5f;  // bytes with the high bit set
  material.textureOperator.offsetY = 1e-3f;
  material.textureOperator.mode = KX3DTextureOperator::Plane;
  KXGeometryKey key(g, &material);

  uint32_t expected = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g._ref) / 8) * 23u;
  float const fields[5] = {-2.5f, 1000.0f, 0.0f, 1e-3f, 0.0f};
  unsigned char bytes[28];
  std::memcpy(bytes, fields, 20);  // the test runs on a little-endian machine
  int32_t const tail[2] = {KX3DTextureOperator::Plane, 0};
  std::memcpy(bytes + 20, tail, 8);
  for (unsigned char b : bytes) expected = expected * 31u + static_cast<uint32_t>(static_cast<int8_t>(b));
  EXPECT_EQ(key.GetHash(), expected);
}
