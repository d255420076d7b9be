// Textures and the materials that own them: the three sources and their
// order, streams shared by duplicates and deleted with the last texture,
// copies and duplicates of materials, the diffuse colour, and the texture
// figures of a graph's statistics (each stream and each address once).

#include <gtest/gtest.h>

#include <string>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DTexture.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"

namespace {

/// A new memory stream holding a PNG of the size, filled with the colour.
KXStreamBufferMemory* Png(KXInteger width, KXInteger height, KXUInteger colour) {
  KXUIImageData pixels;
  EXPECT_EQ(pixels.Create(width, height), 0);
  pixels.Fill(KXUIColor(colour));
  auto* bytes = new KXStreamBufferMemory;
  EXPECT_EQ(pixels.Save(*bytes, KXUIImageData::PNG), 0);
  return bytes;
}

/// Writes a PNG file and returns its path.
std::string PngFile(KXTest::TempDir const& dir, KXInteger width, KXInteger height) {
  KXObjectDeleteHandler<KXStreamBufferMemory> bytes(Png(width, height, 0xFF102030u));
  std::string const path = dir.File("texture.png");
  KXTest::WriteFile(path, std::string(reinterpret_cast<char const*>(bytes->GetBuffer()), bytes->GetSize64()));
  return path;
}

KXInteger Count(KXObjectRefBase const& stream) {
  R<KXObject> key;
  key.SetObject(stream);
  return KX3DTextureCounter::Get().Get(key);
}

TEST(KX3DTextureTest, TexturesOverOneStreamShareIt) {
  R<KXStreamCursor> const stream(Png(3, 2, 0xFFFF0000u));
  auto* first = new KX3DTexture(stream);
  EXPECT_EQ(Count(stream), 1);
  R<KX3DTexture> const second = first->Duplicate();
  EXPECT_NE(second.Get(), first);
  EXPECT_EQ(second->stream.Get(), stream.Get());
  EXPECT_EQ(Count(stream), 2);

  delete first;
  ASSERT_NE(stream.Get(), nullptr);  // still used by the second
  ASSERT_EQ(stream->SetPos64(stream->GetSize64()), 0);
  KXUIImageData pixels;
  ASSERT_EQ(second->GetImageData(pixels), 0);  // rewound before decoding
  EXPECT_EQ(pixels.GetWidth(), 3);
  EXPECT_EQ(pixels.At(2, 1).value, 0xFFFF0000u);

  delete second.Get();
  EXPECT_EQ(stream.Get(), nullptr);  // the last texture deleted it
  EXPECT_EQ(KX3DTextureCounter::Get().GetCount(), 0);
}

TEST(KX3DTextureTest, TheAddressComesFirstThenTheStreamThenTheImage) {
  KXTest::TempDir dir;
  std::string const path = PngFile(dir, 5, 4);
  KX3DTexture both(KXTest::FromUtf8(path));
  both.stream = Png(1, 1, 0xFF000000u);
  KX3DTextureCounter::Add(both.stream);
  KXUIImageData pixels;
  ASSERT_EQ(both.GetImageData(pixels), 0);
  EXPECT_EQ(pixels.GetWidth(), 5);  // from the address
  EXPECT_EQ(pixels.At(0, 0).value, 0xFF102030u);
  KXStreamBufferMemory out;
  ASSERT_EQ(both.Stream(out), 0);
  EXPECT_EQ(out.GetSize64(), KXTest::ReadFile(path).size());

  // A duplicate of an address texture has the address and no stream; of an
  // image texture, the same image.
  KX3DTexture byAddress(KXTest::FromUtf8(path));
  KXObjectDeleteHandler<KX3DTexture> copy(byAddress.Duplicate());
  EXPECT_EQ(copy->url, byAddress.url);
  EXPECT_EQ(copy->stream.Get(), nullptr);
  KXUIImage image;
  ASSERT_EQ(image.SetImageData(pixels), 0);
  KX3DTexture byImage(image);
  KXObjectDeleteHandler<KX3DTexture> imageCopy(byImage.Duplicate());
  EXPECT_EQ(imageCopy->image.Get(), &image);
  EXPECT_TRUE(imageCopy->url.IsEmpty());
  KXUIImageData fromImage;
  ASSERT_EQ(imageCopy->GetImageData(fromImage), 0);
  EXPECT_EQ(fromImage.GetHeight(), 4);
  KXStreamBufferMemory png;
  ASSERT_EQ(imageCopy->Stream(png), 0);  // saved as PNG
  ASSERT_GT(png.GetSize64(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(png.GetBuffer()) + 1, 3), "PNG");

  // Without any source: nothing to write, nothing to decode.
  KX3DTexture none{KXString()};
  EXPECT_FAILS_WITH(none.Stream(out), "Stream.NoData");
  EXPECT_EQ(none.GetImageData(pixels), 0);
  EXPECT_EQ(pixels.GetWidth(), 5);
  KX3DTexture missing(KXTest::FromUtf8(dir.File("missing.png")));
  KXError::GetLastError().Clear();
  EXPECT_EQ(missing.GetImageData(pixels), 1);
  EXPECT_NE(KXError::GetLastError().GetCount(), 0);
}

TEST(KX3DTextureTest, MaterialsCopyTheirTexturesOverTheSameData) {
  R<KXStreamCursor> const stream(Png(2, 2, 0xFF0000FFu));
  R<KX3DMaterial> const source(new KX3DMaterial);
  source->texture = new KX3DTexture(stream);
  source->hue = 120;
  source->saturation = 1;
  source->diffusion = 0.5f;
  source->bumpIntensity = 0.25f;
  source->flags = KX3DMaterial::ShadowLightMap;
  source->lightMapOperator.angle = 2;
  EXPECT_EQ(source->GetDiffuseColor().value, 0xFF00FF00u);
  source->opacity = 0;
  EXPECT_EQ(source->GetDiffuseColor().value, 0x0000FF00u);

  R<KX3DMaterial> const copy = source->Duplicate();
  ASSERT_NE(copy->texture.Get(), nullptr);
  EXPECT_NE(copy->texture.Get(), source->texture.Get());
  EXPECT_EQ(copy->texture->stream.Get(), stream.Get());
  EXPECT_EQ(Count(stream), 2);
  EXPECT_EQ(copy->normalMap.Get(), nullptr);
  EXPECT_EQ(copy->reflectionMap.Get(), nullptr);
  EXPECT_EQ(copy->lightMap.Get(), nullptr);
  EXPECT_EQ(copy->hue, 120);
  EXPECT_EQ(copy->bumpIntensity, 0.25f);
  EXPECT_EQ(copy->flags, 1u);
  EXPECT_EQ(copy->lightMapOperator.angle, 2);

  // Copy deletes the target's textures where the source has none.
  R<KX3DTexture> const oldNormal(new KX3DTexture(KXString(u"normals.png")));
  copy->normalMap = oldNormal;
  source->Copy(copy);
  EXPECT_EQ(oldNormal.Get(), nullptr);
  EXPECT_EQ(copy->normalMap.Get(), nullptr);
  source->Copy(source);  // onto itself: nothing changes
  ASSERT_NE(source->texture.Get(), nullptr);
  EXPECT_EQ(Count(stream), 2);
  source->Copy(R<KX3DMaterial>());

  delete source.Get();
  EXPECT_NE(stream.Get(), nullptr);
  delete copy.Get();
  EXPECT_EQ(stream.Get(), nullptr);
}

TEST(KX3DTextureTest, StatisticsMeasureEachStreamAndAddressOnce) {
  KXTest::TempDir dir;
  std::string const path = PngFile(dir, 64, 32);
  KXObjectDeleteHandler<KXStreamBufferMemory> data(Png(32, 32, 0xFFFFFFFFu));
  uint64_t const streamBytes = data->GetSize64();

  // Two materials over one stream, two over one address, one image.
  KX3DMaterial a, b, c, d, e;
  a.texture = new KX3DTexture(R<KXStreamCursor>(data.Get()));
  b.texture = a.texture->Duplicate();
  c.texture = new KX3DTexture(KXTest::FromUtf8(path));
  d.lightMap = c.texture->Duplicate();
  KXUIImage image;
  KXUIImageData pixels;
  ASSERT_EQ(pixels.Create(16, 16), 0);
  ASSERT_EQ(image.SetImageData(pixels), 0);
  e.normalMap = new KX3DTexture(image);
  KX3DGroup root;
  KX3DGeometry g[5];
  KX3DMaterial* materials[] = {&a, &b, &c, &d, &e};
  for (int i = 0; i < 5; ++i) {
    g[i].material = materials[i];
    root.children.Add(KX3DReference(R<KX3DObject>(&g[i])));
  }
  KXError::GetLastError().Clear();
  KX3DGroup::Stats const s = KX3DGroup::GetStats(R<KX3DObject>(&root));
  EXPECT_EQ(s.textures, 5);
  EXPECT_EQ(s.textureBytes, static_cast<KXInteger>(streamBytes + KXTest::ReadFile(path).size()));
  EXPECT_EQ(s.textureKilopixels, 1 + 2 + 0);  // 32 x 32, 64 x 32, and 16 x 16 rounds down
  EXPECT_EQ(s.geometries, 5);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
  // The stream belongs to the two textures: the last one deletes it.
  delete a.texture.Get();
  delete b.texture.Get();
  EXPECT_EQ(data.Get(), nullptr);
}

}  // namespace
