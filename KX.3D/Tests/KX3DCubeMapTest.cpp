// Cube maps: the face convention with its ties, faces cut from crosses (also
// against numpy crops), the blur, diffuse maps from lights, highlights,
// copies, and the stream forms with their length checks.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KX3DCubeMap.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

KXUIColor Opaque(KXUInteger r, KXUInteger g, KXUInteger b) { return KXUIColor::FromARGB(255, r, g, b); }

void Fill(KX3DCubeMap& map, KXInteger size, KXUIColor colour) {
  for (KXUIImageData& face : map.faces) {
    ASSERT_EQ(face.Create(size, size), 0);
    (void)face.Fill(colour);
  }
}

uint32_t U32(unsigned char const* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

TEST(KX3DCubeMapTest, FaceConventionAndItsInverse) {
  struct Case {
    KXVector3 d;
    int face;
    KXFloat u, v;
  } const cases[] = {
      {{1, 1, 0}, 2, 1, 0},   {{1, 0, 1}, 4, 1, 0},    {{-1, 0, 0}, 1, 0, 0},  {{2, 1, -0.5f}, 0, 0.25f, -0.5f},
      {{0, -3, 1.5f}, 3, 0, -0.5f}, {{0.5f, 0.5f, -1}, 5, -0.5f, -0.5f},
      // Ties: x wins only when strictly larger than both, then y only when
      // strictly larger than z.
      {{1, 1, 1}, 4, 1, -1},   {{-1, -1, -1}, 5, 1, 1}, {{2, -2, 0}, 3, 1, 0},  {{-1, 1, 0}, 2, -1, 0},
      {{1, 0, -1}, 5, -1, 0},  {{0, 2, -2}, 5, 0, -1},  {{-3, 3, 3}, 4, -1, -1},
  };
  for (Case const& c : cases) {
    int face;
    KXFloat u, v;
    KX3DCubeMap::GetOnFace(c.d, face, u, v);
    EXPECT_EQ(face, c.face);
    EXPECT_FLOAT_EQ(u, c.u);
    EXPECT_FLOAT_EQ(v, c.v);
  }
  for (int f = 0; f < 6; ++f)
    for (KXFloat u : {-0.75f, 0.25f})
      for (KXFloat v : {-0.5f, 0.5f}) {
        int face;
        KXFloat bu, bv;
        KX3DCubeMap::GetOnFace(KX3DCubeMap::GetDirection(f, u, v), face, bu, bv);
        EXPECT_EQ(face, f);
        EXPECT_FLOAT_EQ(bu, u);
        EXPECT_FLOAT_EQ(bv, v);
      }
}

TEST(KX3DCubeMapTest, CrossesGiveTurnedFaces) {
  // A horizontal cross of 2 x 2 squares; each pixel's red and green are its
  // position in the cross.
  KXUIImageData cross;
  ASSERT_EQ(cross.Create(8, 6), 0);
  for (KXInteger y = 0; y < 6; ++y)
    for (KXInteger x = 0; x < 8; ++x) cross.At(x, y) = Opaque(x, y, 9);
  KX3DCubeMap map;
  EXPECT_EQ(map.CreateEnvMapFromCross(cross), 0);
  // Face pixel (column, row) and the cross pixel it comes from.
  struct Case {
    int face;
    KXInteger x, y, crossX, crossY;
  } const cases[] = {
      {0, 1, 0, 4, 3},  // square (2, 1) transposed
      {1, 1, 0, 1, 2},  // square (0, 1) transposed and mirrored both ways
      {2, 1, 0, 3, 3},  // square (1, 1) mirrored top-bottom
      {3, 1, 0, 6, 2},  // square (3, 1) mirrored left-right
      {4, 0, 0, 2, 1},  // square (1, 0) mirrored top-bottom
      {5, 0, 1, 3, 5},  // square (1, 2) mirrored left-right
  };
  for (Case const& c : cases) {
    ASSERT_EQ(map.faces[c.face].GetWidth(), 2);
    EXPECT_EQ(map.faces[c.face].At(c.x, c.y), Opaque(c.crossX, c.crossY, 9)) << "face " << c.face;
  }

  // A vertical cross takes face 3 from the bottom square; a square image is
  // read as vertical, and what it does not cover stays green.
  KXUIImageData vertical;
  ASSERT_EQ(vertical.Create(6, 8), 0);
  (void)vertical.Fill(Opaque(1, 1, 1));
  vertical.At(2, 6) = Opaque(200, 0, 0);  // square (1, 3), top-left
  ASSERT_EQ(map.CreateEnvMapFromCross(vertical), 0);
  EXPECT_EQ(map.faces[3].At(0, 1), Opaque(200, 0, 0));
  KXUIImageData square;
  ASSERT_EQ(square.Create(8, 8), 0);
  (void)square.Fill(Opaque(1, 1, 1));
  ASSERT_EQ(map.CreateEnvMapFromCross(square), 0);
  EXPECT_EQ(map.faces[3].GetWidth(), 2);
  EXPECT_EQ(map.faces[3].At(0, 0), Opaque(1, 1, 1));
  KXUIImageData shortCross;
  ASSERT_EQ(shortCross.Create(8, 5), 0);  // s = 2, but the bottom square has one row
  (void)shortCross.Fill(Opaque(1, 1, 1));
  ASSERT_EQ(map.CreateEnvMapFromCross(shortCross), 0);
  // Face 5 is square (1, 2) mirrored left-right: its second row is uncovered.
  EXPECT_EQ(map.faces[5].At(0, 0), Opaque(1, 1, 1));
  EXPECT_EQ(map.faces[5].At(0, 1), Opaque(0, 255, 0));
}

TEST(KX3DCubeMapTest, DiffuseMapFromTheLastAmbientAndEveryDirectional) {
  KX3DCubeMap map;
  KXTList<KX3DLight> lights;
  lights.Add(KX3DLight::CreateAmbient(KXUIColor(0x00ffffff)));
  lights.Add(KX3DLight::CreateAmbient(KXUIColor(0x00646464)));  // 100 counts, not 255
  EXPECT_EQ(map.CreateDiffuseMap(1, lights), 1);
  EXPECT_EQ(map.faces[0].GetWidth(), 0);
  ASSERT_EQ(map.CreateDiffuseMap(4, lights), 0);
  // On the +X face, z is small: ambient × (10 − z²) / 10.
  KXVector3 d = KX3DCubeMap::GetDirection(0, -0.75f, -0.75f);  // texel (0, 0)
  d.Normalize();
  KXUInteger const expected = static_cast<KXUInteger>(100.0f / 255 * (10 - d.z * d.z) / 10 * 255);
  EXPECT_EQ(map.faces[0].At(0, 0), Opaque(expected, expected, expected));

  // A light falling straight down brightens the top face, 0.9c + 0.1.
  lights.Add(KX3DLight::CreateDirectional(KXUIColor(0x00ff0000), KXVector3(0, 0, -1)));
  ASSERT_EQ(map.CreateDiffuseMap(2, lights), 0);
  d = KX3DCubeMap::GetDirection(4, 0.5f, 0.5f);
  d.Normalize();
  KXFloat const red = 100.0f / 255 * (10 - d.z * d.z) / 10 + 0.9f * d.z + 0.1f;
  EXPECT_EQ(map.faces[4].At(1, 1).GetRed(), red >= 1 ? 255u : static_cast<KXUInteger>(red * 255));
  EXPECT_EQ(map.faces[4].At(1, 1).GetRed(), 255u);
  // Seen from below, 0.1 (c + 1) with c = −z.
  d = KX3DCubeMap::GetDirection(5, 0.5f, 0.5f);
  d.Normalize();
  KXFloat const dim = 100.0f / 255 * (10 - d.z * d.z) / 10 + 0.1f * (1 + d.z);
  EXPECT_EQ(map.faces[5].At(1, 1).GetRed(), static_cast<KXUInteger>(dim * 255));
}

TEST(KX3DCubeMapTest, SpecularAddsSharpenedHighlightsOfDirectionalLightsOnly) {
  KX3DCubeMap a, b;
  Fill(a, 8, KXUIColor::FromARGB(7, 10, 20, 30));
  Fill(b, 8, KXUIColor::FromARGB(7, 10, 20, 30));
  KXTList<R<KX3DCubeMap>> maps;
  maps.Add(R<KX3DCubeMap>(&a));
  maps.Add(R<KX3DCubeMap>(&b));
  KXTList<KXFloat> powers;
  powers.Add(0.01f);
  powers.Add(1);
  KXTList<KX3DLight> lights;
  lights.Add(KX3DLight::CreateAmbient(KXUIColor(0x00ffffff)));
  ASSERT_EQ(KX3DCubeMap::AddSpecular(powers, lights, maps), 0);
  // Ambient lights add nothing; the texels come back opaque.
  EXPECT_EQ(a.faces[4].At(3, 3), Opaque(10, 20, 30));

  lights.Add(KX3DLight::CreateDirectional(KXUIColor(0x00800000), KXVector3(0, 0, -1)));
  ASSERT_EQ(KX3DCubeMap::AddSpecular(powers, lights, maps), 0);
  KXVector3 d = KX3DCubeMap::GetDirection(4, (3 + 0.5f) / 8 * 2 - 1, (3 + 0.5f) / 8 * 2 - 1);
  d.Normalize();
  int const j = static_cast<int>(d.z * 255);
  for (int k = 0; k < 2; ++k) {
    double const t = std::pow(j / 255.0, 1 / (k == 0 ? 0.01 : 1.0));
    KXUInteger const red = static_cast<KXUInteger>((10 / 255.0 + t * 128 / 255.0) * 255 + 1e-4);
    KXUInteger const got = (k == 0 ? a : b).faces[4].At(3, 3).GetRed();
    EXPECT_NEAR(got, red, 1) << "map " << k;
  }
  // The sharper map gains less away from the light's axis.
  EXPECT_LT(a.faces[4].At(0, 0).GetRed(), b.faces[4].At(0, 0).GetRed());
  // Faces the light does not reach keep their colour.
  EXPECT_EQ(a.faces[5].At(3, 3), Opaque(10, 20, 30));
}

TEST(KX3DCubeMapTest, CopyGivesTheTargetEqualFaces) {
  KX3DCubeMap source, target;
  Fill(source, 3, Opaque(1, 2, 3));
  EXPECT_EQ(source.Copy(nullptr), 0);
  ASSERT_EQ(source.Copy(R<KX3DCubeMap>(&target)), 0);
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(target.faces[f].GetWidth(), 3);
    EXPECT_EQ(target.faces[f].At(2, 2), Opaque(1, 2, 3));
  }
}

TEST(KX3DCubeMapTest, StreamLayoutRoundTripAndLengthChecks) {
  KX3DCubeMap map;
  Fill(map, 8, Opaque(40, 80, 120));
  KXStreamBufferMemory out;
  ASSERT_EQ(map.Stream(out), 0);
  // Six u32 lengths, each followed by a JPEG, ending exactly at the end.
  unsigned char const* bytes = out.GetBuffer();
  uint64_t const size = out.GetSize64();
  uint64_t at = 0;
  for (int f = 0; f < 6; ++f) {
    ASSERT_LE(at + 4, size);
    uint32_t const length = U32(bytes + at);
    at += 4;
    ASSERT_LE(at + length, size);
    EXPECT_EQ(bytes[at], 0xFF);
    EXPECT_EQ(bytes[at + 1], 0xD8);
    at += length;
  }
  EXPECT_EQ(at, size);

  KXStreamBufferConst in(bytes, static_cast<unsigned>(size));
  KX3DCubeMap back;
  ASSERT_EQ(back.Unstream(in), 0);
  EXPECT_EQ(back.faces[5].GetWidth(), 8);
  EXPECT_NEAR(back.faces[5].At(4, 4).GetBlue(), 120, 3);

  // A length beyond the data fails before reading it.
  KXStreamBufferMemory lying;
  ASSERT_EQ(lying.WriteUInt(0x7fffffff), 0);
  ASSERT_EQ(lying.SetPos64(0), 0);
  EXPECT_FAILS_WITH(back.Unstream(lying), "Unstream.BadLength");

  // Counts above the limit, or beyond what the bytes can hold, fail before
  // any map is made.
  struct CountCase {
    unsigned count;
    char const* key;
  } const counts[] = {{0xffffffffu, "Unstream.TooManyMaps"}, {65, "Unstream.TooManyMaps"}, {64, "Unstream.BadLength"}};
  KXTList<R<KX3DCubeMap>> maps;
  for (CountCase const& c : counts) {
    KXStreamBufferMemory huge;
    ASSERT_EQ(huge.WriteUInt(c.count), 0);
    ASSERT_EQ(huge.SetPos64(0), 0);
    EXPECT_FAILS_WITH(KX3DCubeMap::Unstream(huge, maps), c.key);
    EXPECT_EQ(maps.count, 0);
  }

  // A count of 2 followed by one map: the second map fails and stays listed.
  KXStreamBufferMemory list;
  KXTList<R<KX3DCubeMap>> one;
  one.Add(R<KX3DCubeMap>(&map));
  ASSERT_EQ(KX3DCubeMap::Stream(one, list), 0);
  unsigned char* listBytes = list.GetBuffer();
  listBytes[0] = 2;
  // Enough trailing bytes for the count check, none of them a map.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(list.WriteUChar(0xEE), 0);
  ASSERT_EQ(list.SetPos64(0), 0);
  EXPECT_EQ(KX3DCubeMap::Unstream(list, maps), 1);
  ASSERT_EQ(maps.count, 2);
  EXPECT_EQ(maps[0]->faces[0].GetWidth(), 8);
  for (R<KX3DCubeMap> const& m : maps) delete m.Get();
}

}  // namespace

namespace {

TEST(KX3DCubeMapTest, CrossesTooSmallForAFaceAreRefused) {
  KX3DCubeMap map;
  Fill(map, 2, Opaque(7, 7, 7));
  for (auto [w, h] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{0, 0}}) {
    KXUIImageData cross;
    if (w) {
      ASSERT_EQ(cross.Create(w, h), 0);
    }
    EXPECT_FAILS_WITH(map.CreateEnvMapFromCross(cross), "CreateEnvMapFromCross.TooSmall");
    EXPECT_EQ(map.faces[5].GetWidth(), 2);  // unchanged
  }
}

TEST(KX3DCubeMapTest, CrossesAgreeWithNumpyCrops) {
  std::string const oracle = std::string(KX_TEST_DATA) + "/cube_oracle.py";
  // Horizontal, vertical, square, squares partly outside the picture on
  // either side, and leftover pixels past the grid.
  struct Size {
    int w, h;
  } const sizes[] = {{40, 30}, {30, 40}, {24, 24}, {41, 25}, {25, 41}, {43, 31}};
  KXTest::TempDir dir;
  std::vector<std::string> make = {"/usr/bin/python3", oracle, "make"}, check = {"/usr/bin/python3", oracle, "cross"};
  for (Size const& size : sizes) {
    std::string const name = std::to_string(size.w) + "x" + std::to_string(size.h);
    ASSERT_EQ(mkdir(dir.File(name).c_str(), 0700), 0);
    for (std::string const& word : {std::to_string(size.w), std::to_string(size.h),
                                    std::to_string(size.w * 100 + size.h), dir.File(name + ".png")})
      make.push_back(word);
    check.push_back(dir.File(name + ".png"));
    check.push_back(dir.File(name));
  }
  KXTest::RunResult made = KXTest::Run(make);
  ASSERT_EQ(made.status, 0) << "python3 with numpy and PIL (python3-numpy, python3-pil) is needed: " << made.err;
  std::string expected;
  for (Size const& size : sizes) {
    std::string const name = std::to_string(size.w) + "x" + std::to_string(size.h);
    SCOPED_TRACE(name);
    KXTest::RunResult ours = KXTest::Probe({"cube-cross", dir.File(name + ".png"), dir.File(name)});
    ASSERT_EQ(ours.status, 0) << ours.err;
    expected += "ok\n";

    // The environment file holds this one map.
    KXStreamFile file;
    ASSERT_EQ(file.OpenRead(KXFilePath(KXTest::FromUtf8(dir.File(name + "/env.kxe")))), 0);
    KXTList<R<KX3DCubeMap>> maps;
    ASSERT_EQ(KX3DCubeMap::Unstream(file, maps), 0);
    ASSERT_EQ(maps.count, 1);
    EXPECT_EQ(maps[0]->faces[3].GetWidth(), (size.w > size.h ? size.w : size.h) / 4);
    for (R<KX3DCubeMap> const& m : maps) delete m.Get();
  }
  KXTest::RunResult checked = KXTest::Run(check);
  ASSERT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, expected);
}

TEST(KX3DCubeMapTest, BlurIsRepeatableAndKeepsEvenLight) {
  KX3DCubeMap map;
  Fill(map, 6, Opaque(200, 100, 50));
  map.faces[4].At(2, 3) = Opaque(255, 255, 255);
  KX3DCubeMap a, b, c;
  map.Blur(0.3f, a, 42);
  map.Blur(0.3f, b, 42);
  map.Blur(0.3f, c, 43);
  bool differs = false;
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(a.faces[f].GetWidth(), 6);
    ASSERT_EQ(a.faces[f].GetHeight(), 6);
    EXPECT_EQ(std::memcmp(a.faces[f].GetPixels(), b.faces[f].GetPixels(), 36 * 4), 0) << "face " << f;
    differs |= std::memcmp(a.faces[f].GetPixels(), c.faces[f].GetPixels(), 36 * 4) != 0;
  }
  EXPECT_TRUE(differs) << "another seed draws other samples";

  // Even light stays even, darkened by (1 - radius); radius 0 samples the
  // texel itself and gives the map back.
  struct Case {
    KXFloat radius;
    KXFloat factor;
  } const cases[] = {{0, 1}, {0.3f, 0.7f}, {0.5f, 0.5f}};
  KX3DCubeMap even;
  Fill(even, 8, Opaque(200, 100, 50));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.radius);
    KX3DCubeMap out;
    even.Blur(c.radius, out, 7);
    for (int f = 0; f < 6; ++f)
      for (KXInteger y = 0; y < 8; y += 3)
        for (KXInteger x = 0; x < 8; x += 3) {
          KXUIColor const t = out.faces[f].At(x, y);
          EXPECT_NEAR(t.GetRed(), 200 * c.factor, 1.01);
          EXPECT_NEAR(t.GetGreen(), 100 * c.factor, 1.01);
          EXPECT_NEAR(t.GetBlue(), 50 * c.factor, 1.01);
          EXPECT_EQ(t.GetAlpha(), 255u);
        }
  }
  // Blurring a map into itself reads the source before writing.
  KX3DCubeMap self;
  Fill(self, 4, Opaque(90, 90, 90));
  self.Blur(0, self, 1);
  EXPECT_NEAR(self.faces[2].At(1, 1).GetRed(), 90, 1);
}

}  // namespace
