// Painted shadows: shadow files of each version read and placed, refused
// files, the mask's grey levels turned into opacities, the group loader
// adding a model's shadow when its file reads, and the square painted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "KX3DDocStreamerKXTEST.h"
#include "KX3DGroupLoader.h"
#include "KX3DShadow.h"
#include "KXCMDerivedData.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestPainter.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutF32(std::string& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

// A 3 x 1 mask of grey levels 255, 0 and 128, as PNG bytes.
std::string MaskPng() {
  KXUIImageData mask;
  EXPECT_EQ(mask.Create(3, 1), 0);
  mask.GetPixels()[0] = KXUIColor(0xFFFFFFFFu);
  mask.GetPixels()[1] = KXUIColor(0xFF000000u);
  mask.GetPixels()[2] = KXUIColor(0xFF808080u);
  KXStreamBufferMemory bytes;
  EXPECT_EQ(mask.Save(bytes, KXUIImageData::PNG), 0);
  return std::string(reinterpret_cast<char const*>(bytes.GetBuffer()), bytes.GetSize64());
}

std::string ShadowFile(uint32_t magic, uint32_t version, std::vector<float> const& floats, std::string const& tail) {
  std::string out;
  PutU32(out, magic);
  PutU32(out, version);
  for (float f : floats) PutF32(out, f);
  return out + tail;
}

int Read(KX3DShadow& shadow, KXBox const& box, std::string const& file) {
  KXStreamBufferMemory stream;
  EXPECT_EQ(stream.Write(file.data(), static_cast<unsigned>(file.size())), 0);
  EXPECT_EQ(stream.SetPos64(0), 0);
  return shadow.Create(box, stream);
}

}  // namespace

TEST(KX3DShadowTest, ShadowFilesOfEachVersion) {
  KXBox const box(KXPoint3(-10, 20, 5), KXPoint3(30, 60, 90));  // centre (10, 40), floor 5
  std::string const png = MaskPng();
  struct Case {
    uint32_t version;
    std::vector<float> floats;
    KXPoint3 centre;
    float radius;
  } const cases[] = {
      {0, {250}, KXPoint3(10, 40, 15), 250},
      {1, {300}, KXPoint3(10, 40, 15), 300},
      {2, {400, -7, 8, -3}, KXPoint3(-7, 8, 7), 400},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.version);
    KX3DShadow shadow;
    ASSERT_EQ(Read(shadow, box, ShadowFile(KX3DShadow::kMagic, c.version, c.floats, png)), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(shadow.sphere.centre, c.centre);
    EXPECT_EQ(shadow.sphere.radius, c.radius);
    // Black everywhere; white is fully transparent, black fully opaque.
    KXUIImageData mask;
    ASSERT_EQ(shadow.image.GetImageData(mask), 0);
    ASSERT_EQ(mask.GetWidth(), 3);
    EXPECT_EQ(mask.GetPixels()[0].value >> 24, 0u);
    EXPECT_EQ(mask.GetPixels()[1].value, 0xFF000000u);
    EXPECT_EQ(mask.GetPixels()[2].value & 0xFF000000u, 0x7F000000u);
    EXPECT_EQ(mask.GetPixels()[2].value & 0xFFFFFFu, 0u);
  }

  struct Refused {
    char const* what;
    std::string file;
    char const* key;  // null: any reason
  } const refused[] = {
      {"version 3", ShadowFile(KX3DShadow::kMagic, 3, {1, 2, 3, 4}, png), "InvalidVersion"},
      {"another magic", ShadowFile(0x78653215u, 2, {1, 2, 3, 4}, png), "InvalidData"},
      {"a header cut short", ShadowFile(KX3DShadow::kMagic, 2, {1, 2}, ""), nullptr},
      {"no image", ShadowFile(KX3DShadow::kMagic, 1, {1}, ""), nullptr},
      {"an image cut short", ShadowFile(KX3DShadow::kMagic, 1, {1}, png.substr(0, png.size() / 2)), nullptr},
  };
  for (Refused const& r : refused) {
    SCOPED_TRACE(r.what);
    KX3DShadow shadow;
    KXError::GetLastError().Clear();
    EXPECT_EQ(Read(shadow, box, r.file), 1);
    if (r.key) EXPECT_TRUE(KXTest::HasErrorKey(r.key));
    else EXPECT_GT(KXError::GetLastError().GetCount(), 0);
  }
  KXError::GetLastError().Clear();
  KX3DShadow shadow;
  (void)Read(shadow, box, ShadowFile(KX3DShadow::kMagic, 9, {1}, png));
  ASSERT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments.GetList()[0]), "2");
  EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments.GetList()[1]), "9");
}

TEST(KX3DShadowTest, TheGroupLoaderAddsAModelsShadowWhenItsFileReads) {
  KXTest::Register3DTestStreamer();
  KXTest::TempDir dir;
  std::ofstream(dir.File("with.kxtest")) << "box 0 0 0 20 40 60\n";
  std::ofstream(dir.File("with.kxtest.kxs"), std::ios::binary)
      << ShadowFile(KX3DShadow::kMagic, 1, {75}, MaskPng());
  std::ofstream(dir.File("without.kxtest")) << "box 0 0 0 20 40 60\n";
  std::ofstream(dir.File("broken.kxtest")) << "box 0 0 0 20 40 60\n";
  std::ofstream(dir.File("broken.kxtest.kxs"), std::ios::binary) << "KXS?";
  {
    KX3DGroupLoader loader(KXTest::FromUtf8(dir.File("with.kxtest")));
    ASSERT_EQ(loader.GetState(), KX3DGroupLoader::Loaded);
    ASSERT_EQ(loader.children.count, 2);
    R<KX3DShadow> shadow;
    shadow.SafeSet(loader.children[1].object);
    ASSERT_TRUE(shadow);
    EXPECT_NEAR(shadow->sphere.centre.x, 10, 1e-3);
    EXPECT_NEAR(shadow->sphere.centre.y, 20, 1e-3);
    EXPECT_NEAR(shadow->sphere.centre.z, 10, 1e-3);
    EXPECT_EQ(shadow->sphere.radius, 75);
  }
  for (char const* name : {"without.kxtest", "broken.kxtest"}) {
    SCOPED_TRACE(name);
    // The shadow's look-up leaves the thread's error list as the load left it.
    KX3DGroupLoader loader(KXTest::FromUtf8(dir.File(name)));
    EXPECT_EQ(loader.GetState(), KX3DGroupLoader::Loaded);
    EXPECT_EQ(loader.children.count, 1);
    EXPECT_FALSE(KXTest::HasErrorKey("InvalidData"));
    KXError const& errors = KXError::GetLastError();
    for (KXInteger i = 0; i < errors.GetCount(); ++i)
      for (KXString const& argument : errors[i].arguments.GetList())
        EXPECT_EQ(KXTest::Utf8(argument).find(".kxs"), std::string::npos) << KXTest::Utf8(argument);
  }
  R<KX3DShadow> none(new KX3DShadow);
  KXObjectDeleteHandler<KX3DShadow> const made(none);
  EXPECT_EQ(KX3DShadow::Create(KXTest::FromUtf8(dir.File("without.kxtest")), KXBox(), none), 1);
  EXPECT_FALSE(none);
  KXCMDerivedData::Get()->RemoveAll();
  KX3DGroupLoader::_GetBoxCache().RemoveAll();
}

namespace {

class FanPainter : public KXTestNullPainter {
 public:
  std::vector<TexturedVertex> fan;
  int triangles = 0;
  int Draw3DFan(TexturedVertex const* vertices, int count, KXTransform3 const* transform) override {
    EXPECT_EQ(transform, nullptr);
    triangles = count;
    fan.assign(vertices, vertices + count + 2);
    return 0;
  }
  ZMode GetZMode() const { return _zMode; }
};

}  // namespace

TEST(KX3DShadowTest, TheSquareIsPaintedUnlitOverTheFloor) {
  KX3DShadow shadow;
  KXBox const box(KXPoint3(0, 0, 0), KXPoint3(100, 200, 50));
  ASSERT_EQ(Read(shadow, box, ShadowFile(KX3DShadow::kMagic, 2, {30, 1, 2, 3}, MaskPng())), 0);
  FanPainter painter;
  painter.SetLightningMode(KX3DPainter::Lit);
  (void)shadow.Paint(painter);
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Unlit);
  EXPECT_EQ(painter.GetZMode(), KX3DPainter::ZTest);
  R<KX3DMaterial> const material = painter.GetMaterial();
  ASSERT_TRUE(material);
  EXPECT_EQ(material->diffusion, 1.0f);
  EXPECT_EQ(material->opacity, 0.95f);
  ASSERT_TRUE(material->texture);
  EXPECT_EQ(material->texture->image.Get(), &shadow.image);
  EXPECT_EQ(material->textureOperator.scaleX, 1.0f);
  ASSERT_EQ(painter.triangles, 2);
  float const expected[4][4] = {{-29, -28, 0, 0}, {-29, 32, 0, 1}, {31, 32, 1, 1}, {31, -28, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(painter.fan[i].x, expected[i][0]);
    EXPECT_EQ(painter.fan[i].y, expected[i][1]);
    EXPECT_EQ(painter.fan[i].z, 13);
    EXPECT_EQ(painter.fan[i].nz, 1);
    EXPECT_EQ(painter.fan[i].u, expected[i][2]);
    EXPECT_EQ(painter.fan[i].v, expected[i][3]);
  }
}

TEST(KX3DShadowTest, GenerateWritesASoftMaskUnderTheModel) {
  // A low table: a 1000 x 1000 top at 100 on a thin leg down to the floor.
  KXTest::TempDir dir;
  std::string const scene = dir.File("table.txt"), base = dir.File("table");
  KXTest::WriteFile(scene,
                    "tri -500 -500 100 500 -500 100 500 500 100\n"
                    "tri -500 -500 100 500 500 100 -500 500 100\n"
                    "tri -5 0 0 5 0 0 0 0 100\n");
  KXTest::RunResult made = KXTest::Probe({"shadow-generate", scene, base});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string const first = KXTest::ReadFile(base + ".kxs");
  ASSERT_EQ(KXTest::Probe({"shadow-generate", scene, base}).status, 0);
  EXPECT_EQ(KXTest::ReadFile(base + ".kxs"), first) << "the rays' own generator: the same file twice";

  // Read by an outside reader: the header, then a 128 x 128 grey JPEG,
  // white on its border, dark under the top and white far from it.
  KXTest::RunResult r = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import io, math, struct, sys\n"
       "from PIL import Image\n"
       "d = open(sys.argv[1], 'rb').read()\n"
       "magic, version, s, cx, cy, z0 = struct.unpack('<IIffff', d[:24])\n"
       "im = Image.open(io.BytesIO(d[24:]))\n"
       "g = im.convert('L')\n"
       "border = min([g.getpixel((i, 0)) for i in range(128)] + [g.getpixel((0, i)) for i in range(128)] +\n"
       "             [g.getpixel((127, i)) for i in range(128)] + [g.getpixel((i, 127)) for i in range(128)])\n"
       "r = math.sqrt(1000 ** 2 + 1000 ** 2 + 100 ** 2) / 2\n"
       "expected = math.sqrt((1000 + r) ** 2 - 50 ** 2)\n"
       "print('%x %d %d %d' % (magic, version, abs(s - expected) < 0.01 * expected, max(abs(cx), abs(cy), abs(z0)) < 1))\n"
       "print(im.size, im.format, border >= 245, g.getpixel((64, 64)) < 128, g.getpixel((64, 2)) >= 245)\n",
       base + ".kxs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "78653214 2 1 1\n(128, 128) JPEG True True True\n");

  // And read back as a shadow.
  R<KX3DShadow> shadow;
  ASSERT_EQ(KX3DShadow::Create(KXTest::FromUtf8(base), KXBox(), shadow), 0) << KXTest::ErrorKeys();
  KXObjectDeleteHandler<KX3DShadow> const owned(shadow);
  EXPECT_NEAR(shadow->sphere.radius, 1708.1f, 1);
  EXPECT_NEAR(shadow->sphere.centre.z, 10, 0.1);
}
