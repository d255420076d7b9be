// The picture streamers: their place in the streamer registry, a picture
// opened as a textured rectangle under a top view, a failed open that keeps
// the caller's document, and documents saved as 1280 x 1024 pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KX3DDocStreamerJPG.h"
#include "KX3DDocStreamerPNG.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DTexture.h"
#include "KXFactories.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace {

// An 800 x 600 picture whose pixels differ everywhere (so that a texture
// read from elsewhere would show), written as a PNG file.
std::string WritePicture(KXTest::TempDir const& dir, KXUIImageData& picture) {
  EXPECT_EQ(picture.Create(800, 600), 0);
  for (KXInteger y = 0; y < 600; ++y)
    for (KXInteger x = 0; x < 800; ++x)
      picture.GetPixels()[y * 800 + x] = KXUIColor(0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8);
  KXStreamBufferMemory bytes;
  EXPECT_EQ(picture.Save(bytes, KXUIImageData::PNG), 0);
  std::string const path = dir.File("picture.png");
  KXTest::WriteFile(path, std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64()));
  return path;
}

KX3DGeometry* OnlyMesh(KX3DScene& scene) {
  R<KX3DObject> const root = scene.GetObject();
  if (!root || !root->GetType().Is(KX3DGroup::GetClassType())) return nullptr;
  auto* group = static_cast<KX3DGroup*>(root.Get());
  if (group->children.count != 1 || group->children[0].transformKind != KX3DReference::Identity) return nullptr;
  R<KX3DObject> const child = group->children[0].object;
  return child && child->GetType().Is(KX3DGeometry::GetClassType()) ? static_cast<KX3DGeometry*>(child.Get())
                                                                    : nullptr;
}

}  // namespace

TEST(KX3DDocStreamerPictureTest, PicturesComeFirstInTheStreamerRegistry) {
  KXTList<KXString> names;
  ASSERT_EQ(KX3DDocStreamerFactoryEnum(names), 0);
  ASSERT_GE(names.GetCount(), 2);
  EXPECT_EQ(names[0], KXString(u"KX3DDocStreamerPNG"));
  EXPECT_EQ(names[1], KXString(u"KX3DDocStreamerJPG"));
  for (char16_t const* name : {u"KX3DDocStreamerPNG", u"KX3DDocStreamerJPG"}) {
    KX3DDocStreamer* streamer = KX3DDocStreamerFactory(KXString(name));
    ASSERT_NE(streamer, nullptr);
    EXPECT_EQ(streamer->GetType().GetName(), KXString(name));
    EXPECT_EQ(streamer->TestOpen(), 0);
    EXPECT_EQ(streamer->TestSave(R<KX3DDoc>()), 0);
    delete streamer;
  }
}

TEST(KX3DDocStreamerPictureTest, APictureOpensAsATexturedRectangleSeenFromAbove) {
  KXTest::TempDir dir;
  KXUIImageData picture;
  std::string const path = WritePicture(dir, picture);
  KX3DDocStreamerPNG streamer;
  KXStreamBufferMemory unused;  // the picture is read from its address
  R<KX3DDoc> doc;
  ASSERT_EQ(streamer.Load(KXTest::FromUtf8(path), unused, doc), 0) << KXTest::ErrorKeys();
  ASSERT_TRUE(doc && doc->GetType().Is(KX3DDocVisu::GetClassType()));
  auto* visu = static_cast<KX3DDocVisu*>(doc.Get());
  KX3DScene& scene = visu->scene;
  EXPECT_EQ(scene.sceneKind, 0);
  KX3DGeometry* mesh = OnlyMesh(scene);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->flags & KX3DObject::Solid, 0u);

  KX3DGeometryVisu got;
  ASSERT_EQ(mesh->Get(got, KX3DGeometry::All), 0);
  ASSERT_EQ(got.vertices.GetCount(), 4);
  ASSERT_EQ(got.uv1.GetCount(), 4);
  struct Corner {
    float x, y, u, v;
  } const corners[4] = {{-800, 600, 0, 0}, {800, 600, 1, 0}, {-800, -600, 0, 1}, {800, -600, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got.vertices[i].position.x, corners[i].x, 0.05);
    EXPECT_NEAR(got.vertices[i].position.y, corners[i].y, 0.05);
    EXPECT_NEAR(got.vertices[i].position.z, 0, 0.05);
    EXPECT_NEAR(got.vertices[i].normal.z, 1, 1e-3);
    EXPECT_EQ(got.uv1[i].x, corners[i].u);
    EXPECT_EQ(got.uv1[i].y, corners[i].v);
  }
  ASSERT_EQ(got.triangleCount, 2);
  int const indices[6] = {0, 2, 1, 2, 1, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got.indices[i], indices[i]);

  // The material shows the file itself, placed by its texture coordinates.
  R<KX3DMaterial> const material = mesh->material;
  ASSERT_TRUE(material && material->texture);
  EXPECT_EQ(material->diffusion, 1.0f);
  EXPECT_EQ(material->textureOperator.mode, KXInteger(KX3DTextureOperator::Cube));
  EXPECT_EQ(material->textureOperator.scaleX, 1.0f);
  EXPECT_EQ(material->textureOperator.scaleY, 1.0f);
  EXPECT_EQ(material->texture->url, KXTest::FromUtf8(path));
  KXUIImageData shown;
  ASSERT_EQ(material->texture->GetImageData(shown), 0);
  ASSERT_EQ(shown.GetWidth(), 800);
  ASSERT_EQ(shown.GetHeight(), 600);
  EXPECT_EQ(std::memcmp(shown.GetPixels(), picture.GetPixels(), 800 * 600 * 4), 0);

  // A view along -z with y up, framed on the rectangle.
  EXPECT_NEAR(scene.viewpoint.sight.z, -1, 1e-5);
  EXPECT_NEAR(scene.viewpoint.up.y, 1, 1e-5);
  EXPECT_GT(scene.viewpoint.eye.z, 0);
  EXPECT_NEAR(scene.viewpoint.eye.x, 0, 1e-2);
  EXPECT_NEAR(scene.viewpoint.eye.y, 0, 1e-2);
  delete doc.Get();
}

TEST(KX3DDocStreamerPictureTest, AnUnreadableAddressKeepsTheCallersDocument) {
  KXTest::TempDir dir;
  KX3DDocVisu earlier;
  R<KX3DDoc> doc(&earlier);
  KXStreamBufferMemory bytes;
  KX3DDocStreamerJPG streamer;
  KXError::GetLastError().Clear();
  EXPECT_EQ(streamer.Load(KXTest::FromUtf8(dir.File("missing.jpg")), bytes, doc), 1);
  EXPECT_GT(KXError::GetLastError().GetCount(), 0);
  EXPECT_EQ(doc.Get(), &earlier);
}

TEST(KX3DDocStreamerPictureTest, DocumentsSaveAs1280By1024Pictures) {
  KXTest::TempDir dir;
  KXUIImageData picture;
  std::string const path = WritePicture(dir, picture);
  KXStreamBufferMemory unused;
  R<KX3DDoc> doc;
  ASSERT_EQ(KX3DDocStreamerPNG().Load(KXTest::FromUtf8(path), unused, doc), 0);
  struct Case {
    KX3DDocStreamer* streamer;
    KXInteger codec;
  } const cases[] = {{new KX3DDocStreamerPNG, KXUIImageData::PNG}, {new KX3DDocStreamerJPG, KXUIImageData::JPEG80}};
  for (Case const& c : cases) {
    SCOPED_TRACE(KXTest::Utf8(c.streamer->GetType().GetName()));
    KXStreamBufferMemory out;
    ASSERT_EQ(c.streamer->Save(doc, out), 0) << KXTest::ErrorKeys();
    ASSERT_EQ(out.SetPos64(0), 0);
    KXInteger codec = -1;
    ASSERT_EQ(KXUIImageData::GetCodec(out, codec), 0);
    EXPECT_EQ(codec == KXUIImageData::PNG, c.codec == KXUIImageData::PNG);
    KXUIImageData back;
    ASSERT_EQ(back.Load(out), 0);
    EXPECT_EQ(back.GetWidth(), 1280);
    EXPECT_EQ(back.GetHeight(), 1024);
    // The picture fills the middle of the view: not the white background.
    uint32_t const centre = back.GetPixels()[512 * 1280 + 640].value;
    EXPECT_NE(centre & 0xFFFFFFu, 0xFFFFFFu);
    delete c.streamer;
  }
  EXPECT_FAILS_WITH(KX3DDocStreamerPNG().Save(R<KX3DDoc>(), unused), "Save.NoDocument");
  delete doc.Get();
}
