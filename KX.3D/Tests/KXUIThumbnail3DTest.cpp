// Thumbnails of 3D files: the kinds declared and made (exact upper-case
// comparison), native and VRML files rendered over a transparent background
// (the alpha against a numpy ray cast of the same scene), a native file
// whose root is not a scene, and unreadable files.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "KX3DGroup.h"
#include "KX3Format.h"
#include "KXFactories.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImageData.h"
#include "KXUIThumbnail3D.h"

namespace {

std::string const kScene =
    "view 0 -500 300 0 0.8574929 -0.5144958 0.1 0 1 0.6\n"
    "material 0 0 1 1\n"
    "tri -200 -200 0 200 -200 0 200 200 0\n"
    "tri -200 -200 0 200 200 0 -200 200 0\n"
    "material 120 1 0.5 1\n"
    "tri -50 -50 50 50 -50 50 40 60 120\n";

KXStreamBufferMemory* Bytes(std::string const& text) {
  auto* stream = new KXStreamBufferMemory;
  EXPECT_EQ(stream->Write(text.data(), unsigned(text.size())), 0);
  EXPECT_EQ(stream->SetPos64(0), 0);
  return stream;
}

}  // namespace

TEST(KXUIThumbnail3DTest, KindsAndTheRegistry) {
  KXUIThumbnail3D maker;
  KXTList<KXString> kinds;
  ASSERT_EQ(maker.GetType(kinds), 0);
  ASSERT_EQ(kinds.GetCount(), 3);
  EXPECT_EQ(kinds[0], KXString(u"KX3"));
  EXPECT_EQ(kinds[1], KXString(u"WRL"));
  EXPECT_EQ(kinds[2], KXString(u"OBJ"));
  KXTList<KXString> names;
  ASSERT_EQ(KXUIThumbnailFactoryFactoryEnum(names), 0);
  ASSERT_GE(names.GetCount(), 1);
  EXPECT_EQ(names[0], KXString(u"KXUIThumbnail3D"));

  // Declared but not made, and compared exactly: the image stays as it was.
  for (char16_t const* kind : {u"OBJ", u"kx3", u"Wrl", u"PNG"}) {
    SCOPED_TRACE(KXTest::Utf8(KXString(kind)));
    KXUIImageData image;
    ASSERT_EQ(image.Create(8, 8), 0);
    image.At(3, 3) = KXUIColor(0u);
    KXObjectDeleteHandler<KXStreamBufferMemory> stream(Bytes("anything"));
    EXPECT_FAILS_WITH(maker.CreateThumbnail(KXString(u"model.x"), KXString(kind), *stream, image),
                      "HandleThumbnail.UnkownType");
    EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments.GetList()[0]), "model.x");
    EXPECT_EQ(image.At(3, 3).value, 0u);
  }
}

TEST(KXUIThumbnail3DTest, ANativeFileWhoseRootIsNotASceneLeavesTheImage) {
  KX3DGroup group;
  KXStreamBufferMemory file;
  KX3Format format;
  ASSERT_EQ(format.StreamAll(file, R<KXObject>(&group), nullptr, nullptr), 0);
  ASSERT_EQ(file.SetPos64(0), 0);
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  for (KXInteger i = 0; i < 16; ++i) image.GetPixels()[i] = KXUIColor(0x12345678u);
  KXUIThumbnail3D maker;
  ASSERT_EQ(maker.CreateThumbnail(KXString(u"g.kx3"), KXUIThumbnail3D::KX3, file, image), 0) << KXTest::ErrorKeys();
  for (KXInteger i = 0; i < 16; ++i) EXPECT_EQ(image.GetPixels()[i].value, 0x12345678u);

  // Unreadable files fail with their reader's reason.
  KXObjectDeleteHandler<KXStreamBufferMemory> junk(Bytes("not a native file at all"));
  KXError::GetLastError().Clear();
  EXPECT_EQ(maker.CreateThumbnail(KXString(u"j.kx3"), KXUIThumbnail3D::KX3, *junk, image), 1);
  EXPECT_GT(KXError::GetLastError().GetCount(), 0);
  KXObjectDeleteHandler<KXStreamBufferMemory> broken(Bytes("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { "));
  EXPECT_FAILS_WITH(maker.CreateThumbnail(KXString(u"b.wrl"), KXUIThumbnail3D::WRL, *broken, image),
                    "Parse.SyntaxError");
}

TEST(KXUIThumbnail3DTest, AVRMLFileIsFramedAndRendered) {
  KXObjectDeleteHandler<KXStreamBufferMemory> square(Bytes(
      "#VRML V2.0 utf8\nGroup { children [ Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
      "geometry IndexedFaceSet { solid FALSE coord Coordinate { point [ 0 0 0, 2 0 0, 2 2 0, 0 2 0 ] }\n"
      "coordIndex [ 0 1 2 3 -1 ] } } ] }\n"));
  KXUIImageData image;
  ASSERT_EQ(image.Create(32, 32), 0);
  KXUIThumbnail3D maker;
  ASSERT_EQ(maker.CreateThumbnail(KXString(u"s.wrl"), KXUIThumbnail3D::WRL, *square, image), 0) << KXTest::ErrorKeys();
  int covered = 0;
  for (KXInteger i = 0; i < 32 * 32; ++i) covered += (image.GetPixels()[i].value >> 24) > 0;
  EXPECT_GT(covered, 16) << "the reframed square shows";
  EXPECT_LT(covered, 32 * 32) << "over a transparent background";
}

TEST(KXUIThumbnail3DTest, ProbeThumbnailAlphaAgreesWithNumpyRayCast) {
  KXTest::TempDir dir;
  std::string const scene = dir.File("scene.txt"), model = dir.File("model.kx3"), png = dir.File("thumb.png");
  KXTest::WriteFile(scene, kScene);
  KXTest::RunResult saved = KXTest::Probe({"scene-save", scene, model});
  ASSERT_EQ(saved.status, 0) << saved.err;
  KXTest::RunResult made = KXTest::Probe({"thumbnail", model, "48", "36", png});
  ASSERT_EQ(made.status, 0) << made.err;
  KXTest::RunResult oracle =
      KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/thumbnail_oracle.py", scene, png, "4"});
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  std::istringstream words(oracle.out);
  int differs = -1, covered = 0, empty = 0;
  words >> differs >> covered >> empty;
  EXPECT_GT(covered, 200);
  EXPECT_GT(empty, 100);
  EXPECT_LE(differs, 48 * 36 / 200) << oracle.out;
  // The kind comes from the extension in upper case; a lower-case kind is
  // another kind only inside the maker.
  KXTest::RunResult obj = KXTest::Probe({"thumbnail", scene, "8", "8", dir.File("x.png")});
  EXPECT_NE(obj.status, 0);
  EXPECT_NE(obj.err.find("HandleThumbnail.UnkownType"), std::string::npos) << obj.err;
}
