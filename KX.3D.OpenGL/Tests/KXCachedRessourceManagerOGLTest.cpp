// The resource cache on an off-screen context: one creation per key, the
// 1,024-pixel cap and the filters by stage, image textures made again when
// their image changes, failed creations kept, cube maps by environment name
// with their filters, shader variants keyed by the order of their defines,
// vertex buffers dropped by frame stamp and by geometry change, overlay
// textures resized, repainted and dropped, and CleanAll.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KX3DOverlayBase.h"
#include "KX3DTexture.h"
#include "KXCachedRessourceManagerOGL.h"
#include "KXContextAGL.h"
#include "KXGPUStat.h"
#include "KXOGLProcs.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImage.h"
#include "KXUIPainter.h"

namespace {

typedef KXCachedRessourceManagerOGL<KXVertexBufferGPUOGL> Cache;
typedef KXTDictionary<KXString, KXString> Defines;

// A cache on a small off-screen context; CleanAll before the context goes.
struct KXCachedRessourceManagerOGLTest : ::testing::Test {
  KXUIImageData frame;
  KXContextAGL context{0};
  Cache cache;
  void SetUp() override {
    ASSERT_EQ(frame.Create(8, 8), 0);
    ASSERT_EQ(context.Init(R<KXUIImageData>(&frame)), 0) << KXTest::ErrorKeys();
    cache._frame = 1;
  }
  void TearDown() override { (void)cache.CleanAll(); }
  // The first texel of the base level.
  uint32_t Texel(KXTexture2DOGL const& texture) {
    std::vector<uint32_t> texels(size_t(texture.GetWidth()) * texture.GetHeight());
    EXPECT_EQ(texture.BindBegin(0), 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    EXPECT_EQ(texture.BindEnd(0), 0);
    return texels[0];
  }
  GLint Parameter(KXTexture2DOGL const& texture, GLenum name) {
    EXPECT_EQ(texture.BindBegin(0), 0);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    EXPECT_EQ(texture.BindEnd(0), 0);
    return value;
  }
};

// An image of w x h pixels of one colour.
R<KXUIImage> MakeImage(int w, int h, uint32_t colour) {
  KXUIImageData data;
  EXPECT_EQ(data.Create(w, h), 0);
  data.Fill(KXUIColor(colour));
  R<KXUIImage> image = new KXUIImage;
  EXPECT_EQ(image->SetImageData(data), 0);
  return image;
}

// Writes a PNG file of w x h pixels of one colour and returns its address.
KXString PngFile(KXTest::TempDir const& dir, char const* name, int w, int h, uint32_t colour) {
  KXUIImageData pixels;
  EXPECT_EQ(pixels.Create(w, h), 0);
  pixels.Fill(KXUIColor(colour));
  KXStreamBufferMemory bytes;
  EXPECT_EQ(pixels.Save(bytes, KXUIImageData::PNG), 0);
  std::string const path = dir.File(name);
  KXTest::WriteFile(path, std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64()));
  return KXTest::FromUtf8(path);
}

// A geometry record of one quad (four vertices, one fan).
void SetQuad(KX3DGeometry& geometry) {
  KX3DGeometryVisu quad;
  for (int i = 0; i < 4; ++i) {
    KX3DGeometryVisu::Vertex v;
    v.position = KXPoint3(KXFloat(i & 1), KXFloat(i >> 1), 0);
    v.normal.z = 1;
    quad.vertices.Add(v);
    quad.uv1.Add(KXPoint2(0, 0));
    quad.uv2.Add(KXPoint2(0, 0));
  }
  for (int i : {0, 1, 3, 2}) quad.indices.Add(i);
  quad.fanLengths.Add(4);
  ASSERT_EQ(geometry.Set(quad), 0);
}

// An overlay of a given rectangle that fills itself with one colour and
// counts its paints.
class Overlay : public KX3DOverlayBase {
 public:
  KXType const& GetType() const override { return KX3DOverlayBase::GetClassType(); }
  KXRect rect{0, 0, 4, 3};
  uint32_t colour = 0x80FFFFFFu;
  int paints = 0;
  KXRect GetPos() const override { return rect; }
  void Paint(KXUIPainter& painter) override {
    ++paints;
    painter.Clear(KXUIColor(colour));
  }
};

}  // namespace

TEST_F(KXCachedRessourceManagerOGLTest, TexturesAreMadeOncePerKeyAtMost1024PixelsASide) {
  R<KXUIImage> wide = MakeImage(2048, 512, 0xFF336699u);
  KX3DTexture texture(*wide);
  int64_t const before = KXGPUStat::Instance().TextureCount();
  KXTexture2DOGL const* first = nullptr;
  KXTexture2DOGL const* second = nullptr;
  ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, first), 0) << KXTest::ErrorKeys();
  ASSERT_TRUE(first && first->IsCreated());
  EXPECT_EQ(first->GetWidth(), 1024u);
  EXPECT_EQ(first->GetHeight(), 512u);
  // A new image entry holds the id -1: its second request makes it again,
  // and from then on only a change of the image does.
  ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, second), 0);
  ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, first), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(KXGPUStat::Instance().TextureCount(), before + 1);
  EXPECT_EQ(Texel(*first), 0xFF336699u);
  KXUIImageData red;
  ASSERT_EQ(red.Create(2048, 512), 0);
  red.Fill(KXUIColor(0xFFFF0000u));
  ASSERT_EQ(wide->SetImageData(red), 0);
  wide->Modify();
  ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, second), 0);
  EXPECT_EQ(Texel(*second), 0xFFFF0000u) << "a changed image gives a new texture";
  EXPECT_EQ(KXGPUStat::Instance().TextureCount(), before + 1);

  // Two textures of one address, in one frame: one creation, one entry.
  KXTest::TempDir dir;
  KX3DTexture named(PngFile(dir, "a.png", 4, 4, 0xFF00FF00u)), sameName(named.url);
  ASSERT_EQ(cache.GetOrCreateTexture(&named, KXTextureStage::Diffuse, 0, first), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(cache.GetOrCreateTexture(&sameName, KXTextureStage::LightMap, 0, second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(KXGPUStat::Instance().TextureCount(), before + 2);

  // An address that does not open fails and keeps its entry, not created.
  KX3DTexture missing(KXTest::FromUtf8(dir.File("missing.png")));
  KXTexture2DOGL const* failed = nullptr;
  EXPECT_EQ(cache.GetOrCreateTexture(&missing, KXTextureStage::Diffuse, 0, failed), 1);
  KXTexture2DOGL const* again = nullptr;
  ASSERT_EQ(cache.GetOrCreateTexture(&missing, KXTextureStage::Diffuse, 0, again), 0);
  EXPECT_EQ(again, failed);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->IsCreated());
  EXPECT_FAILS_WITH(again->BindBegin(0), "KXTexture2DOGL.BindBegin.NotCreated");
  EXPECT_EQ(cache.GetTextureCount(), 3);

  // No name, stream or image: no table.
  KX3DTexture none{KXString()};
  EXPECT_FAILS_WITH(cache.GetOrCreateTexture(&none, KXTextureStage::Diffuse, 0, failed),
                    "KXCachedRessourceManager.GetOrCreateTexture.NoSource");
  EXPECT_EQ(cache.GetTextureCount(), 3);
}

TEST_F(KXCachedRessourceManagerOGLTest, FiltersFollowTheStage) {
  struct Case {
    KXTextureStage::TextureStage stage;
    GLint minFilter, magFilter, wrap;
  } const cases[] = {
      {KXTextureStage::Radiosity, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {KXTextureStage::Diffuse, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT},
      {KXTextureStage::LightMap, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT},
  };
  for (Case const& c : cases) {
    R<KXUIImage> image = MakeImage(8, 8, 0xFFFFFFFFu);
    KX3DTexture texture(*image);
    KXTexture2DOGL const* out = nullptr;
    ASSERT_EQ(cache.GetOrCreateTexture(&texture, c.stage, 1, out), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(Parameter(*out, GL_TEXTURE_MIN_FILTER), c.minFilter) << "stage " << c.stage;
    EXPECT_EQ(Parameter(*out, GL_TEXTURE_MAG_FILTER), c.magFilter) << "stage " << c.stage;
    EXPECT_EQ(Parameter(*out, GL_TEXTURE_WRAP_S), c.wrap) << "stage " << c.stage;
    EXPECT_EQ(Parameter(*out, GL_TEXTURE_WRAP_T), c.wrap) << "stage " << c.stage;
    delete image.Get();
  }
}

TEST_F(KXCachedRessourceManagerOGLTest, AFailedStageKeepsItsTextureWithoutFilters) {
  KXTest::TempDir dir;
  KX3DTexture texture(PngFile(dir, "stage.png", 8, 8, 0xFFFFFFFFu));
  KXTexture2DOGL const* out = nullptr;
  EXPECT_FAILS_WITH(cache.GetOrCreateTexture(&texture, KXTextureStage::Stage1, 3, out),
                    "KXCachedRessourceManagerOGL.GetOrCreateTexture.BadStage");
  ASSERT_TRUE(out);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(unsigned(bound), out->GetName()) << "left bound on its unit";
  (void)out->BindEnd(3);
  // The next request finds it: created, filled, with the default filters.
  KXTexture2DOGL const* again = nullptr;
  ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, again), 0);
  EXPECT_EQ(again, out);
  ASSERT_TRUE(again->IsCreated());
  EXPECT_EQ(Parameter(*again, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
  EXPECT_EQ(Parameter(*again, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(Parameter(*again, GL_TEXTURE_WRAP_S), GL_REPEAT);
}

TEST_F(KXCachedRessourceManagerOGLTest, ShaderVariantsAreKeyedByTheOrderOfTheirDefines) {
  EXPECT_EQ(Cache::AllFlags(Defines()), KXString());
  Defines ab, ba;
  ab.Set(KXString(u"_Colour"), KXString(u"local"));
  ab.Set(KXString(u"B"), KXString(u"0"));
  ba.Set(KXString(u"B"), KXString(u"0"));
  ba.Set(KXString(u"_Colour"), KXString(u"local"));
  EXPECT_EQ(Cache::AllFlags(ab), KXString(u"_Colour,local;B,0"));
  EXPECT_EQ(Cache::AllFlags(ba), KXString(u"B,0;_Colour,local"));
  int64_t const before = KXGPUStat::Instance().ShaderCount();
  KXShaderOGL const* one = nullptr;
  KXShaderOGL const* two = nullptr;
  KXShaderOGL const* three = nullptr;
  ASSERT_EQ(cache.GetOrCreateShader(KXFilePath(u"GPUTest"), ab, one), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(cache.GetOrCreateShader(KXFilePath(u"GPUTest"), ba, two), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(cache.GetOrCreateShader(KXFilePath(u"GPUTest"), ab, three), 0);
  EXPECT_NE(one, two);
  EXPECT_EQ(one, three);
  EXPECT_TRUE(one->IsCreated() && two->IsCreated());
  EXPECT_EQ(cache.GetShaderCount(), 2);
  EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), before + 2);

  // A name with no file fails once and keeps its entry.
  EXPECT_FAILS_WITH(cache.GetOrCreateShader(KXFilePath(u"NoSuchShader"), ab, one), "Open.NotFound");
  ASSERT_EQ(cache.GetOrCreateShader(KXFilePath(u"NoSuchShader"), ab, two), 0);
  EXPECT_EQ(one, two);
  EXPECT_FALSE(two->IsCreated());
}

TEST_F(KXCachedRessourceManagerOGLTest, VertexBuffersLiveWhileEveryFrameDrawsThem) {
  KX3DGeometry geometry, other, empty;
  SetQuad(geometry);
  SetQuad(other);
  KX3DGeometryVisu nothing;
  ASSERT_EQ(empty.Set(nothing), 0);
  KX3DMaterial textured;
  textured.texture = new KX3DTexture(KXString(u"t"));
  KXGeometryKey const plain(&geometry, nullptr), withTexture(&geometry, &textured), second(&other, nullptr);
  KXVertexBufferGPUOGL const* a = nullptr;
  KXVertexBufferGPUOGL const* b = nullptr;
  KXVertexBufferGPUOGL const* c = nullptr;
  int64_t const before = KXGPUStat::Instance().GeometryCount();

  // Frame 1: three buffers (two layouts of one geometry) and an empty one.
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(plain, a), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(withTexture, b), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(second, c), 0);
  EXPECT_EQ(a->GetVertexStride(), 24u);
  EXPECT_EQ(b->GetVertexStride(), 32u);
  KXVertexBufferGPUOGL const* none = nullptr;
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(KXGeometryKey(&empty, nullptr), none), 0);
  EXPECT_EQ(none, nullptr) << "a geometry without triangles gives null";
  KXVertexBufferGPUOGL const* again = nullptr;
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(KXGeometryKey(&empty, nullptr), again), 0);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->IsCreated()) << "its entry holds a buffer not created";
  EXPECT_EQ(cache.Draw3DEnd(), 0);
  EXPECT_EQ(cache.GetVertexBufferCount(), 4);
  EXPECT_EQ(KXGPUStat::Instance().GeometryCount(), before + 3);

  // Frame 2 draws only the first geometry's two layouts.
  cache._frame++;
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(plain, a), 0);
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(withTexture, b), 0);
  EXPECT_EQ(cache.Draw3DEnd(), 0);
  EXPECT_EQ(cache.GetVertexBufferCount(), 2);
  EXPECT_EQ(KXGPUStat::Instance().GeometryCount(), before + 2);

  // Frame 3: the geometry changes; both layouts go although drawn.
  cache._frame++;
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(plain, a), 0);
  ASSERT_EQ(cache.GetOrCreateVertexBuffer(withTexture, b), 0);
  cache.SetModified(&geometry);
  EXPECT_EQ(cache.Draw3DEnd(), 0);
  EXPECT_EQ(cache.GetVertexBufferCount(), 0);
  EXPECT_EQ(KXGPUStat::Instance().GeometryCount(), before);

  // A geometry whose record cannot be read fails and keeps its entry.
  KX3DGeometry unread;
  EXPECT_FAILS_WITH(cache.GetOrCreateVertexBuffer(KXGeometryKey(&unread, nullptr), a),
                    "KXCachedRessourceManagerOGL.GetOrCreateVertexBuffer.NoGeometry");
  EXPECT_EQ(cache.GetVertexBufferCount(), 1);
}

TEST_F(KXCachedRessourceManagerOGLTest, OverlaysFollowTheirSizeAndTheirRepaints) {
  Overlay overlay;
  KXTexture2DOGL const* texture = nullptr;
  ASSERT_EQ(cache.GetOrCreateOverlay(&overlay, texture), 0) << KXTest::ErrorKeys();
  ASSERT_TRUE(texture && texture->IsCreated());
  EXPECT_EQ(texture->GetWidth(), 4u);
  EXPECT_EQ(texture->GetHeight(), 3u);
  EXPECT_EQ(overlay.paints, 1);
  EXPECT_EQ(overlay.GetNeedsPaint(), 0);
  // Half-transparent white reads back un-premultiplied: no dark fringe.
  ASSERT_EQ(texture->BindBegin(0), 0);
  uint32_t pixels[12] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  ASSERT_EQ(texture->BindEnd(0), 0);
  EXPECT_EQ(pixels[0], 0x80FFFFFFu);
  EXPECT_EQ(pixels[11], 0x80FFFFFFu);

  KXTexture2DOGL const* same = nullptr;
  ASSERT_EQ(cache.GetOrCreateOverlay(&overlay, same), 0);
  EXPECT_EQ(same, texture);
  EXPECT_EQ(overlay.paints, 1) << "painted only when it asks";
  overlay.Draw();
  ASSERT_EQ(cache.GetOrCreateOverlay(&overlay, same), 0);
  EXPECT_EQ(overlay.paints, 2);

  // One pixel wider: a new texture, painted again.
  overlay.rect.right = 5;
  ASSERT_EQ(cache.GetOrCreateOverlay(&overlay, same), 0);
  EXPECT_EQ(same->GetWidth(), 5u);
  EXPECT_EQ(overlay.paints, 3);
  EXPECT_EQ(cache.GetOverlayCount(), 1);

  // Not requested in the next frame: dropped at RenderEnd.
  Overlay kept;
  cache._frame++;
  ASSERT_EQ(cache.GetOrCreateOverlay(&kept, same), 0);
  int64_t const textures = KXGPUStat::Instance().TextureCount();
  EXPECT_EQ(cache.RenderEnd(), 0);
  EXPECT_EQ(cache.GetOverlayCount(), 1);
  EXPECT_EQ(KXGPUStat::Instance().TextureCount(), textures - 1);
}

TEST_F(KXCachedRessourceManagerOGLTest, CleanAllEmptiesEveryTableAndRequestsMakeThemAgain) {
  R<KXUIImage> image = MakeImage(4, 4, 0xFFFFFFFFu);
  KX3DTexture texture(*image);
  KX3DGeometry geometry;
  SetQuad(geometry);
  Overlay overlay;
  Defines white;
  white.Set(KXString(u"_Colour"), KXString(u"white"));
  KXTexture2DOGL const* t = nullptr;
  KXVertexBufferGPUOGL const* vb = nullptr;
  KXShaderOGL const* shader = nullptr;
  int64_t const textures = KXGPUStat::Instance().TextureCount();
  int64_t const geometries = KXGPUStat::Instance().GeometryCount();
  int64_t const shaders = KXGPUStat::Instance().ShaderCount();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, t), 0);
    ASSERT_EQ(cache.GetOrCreateVertexBuffer(KXGeometryKey(&geometry, nullptr), vb), 0);
    ASSERT_EQ(cache.GetOrCreateShader(KXFilePath(u"GPUTest"), white, shader), 0) << KXTest::ErrorKeys();
    ASSERT_EQ(cache.GetOrCreateOverlay(&overlay, t), 0);
    EXPECT_TRUE(vb->IsCreated() && shader->IsCreated() && t->IsCreated()) << "round " << round;
    EXPECT_EQ(KXGPUStat::Instance().TextureCount(), textures + 2);
    EXPECT_EQ(KXGPUStat::Instance().GeometryCount(), geometries + 1);
    EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), shaders + 1);
    unsigned const frame = cache._frame;
    EXPECT_EQ(cache.CleanAll(), 0);
    EXPECT_EQ(cache._frame, frame);
    EXPECT_EQ(cache.GetTextureCount() + cache.GetVertexBufferCount() + cache.GetShaderCount() +
                  cache.GetOverlayCount(),
              0);
    EXPECT_EQ(KXGPUStat::Instance().TextureCount(), textures);
    EXPECT_EQ(KXGPUStat::Instance().GeometryCount(), geometries);
    EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), shaders);
  }
  delete image.Get();
}

TEST(KXOGLThreadCheckDeathTest, AGLCallFromAThreadWithoutContextEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread other([] { (void)KXOGL(); });
        other.join();
      },
      "without a current context");
  KXUIImageData frame;
  ASSERT_EQ(frame.Create(2, 2), 0);
  KXContextAGL context{0};
  ASSERT_EQ(context.Init(R<KXUIImageData>(&frame)), 0);
  EXPECT_NE(KXOGL().glActiveTextureARB, nullptr) << "the owning thread passes";
}

TEST_F(KXCachedRessourceManagerOGLTest, CubeMapsByEnvironmentNameWithTheirFilters) {
  KXTest::TempDir data;
  KXTest::ScopedEnv home{"XDG_DATA_HOME", data.Path().c_str()};
  KX3DEnvironment::_ResetBuildOnce();
  struct Case {
    char16_t const* name;
    bool filtered;
    GLint minFilter, magFilter;
  } const cases[] = {{u"Diffuse", true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}, {u"Glass", false, GL_NEAREST, GL_NEAREST}};
  for (Case const& c : cases) {
    KXTextureCubeOGL const* cube = nullptr;
    ASSERT_EQ(cache.GetOrCreateCube(KXString(c.name), c.filtered, 2, cube), 0) << KXTest::ErrorKeys();
    ASSERT_TRUE(cube && cube->IsCreated());
    EXPECT_LE(cube->GetWidth(), 1024u);
    ASSERT_EQ(cube->BindBegin(2), 0);
    GLint minFilter = 0, magFilter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrap);
    ASSERT_EQ(cube->BindEnd(2), 0);
    EXPECT_EQ(minFilter, c.minFilter);
    EXPECT_EQ(magFilter, c.magFilter);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    KXTextureCubeOGL const* again = nullptr;
    ASSERT_EQ(cache.GetOrCreateCube(KXString(c.name), !c.filtered, 0, again), 0);
    EXPECT_EQ(again, cube) << "the name is the key";
  }
  KXTextureCubeOGL const* missing = nullptr;
  EXPECT_EQ(cache.GetOrCreateCube(KXString(u"NoSuchMap"), true, 0, missing), 1);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsCreated());
  EXPECT_EQ(cache.GetCubeCount(), 3);
  KX3DEnvironment::_ResetBuildOnce();
}
