// The painted sky and ground: dome geometry, cloud noise, the night factor
// and colour blend of sky descriptions, and what each draws through the
// painter.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "KX3DEnvironmentCube.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"
#include "KXOutdoorGround.h"
#include "KXStreamBufferMemory.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace {

// A sky description as a file, read through its file address.
std::string WriteDescription(KXTest::TempDir const& dir, std::string const& name, std::string const& xml) {
  KXTest::WriteFile(dir.File(name), xml);
  return dir.File(name);
}

KXUIColor TopColour(R<KX3DMaterial> const& material) {
  KXUIImageData image;
  EXPECT_EQ(material->texture->GetImageData(image), 0);
  return image.GetWidth() == 2 ? image.At(0, 0) : KXUIColor();
}

TEST(KX3DSkyGroundTest, DomesHave97VerticesOneFanAndTwoStrips) {
  for (int cloud : {0, 1}) {
    KX3DGeometryModel model;
    model.AddVertex(0, 0, 0);  // indices are offset by what the model held
    KX3DEnvironmentCube::CreateSkyDome(20, model, cloud);
    ASSERT_EQ(model.vertices.count, 98);
    ASSERT_EQ(model.fanLengths.count, 1);
    EXPECT_EQ(model.fanLengths[0], 34);
    ASSERT_EQ(model.stripLengths.count, 2);
    EXPECT_EQ(model.stripLengths[0], 66);
    EXPECT_EQ(model.stripLengths[1], 66);
    EXPECT_EQ(model.indices[0], 1);
    EXPECT_EQ(model.indices[33], 2);           // the fan closes on ring 1's first vertex
    EXPECT_EQ(model.indices[34 + 64], 2);      // the strip closes on vertex 0 of both rings
    EXPECT_EQ(model.indices[34 + 65], 34);
    // Apex at about 352.7, horizon radius 9000, rings at the stated heights.
    EXPECT_NEAR(model.vertices[1].position.z, 352.7, 0.1);
    KXDPoint3 const edge = model.vertices[1 + 64 + 8].position;
    EXPECT_NEAR(std::hypot(edge.x, edge.y), 9000, 0.01);
    EXPECT_NEAR(edge.z, 0, 1e-4);
    EXPECT_NEAR(model.vertices[2].position.z, 305.5, 0.2);
    // The first vertex had no texture coordinate: the dome's start at 0.
    ASSERT_EQ(model.uv1.count, 97);
    if (!cloud) {
      EXPECT_NEAR(model.uv1[0].y, 0.25, 1e-9);
      EXPECT_NEAR(model.uv1[1].y, 0.421, 0.001);
      EXPECT_NEAR(model.uv1[1 + 32].y, 0.598, 0.001);
      EXPECT_NEAR(model.uv1[1 + 64].y, 0.75, 0.001);
    } else {
      // Unscaled ring radius × 0.01: the horizon ring's radius is b.
      EXPECT_NEAR(model.uv1[1 + 64].y, std::sqrt(6520.0 * 6520 - 6500.0 * 6500) * 0.01, 0.01);
    }
  }
}

TEST(KX3DSkyGroundTest, CloudsTileAsTransparentWhiteNoise) {
  KXStreamBufferMemory png;
  ASSERT_EQ(KX3DEnvironmentCube::CreateClouds(png, 64, 1), 0);
  ASSERT_EQ(png.SetPos64(0), 0);
  KXUIImageData image;
  ASSERT_EQ(image.Load(png), 0);
  ASSERT_EQ(image.GetWidth(), 64);
  KXUInteger low = 255, high = 0;
  for (KXInteger y = 0; y < 64; ++y)
    for (KXInteger x = 0; x < 64; ++x) {
      KXUIColor const c = image.At(x, y);
      EXPECT_EQ(c.GetRed() & c.GetGreen() & c.GetBlue(), 255u);
      low = std::min(low, c.value >> 24);
      high = std::max(high, c.value >> 24);
    }
  EXPECT_EQ(low, 0u);
  EXPECT_GE(high, 254u);
  // A field with nothing to displace (size below 16) is flat: transparent
  // everywhere instead of a division by zero.
  KXStreamBufferMemory flat;
  ASSERT_EQ(KX3DEnvironmentCube::CreateClouds(flat, 8, 1), 0);
  ASSERT_EQ(flat.SetPos64(0), 0);
  ASSERT_EQ(image.Load(flat), 0);
  for (KXInteger i = 0; i < 64; ++i) EXPECT_EQ(image.GetPixels()[i].value >> 24, 0u);
}

TEST(KX3DSkyGroundTest, NightFactorFollowsTheSun) {
  struct Case {
    KXFloat z, night;
  } const cases[] = {{-0.5f, 0}, {-0.1f, 0}, {0, 0.6f}, {0.2f, 1}, {1.0f / 15, 1}};
  for (Case const& c : cases) EXPECT_NEAR(KX3DEnvironmentCube::NightFactor(c.z), c.night, 1e-6) << c.z;
}

TEST(KX3DSkyGroundTest, SkyBlendsDayAndNightAndPaintsThreePasses) {
  KXTest::TempDir dir;
  std::string const path = WriteDescription(dir, "sky.xml",
                                            "<sky><day><color-top>ffff0000</color-top><color-bottom>ff00ff00"
                                            "</color-bottom><fog-top>80ffffff</fog-top><fog-bottom>zz</fog-bottom>"
                                            "<clouds>0.8</clouds></day><night><color-top>ff000000</color-top>"
                                            "<clouds>0.2</clouds></night></sky>");
  KX3DEnvironmentCube sky(KXTest::FromUtf8("file://" + path));
  EXPECT_EQ(sky.sphere.radius, 10000);
  ASSERT_EQ(sky.Init(KXTest::FromUtf8("file://" + path), 0.5f), 0);
  EXPECT_FLOAT_EQ(sky.cloudMaterial->opacity, 0.5f);
  EXPECT_EQ(TopColour(sky.gradientMaterial).GetRed(), 127u);  // (255·128 + 0·128) / 256
  EXPECT_EQ(sky.gradientMaterial->opacity, 1);
  EXPECT_NE(sky.cloudMaterial->texture.Get(), nullptr);

  KXTestRecordingPainter painter;
  painter.SetSun(KXVector3(0, 0, -0.5f));
  sky.initCount = 0;
  EXPECT_EQ(sky.Paint(painter), 0);
  EXPECT_EQ(sky.Paint(painter), 0);
  EXPECT_EQ(sky.initCount, 1);  // the same sun reads the description once
  EXPECT_EQ(TopColour(sky.gradientMaterial).GetRed(), 255u);  // pure day
  ASSERT_EQ(painter.geometries.size(), 6u);
  EXPECT_EQ(painter.geometries[0].Get(), sky.gradientDome.Get());
  EXPECT_EQ(painter.geometries[1].Get(), sky.cloudDome.Get());
  EXPECT_EQ(painter.geometries[2].Get(), sky.gradientDome.Get());
  EXPECT_EQ(painter.drawnMaterials[1].Get(), sky.cloudMaterial.Get());
  EXPECT_EQ(painter.drawnMaterials[2].Get(), sky.fogMaterial.Get());
  EXPECT_EQ(painter.calls[0], "geometry");
  EXPECT_EQ(painter.zMode, KX3DPainter::ZTestWrite);  // restored
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Unlit);

  painter.SetSun(KXVector3(0, 0, 0.2f));
  EXPECT_EQ(sky.Paint(painter), 0);
  EXPECT_EQ(sky.initCount, 2);
  EXPECT_EQ(TopColour(sky.gradientMaterial).GetRed(), 0u);  // night

  KXTestRecordingPainter busy;
  busy.performanceFilter = 100;
  EXPECT_EQ(sky.Paint(busy), 0);
  EXPECT_TRUE(busy.calls.empty());
}

TEST(KX3DSkyGroundTest, SkyDescriptionsWithOneVariantOrNoneAtAll) {
  KXTest::TempDir dir;
  std::string const dayOnly = WriteDescription(
      dir, "day.xml", "<sky><day><color-top>ff102030</color-top><clouds>0.4</clouds></day></sky>");
  KX3DEnvironmentCube sky(KXString(u"#nothing"));
  ASSERT_EQ(sky.Init(KXTest::FromUtf8("file://" + dayOnly), 1), 0);
  EXPECT_EQ(TopColour(sky.gradientMaterial), KXUIColor(0xff102030));  // the day serves as night
  EXPECT_FLOAT_EQ(sky.cloudMaterial->opacity, 0.4f);

  // A description that does not parse leaves the materials as they were.
  KX3DTexture* const before = sky.gradientMaterial->texture.Get();
  std::string const broken = WriteDescription(dir, "broken.xml", "<sky><day>");
  EXPECT_EQ(sky.Init(KXTest::FromUtf8("file://" + broken), 0), 1);
  EXPECT_EQ(sky.gradientMaterial->texture.Get(), before);
  EXPECT_EQ(TopColour(sky.gradientMaterial), KXUIColor(0xff102030));
  EXPECT_EQ(sky.Init(KXTest::FromUtf8("file://" + dir.File("missing.xml")), 0), 1);
}

TEST(KX3DSkyGroundTest, GroundTilesItsTextureAndStretchesTheHorizon) {
  KXTest::TempDir dir;
  std::string const path =
      WriteDescription(dir, "ground.xml",
                       "<ground><day><texture>#a.jpg</texture><horizon>#b.png</horizon></day>"
                       "<day><texture>#c.jpg</texture><horizon>#d.png</horizon></day><night/></ground>");
  KXOutdoorGround ground(KXTest::FromUtf8("file://" + path));
  EXPECT_EQ(ground.groundMaterial->opacity, 1);
  EXPECT_FLOAT_EQ(ground.horizonMaterial->opacity, 0.99f);
  ground.sphere = KXSphere(10000, KXPoint3(100, 200, -5));

  KXTestRecordingPainter busy;
  busy.performanceFilter = 100;
  EXPECT_EQ(ground.Paint(busy), 0);
  EXPECT_TRUE(busy.calls.empty());

  KXTestRecordingPainter painter;
  KX3DMaterial own;
  ASSERT_EQ(painter.SetMaterial(R<KX3DMaterial>(&own)), 0);
  EXPECT_EQ(ground.Paint(painter), 0);
  // The second "day" wins.
  EXPECT_EQ(ground.groundMaterial->texture->url, KXString(u"#c.jpg"));
  EXPECT_EQ(ground.horizonMaterial->texture->url, KXString(u"#d.png"));
  ASSERT_EQ(painter.fans.size(), 2u);
  std::vector<KX3DPainter::TexturedVertex> const& tiled = painter.fans[0];
  ASSERT_EQ(tiled.size(), 34u);
  EXPECT_EQ(tiled[0].x, 100);
  EXPECT_EQ(tiled[0].z, -5);
  EXPECT_NEAR(tiled[1].x, 10100, 1e-3);
  EXPECT_NEAR(tiled[1].u, 5, 1e-6);  // five repeats from centre to rim
  EXPECT_NEAR(tiled[33].x, tiled[1].x, 0.01);
  EXPECT_NEAR(tiled[33].y, tiled[1].y, 0.1);
  EXPECT_EQ(tiled[9].nz, 1);
  std::vector<KX3DPainter::TexturedVertex> const& horizon = painter.fans[1];
  EXPECT_EQ(horizon[0].u, 0.5f);
  EXPECT_NEAR(horizon[1].u, 1, 1e-6);
  EXPECT_NEAR(horizon[9].v, 1, 1e-6);  // a quarter turn
  EXPECT_EQ(horizon[9].x, tiled[9].x);
  EXPECT_EQ(painter.drawnMaterials[0].Get(), ground.groundMaterial.Get());
  EXPECT_EQ(painter.drawnMaterials[1].Get(), ground.horizonMaterial.Get());
  EXPECT_EQ(painter.material.Get(), &own);  // restored
  EXPECT_EQ(painter.zMode, KX3DPainter::ZTestWrite);

  // The description is read once.
  KXTest::WriteFile(path, "<ground><day><texture>#e.jpg</texture></day></ground>");
  EXPECT_EQ(ground.Paint(painter), 0);
  EXPECT_EQ(ground.groundMaterial->texture->url, KXString(u"#c.jpg"));
  EXPECT_EQ(ground.Init(KXTest::FromUtf8("file://" + path)), 0);
  EXPECT_EQ(ground.groundMaterial->texture->url, KXString(u"#e.jpg"));
  EXPECT_TRUE(ground.horizonMaterial->texture->url.IsEmpty());
}

TEST(KX3DSkyGroundTest, BuiltInDescriptionsOpen) {
  for (char16_t const* url : {u"#Environments/Sky.xml", u"#Environments/WhiteSky.xml"}) {
    KX3DEnvironmentCube sky((KXString(url)));
    EXPECT_EQ(sky.Init(KXString(url), 0), 0) << KXTest::Utf8(KXString(url));
    KXUIImageData image;
    EXPECT_EQ(sky.gradientMaterial->texture->GetImageData(image), 0);
  }
  for (char16_t const* url : {u"#Environments/Ground.xml", u"#Environments/WhiteGround.xml"}) {
    KXOutdoorGround ground((KXString(url)));
    ASSERT_EQ(ground.Init(KXString(url)), 0);
    KXUIImageData image;
    EXPECT_EQ(ground.groundMaterial->texture->GetImageData(image), 0) << KXTest::Utf8(KXString(url));
    EXPECT_EQ(ground.horizonMaterial->texture->GetImageData(image), 0);
  }
}

}  // namespace
