// HDR images: the file against a Python struct/zlib oracle both ways, the
// refused files, and the plain and display conversions.

#include <gtest/gtest.h>

#include <string>

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXUIGammaRamp.h"
#include "KXUIHDRImage.h"
#include "KXUIImageData.h"

namespace {

std::string const kOracle = std::string(KX_TEST_DATA) + "/kx_image_oracle.py";

TEST(KXUIHDRImageTest, SavedFilesReadAsPythonReadsThem) {
  KXTest::TempDir folder;
  struct Case {
    int w, h, layers;
  } const cases[] = {{2, 1, 1}, {5, 3, 2}, {4, 4, 0}};
  for (Case const& c : cases) {
    std::string path = folder.File("image.hdr");
    KXTest::RunResult saved =
        KXTest::Probe({"hdr-save", std::to_string(c.w), std::to_string(c.h), std::to_string(c.layers), path});
    ASSERT_EQ(saved.status, 0) << saved.err;
    KXTest::RunResult check = KXTest::Run({"/usr/bin/python3", kOracle, "hdr-check", path, std::to_string(c.w),
                                           std::to_string(c.h), std::to_string(c.layers)});
    EXPECT_EQ(check.status, 0) << check.err;
    // Read back: the same floats.
    KXTest::RunResult loaded = KXTest::Probe({"hdr-load", path});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out.substr(0, loaded.out.find('\n')),
              std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.layers));
  }
  // 2 x 1 with one layer: the second pixel and its layer value.
  ASSERT_EQ(KXTest::Probe({"hdr-save", "2", "1", "1", folder.File("small.hdr")}).status, 0);
  EXPECT_EQ(KXTest::Probe({"hdr-load", folder.File("small.hdr")}).out, "2 1 1\n0.5 0 0 0\n1.5 0.25 0.125 1\n");
}

TEST(KXUIHDRImageTest, VersionsAndRefusedFiles) {
  KXTest::TempDir folder;
  // Version 1 has no layer count: its stream starts at 16.
  ASSERT_EQ(KXTest::Run({"/usr/bin/python3", kOracle, "hdr-write", folder.File("v1.hdr"), "1", "2", "1", "3"}).status,
            0);
  EXPECT_EQ(KXTest::Probe({"hdr-load", folder.File("v1.hdr")}).out, "2 1 0\n0.5 0 0\n1.5 0.25 0.125\n");
  ASSERT_EQ(KXTest::Run({"/usr/bin/python3", kOracle, "hdr-write", folder.File("v3.hdr"), "3", "2", "1", "0"}).status,
            0);
  KXTest::RunResult v3 = KXTest::Probe({"hdr-load", folder.File("v3.hdr")});
  EXPECT_EQ(v3.status, 1);
  EXPECT_EQ(v3.err, "Load.UnsupportedVersion\n");

  KXUIHDRImage image;
  ASSERT_EQ(image.Create(3, 2, 1), 0);
  KXStreamBufferMemory saved;
  ASSERT_EQ(image.Save(saved), 0);
  std::string bytes(reinterpret_cast<char const*>(saved.GetBuffer()), static_cast<size_t>(saved.GetSize64()));

  struct Case {
    std::string data;
    char const* key;
  } const cases[] = {
      {"abcdabcdabcdabcdabcd", "Load.BadFormat"},
      {bytes.substr(0, 6), "Read.OutOfBound"},
      {bytes.substr(0, 18), "Read.OutOfBound"},
      {bytes.substr(0, bytes.size() - 6), "Read.Truncated"},
      {bytes.substr(0, 20) + std::string(30, 'x'), "Read.ZError"},
      // Beyond the caps: a side, the layer count.
      {std::string("\x72\x08\x12\x00\x02\x00\x00\x00\x01\x40\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 20),
       "Load.TooLarge"},
      {std::string("\x72\x08\x12\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x11\x00\x00\x00", 20),
       "Load.TooLarge"},
  };
  for (Case const& c : cases) {
    KXStreamBufferConst stream(c.data.data(), static_cast<unsigned>(c.data.size()));
    SCOPED_TRACE(c.key);
    EXPECT_FAILS_WITH(image.Load(stream), c.key);
  }
  // A size of 0 is an empty image, read with success.
  std::string empty("\x72\x08\x12\x00\x02\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x01\x00\x00\x00", 20);
  KXStreamBufferConst stream(empty.data(), 20);
  EXPECT_EQ(image.Load(stream), 0);
  EXPECT_EQ(image.GetPixels(), nullptr);
}

TEST(KXUIHDRImageTest, Conversions) {
  KXUIHDRImage image;
  ASSERT_EQ(image.Create(3, 1, 2), 0);
  image.At(0, 0) = KXUIFColor(2.0f, 0.5f, 0.0f);
  image.At(1, 0) = KXUIFColor(0.25f, 1.0f, 0.75f);
  image.At(2, 0) = KXUIFColor(0.1f, 0.2f, 0.3f);
  KXUIImageData plain;
  ASSERT_EQ(image.Get(plain), 0);
  EXPECT_EQ(plain.At(0, 0), KXUIColor(0xFFFF7F00));

  // The default effect gives the plain conversion.
  KXUIImageData shown;
  ASSERT_EQ(shown.Create(3, 1), 0);
  KXUIHDRImage::Effect effect;
  image.Get(shown, effect);
  for (KXInteger x = 0; x < 3; ++x) EXPECT_EQ(shown.At(x, 0), plain.At(x, 0)) << x;

  // Coverage from layer 1, blended over the background; an index past the
  // layers is no coverage at all.
  image.GetLayer(1)[1] = 0.5f;
  effect.coverageLayer = 1;
  effect.background = KXUIColor(0xFF000000);
  image.Get(shown, effect);
  EXPECT_EQ(shown.At(0, 0), KXUIColor(0xFF000000));  // coverage 0: the background
  EXPECT_EQ(shown.At(1, 0), KXUIColor(0xFF1F7E5E));
  effect.coverageLayer = 2;
  image.Get(shown, effect);
  EXPECT_EQ(shown.At(1, 0), plain.At(1, 0));
  effect.coverageLayer = 99;
  image.Get(shown, effect);
  EXPECT_EQ(shown.At(1, 0), plain.At(1, 0));

  // Exposure, and only the given rectangle.
  effect = KXUIHDRImage::Effect();
  effect.exposure = 2;
  shown.Fill(KXUIColor(0));
  KXRect part(1, 0, 2, 1);
  image.Get(shown, effect, &part);
  EXPECT_EQ(shown.At(0, 0), KXUIColor(0));
  EXPECT_EQ(shown.At(1, 0), KXUIColor(0xFF7FFFFF));
  EXPECT_EQ(shown.At(2, 0), KXUIColor(0));

  KXUIGammaRamp ramp(2.2f);
  EXPECT_EQ(ramp[128], 186);
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[255], 255);
  KXUIGammaRamp identity(1);
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);

  // From 32-bit pixels with the alpha as a layer, and copied into a larger image.
  KXUIImageData data;
  ASSERT_EQ(data.Create(1, 1), 0);
  data.At(0, 0) = KXUIColor(0x33FF0000);
  KXUIHDRImage small, large;
  ASSERT_EQ(small.Set(data, 1), 0);
  EXPECT_EQ(small.GetLayerCount(), 1);
  EXPECT_FLOAT_EQ(small.GetLayer(0)[0], 0.2f);
  ASSERT_EQ(large.Create(3, 3, 2), 0);
  large.BitBlt(small, 2, 1);
  EXPECT_EQ(large.At(2, 1).r, 1.0f);
  EXPECT_FLOAT_EQ(large.GetLayer(0)[2 + 3], 0.2f);
  EXPECT_EQ(large.GetLayer(1)[2 + 3], 0.0f);
}

}  // namespace
