// Pixel buffers: the copies, flips, samples, splits and lines on small
// buffers; the codecs against outside references: PIL for PNG decoding,
// djpeg for JPEG decoding, cjpeg for JPEG encoding, pngcheck for the PNG
// writer, with the fixtures written by Tests/Data/kx_image_oracle.py.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace {

std::string const kOracle = std::string(KX_TEST_DATA) + "/kx_image_oracle.py";

// A w x h buffer whose pixel (x, y) is the word 0xFF000000 | y << 8 | x.
void Numbered(KXUIImageData& data, KXInteger w, KXInteger h) {
  ASSERT_EQ(data.Create(w, h), 0);
  for (KXInteger y = 0; y < h; ++y)
    for (KXInteger x = 0; x < w; ++x) data.At(x, y) = KXUIColor(0xFF000000u | y << 8 | x);
}

TEST(KXUIImageDataTest, CreateCopyAndSizes) {
  KXUIImageData data;
  EXPECT_EQ(data.Create(0, 5), 0);
  EXPECT_EQ(data.GetPixels(), nullptr);
  EXPECT_EQ(data.GetWidth(), 0);
  ASSERT_EQ(data.Create(3, 2), 0);
  EXPECT_EQ(data.GetMemorySize(), 24);
  EXPECT_EQ(data.GetSize(), KXVector2(3, 2));
  data.Fill(KXUIColor(0x11223344));
  KXUIImageData copy;
  ASSERT_EQ(copy.Create(data), 0);
  EXPECT_EQ(copy.At(2, 1), KXUIColor(0x11223344));
  EXPECT_NE(copy.GetPixels(), data.GetPixels());
  EXPECT_EQ(copy.Create(copy), 0);
  EXPECT_EQ(copy.At(2, 1), KXUIColor(0x11223344));
  // A byte count beyond 32 bits fails like an exhausted allocation.
  EXPECT_FAILS_WITH(copy.Create(65536, 65536), "KXUIImageData.Create.Failed");
  EXPECT_EQ(copy.GetPixels(), nullptr);
  EXPECT_EQ(copy.GetHeight(), 0);
}

TEST(KXUIImageDataTest, Flips) {
  KXUIImageData data;
  Numbered(data, 3, 3);
  data.FlipV();
  EXPECT_EQ(data.At(1, 0).value, 0xFF000201u);
  EXPECT_EQ(data.At(1, 1).value, 0xFF000101u);  // the middle row stays
  data.FlipH();
  EXPECT_EQ(data.At(0, 0).value, 0xFF000202u);
  data.FlipD();
  EXPECT_EQ(data.At(0, 2).value, 0xFF000200u);
  EXPECT_EQ(data.At(2, 0).value, 0xFF000002u);
  KXUIImageData tall;
  Numbered(tall, 2, 3);
  tall.FlipD();  // not square: unchanged
  EXPECT_EQ(tall.At(1, 2).value, 0xFF000201u);
}

TEST(KXUIImageDataTest, ClippedCopies) {
  KXUIImageData source, dest;
  Numbered(source, 10, 10);
  ASSERT_EQ(dest.Create(5, 5), 0);
  dest.Fill(KXUIColor(0));
  dest.BitBlt(source, -3, -3, 0, 0, 10, 10, 0);
  for (KXInteger y = 0; y < 5; ++y)
    for (KXInteger x = 0; x < 5; ++x) EXPECT_EQ(dest.At(x, y), source.At(x + 3, y + 3)) << x << "," << y;

  // A source position before the source moves the destination instead.
  dest.Fill(KXUIColor(0));
  dest.BitBlt(source, 0, 0, -2, -1, 4, 4, 0);
  EXPECT_EQ(dest.At(1, 0), KXUIColor(0));
  EXPECT_EQ(dest.At(2, 1), source.At(0, 0));
  EXPECT_EQ(dest.At(3, 3), source.At(1, 2));
  EXPECT_EQ(dest.At(4, 4), KXUIColor(0));

  // Blending: the source is painted over the destination.
  KXUIImageData over;
  ASSERT_EQ(over.Create(1, 1), 0);
  over.Fill(KXUIColor(0xFFFFFFFF));
  dest.Fill(KXUIColor(0xFF000000));
  dest.BitBlt(over, 4, 4, 0, 0, 1, 1, 1);
  EXPECT_EQ(dest.At(4, 4), KXUIColor(0xFFFEFEFE));
  EXPECT_EQ(dest.BitBlt(over, 9, 9, 0, 0, 1, 1, 0), 0);  // entirely outside
}

TEST(KXUIImageDataTest, ScaledCopies) {
  // Doubling a 2 x 2 into 3 x 3: the corners land on the corners and the
  // middle is the bilinear mean, with 12-bit weights.
  KXUIImageData source, dest;
  ASSERT_EQ(source.Create(2, 2), 0);
  source.At(0, 0) = KXUIColor(0xFF000000);
  source.At(1, 0) = KXUIColor(0xFF0000FF);
  source.At(0, 1) = KXUIColor(0xFF00FF00);
  source.At(1, 1) = KXUIColor(0xFFFF0000);
  ASSERT_EQ(dest.Create(3, 3), 0);
  dest.BitBlt(source, 0);
  EXPECT_EQ(dest.At(0, 0), source.At(0, 0));
  EXPECT_EQ(dest.At(2, 0), source.At(1, 0));
  EXPECT_EQ(dest.At(2, 2), source.At(1, 1));
  EXPECT_EQ(dest.At(1, 0).value, 0xFF00007Fu);
  EXPECT_EQ(dest.At(1, 1).value, 0xFF3F3F3Fu);
  // A source span of one pixel copies nothing; equal sizes take the clipped copy.
  dest.Fill(KXUIColor(0));
  dest.BitBlt(source, KXRect(0, 0, 1, 2), KXRect(0, 0, 3, 3), 0);
  EXPECT_EQ(dest.At(0, 0), KXUIColor(0));
  dest.BitBlt(source, KXRect(0, 0, 2, 2), KXRect(1, 1, 3, 3), 0);
  EXPECT_EQ(dest.At(2, 2), source.At(1, 1));
  // Shrinking takes every other pixel at the exact steps.
  KXUIImageData big, small;
  Numbered(big, 9, 9);
  ASSERT_EQ(small.Create(5, 5), 0);
  small.BitBlt(big, 0);
  EXPECT_EQ(small.At(4, 4), big.At(8, 8));
  EXPECT_EQ(small.At(2, 1), big.At(4, 2));
}

TEST(KXUIImageDataTest, BilinearSamples) {
  KXUIImageData data;
  EXPECT_EQ(data.GetPixelInterpol(0.5f, 0.5f), KXUIColor(0));
  ASSERT_EQ(data.Create(2, 2), 0);
  data.At(0, 0) = KXUIColor(0x00000000);
  data.At(1, 0) = KXUIColor(0x000000FF);
  data.At(0, 1) = KXUIColor(0x0000FF00);
  data.At(1, 1) = KXUIColor(0x00FF0000);
  EXPECT_EQ(data.GetPixelInterpol(0, 0), data.At(0, 0));
  EXPECT_EQ(data.GetPixelInterpol(1.0f, 1.0f), data.At(0, 0));  // repeated
  EXPECT_EQ(data.GetPixelInterpol(0.5f, 0).value, 0x0000007Fu);
  EXPECT_EQ(data.GetPixelInterpol(0.5f, 0.5f).value, 0x003F3F3Fu);
  EXPECT_EQ(data.GetPixelInterpol(-0.5f, 0).value, 0x0000007Fu);
  EXPECT_EQ(data.GetPixelInterpol(-1e-9f, 0).value, 0x000000FFu);  // just below 1: the last pixel
  KXUIImageData row;
  ASSERT_EQ(row.Create(3, 1), 0);
  row.At(0, 0) = KXUIColor(0);
  row.At(1, 0) = KXUIColor(0x00000080);
  row.At(2, 0) = KXUIColor(0x000000FF);
  EXPECT_EQ(row.GetPixelInterpol(0.75f, 0).value, 0x000000BFu);
}

TEST(KXUIImageDataTest, SplitsBetweenMarkers) {
  KXUIColor const marker(0xFFFF00FF);
  struct Case {
    KXInteger width;
    std::vector<KXInteger> markerColumns;
    std::vector<std::pair<KXInteger, KXInteger>> bands;
  } const cases[] = {
      {5, {2}, {{0, 2}, {3, 5}}},
      {5, {0}, {{0, 5}}},  // column 0 never separates
      {9, {3, 6}, {{0, 3}, {4, 6}, {7, 9}}},
      {6, {2, 3}, {{0, 2}, {3, 3}, {4, 6}}},  // adjacent markers: an empty band
      {4, {3}, {{0, 3}}},
  };
  for (Case const& c : cases) {
    KXUIImageData data;
    ASSERT_EQ(data.Create(c.width, 3), 0);
    data.Fill(KXUIColor(0xFF000000));
    for (KXInteger x : c.markerColumns)
      for (KXInteger y = 0; y < 3; ++y) data.At(x, y) = marker;
    KXTList<KXRect> rects;
    data.GetHorizontalSplits(marker, rects);
    ASSERT_EQ(rects.GetCount(), static_cast<KXInteger>(c.bands.size())) << c.width;
    for (size_t i = 0; i < c.bands.size(); ++i) {
      EXPECT_EQ(rects[static_cast<KXInteger>(i)],
                KXRect(static_cast<KXFloat>(c.bands[i].first), 0, static_cast<KXFloat>(c.bands[i].second), 3));
    }
    // The same across rows of the transposed picture.
    KXUIImageData turned;
    ASSERT_EQ(turned.Create(c.width, c.width), 0);
    turned.Fill(KXUIColor(0xFF000000));
    for (KXInteger y : c.markerColumns)
      for (KXInteger x = 0; x < c.width; ++x) turned.At(x, y) = marker;
    KXTList<KXRect> rows;
    turned.GetVerticalSplits(marker, rows);
    ASSERT_EQ(rows.GetCount(), static_cast<KXInteger>(c.bands.size()));
    EXPECT_EQ(rows[0].bottom, static_cast<KXFloat>(c.bands[0].second));
  }
}

TEST(KXUIImageDataTest, AntiAliasedLines) {
  KXUIImageData data;
  ASSERT_EQ(data.Create(8, 8), 0);
  data.Fill(KXUIColor(0xFF000000));
  KXPoint2 const horizontal[] = {{1, 2}, {6, 2}};
  data.DrawLineAA(KXUIColor(0xFFFFFFFF), horizontal, 2);
  // A line on pixel row 2: full coverage inside, half at the two ends.
  EXPECT_EQ(data.At(3, 2).value, 0xFFFEFEFEu);
  EXPECT_EQ(data.At(3, 3).value, 0xFF000000u);
  EXPECT_EQ(data.At(1, 2).value, 0xFF7E7E7Eu);
  EXPECT_EQ(data.At(0, 2).value, 0xFF000000u);
  // Steep lines swap the axes; points outside are skipped.
  KXPoint2 const steep[] = {{5, -3}, {5.5f, 20}};
  data.DrawLineAA(KXUIColor(0xFFFFFFFF), steep, 2);
  EXPECT_GT(data.At(5, 5).GetRed(), 0x70u);
  KXPoint2 const same[] = {{2, 6}, {2, 6}};
  data.DrawLineAA(KXUIColor(0xFFFFFFFF), same, 2);
}

// The codecs: fixtures made once per run.
class KXUIImageDataCodecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new KXTest::TempDir;
    KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", kOracle, "png-fixtures", folder->Path()});
    ASSERT_EQ(r.status, 0) << r.err << " (install python3-pil)";
    r = KXTest::Run({"/usr/bin/python3", kOracle, "jpeg-fixtures", folder->Path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static std::string File(std::string const& name) { return folder->File(name); }
  static KXTest::TempDir* folder;
};
KXTest::TempDir* KXUIImageDataCodecTest::folder = nullptr;

TEST_F(KXUIImageDataCodecTest, PNGLayoutsDecodeAsPILDoes) {
  for (char const* name :
       {"rgba8", "rgba16", "rgb8", "rgb16", "palette", "palette_trns", "grey8", "greyalpha8", "interlaced"}) {
    std::string path = File(std::string(name) + ".png");
    KXTest::RunResult ours = KXTest::Probe({"image-dump", path});
    KXTest::RunResult pil = KXTest::Run({"/usr/bin/python3", kOracle, "dump", path});
    ASSERT_EQ(ours.status, 0) << name << ": " << ours.err;
    ASSERT_EQ(pil.status, 0) << pil.err;
    EXPECT_EQ(ours.out, pil.out) << name;
  }
}

TEST_F(KXUIImageDataCodecTest, RefusedAndDamagedFiles) {
  KX_REQUIRE_PROGRAM("cjpeg", "libjpeg-turbo-progs");
  KXUIImageData data;
  EXPECT_FAILS_WITH(data.LoadFile(KXFilePath(KXTest::FromUtf8(File("palette4.png")))), "LoadPNG.UnsupportedBitDepth");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[0], KXString(u"4"));
  EXPECT_FAILS_WITH(data.LoadFile(KXFilePath(KXTest::FromUtf8(File("picture.gif")))), "Load.UnknownFormat");
  EXPECT_EQ(data.GetPixels(), nullptr);
  EXPECT_FAILS_WITH(data.LoadFile(KXFilePath(KXTest::FromUtf8(File("truncated.png")))), "LoadPNG.Corrupt");
  EXPECT_EQ(data.GetPixels(), nullptr);

  // A damaged JPEG body and a truncated one end cleanly, the buffer empty.
  std::string jpeg = KXTest::Run({"cjpeg", "-baseline", File("source.ppm")}).out;
  ASSERT_GT(jpeg.size(), 400u);
  std::string cut = jpeg.substr(0, jpeg.size() - 200);
  KXStreamBufferConst truncated(cut.data(), static_cast<unsigned>(cut.size()));
  EXPECT_FAILS_WITH(data.Load(truncated), "LoadJPEG.Corrupt");
  EXPECT_EQ(data.GetPixels(), nullptr);
  std::string header = jpeg.substr(0, 20);
  KXStreamBufferConst headerOnly(header.data(), static_cast<unsigned>(header.size()));
  EXPECT_FAILS_WITH(data.Load(headerOnly), "LoadJPEG.InvalidFormat");
  std::string progressive = KXTest::Run({"cjpeg", "-progressive", File("source.ppm")}).out;
  KXStreamBufferConst stream(progressive.data(), static_cast<unsigned>(progressive.size()));
  EXPECT_FAILS_WITH(data.Load(stream), "LoadJPEG.InvalidFormatProgressive");

  // The codec is chosen from the first bytes only; the position comes back.
  unsigned char const png[] = {0x89, 'P', 'N', 'G', 0, 0};
  unsigned char const jpg[] = {0xFF, 0xD8, 'x', 'y'};
  KXInteger codec = -1;
  KXStreamBufferConst pngStream(png, sizeof png), jpgStream(jpg, sizeof jpg);
  EXPECT_EQ(KXUIImageData::GetCodec(pngStream, codec), 0);
  EXPECT_EQ(codec, KXUIImageData::PNG);
  uint64_t position = 9;
  EXPECT_EQ(pngStream.GetPos64(position), 0);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(KXUIImageData::GetCodec(jpgStream, codec), 0);
  EXPECT_EQ(codec, KXUIImageData::JPEG80);
  KXStreamBufferConst gif("GIF89a", 6);
  EXPECT_FAILS_WITH(KXUIImageData::GetCodec(gif, codec), "GetCodec.UnknownFormat");
}

// A PNG header (signature and IHDR) of any size, with its checksum; the
// decoder refuses sizes beyond the caps before allocating anything.
std::string PngHeader(uint32_t w, uint32_t h) {
  auto be = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string body = "IHDR" + be(w) + be(h) + std::string("\x08\x06\x00\x00\x00", 5);
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : body) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + body + be(~crc);
}

TEST_F(KXUIImageDataCodecTest, OversizedPicturesAreRefusedFromTheirHeader) {
  KX_REQUIRE_PROGRAM("cjpeg", "libjpeg-turbo-progs");
  struct Case {
    uint32_t w, h;
    char const* key;
  } const cases[] = {{16385, 1, "LoadPNG.TooLarge"},
                     {1, 16385, "LoadPNG.TooLarge"},
                     {16384, 16385, "LoadPNG.TooLarge"},
                     {16384, 16384, "LoadPNG.Corrupt"}};  // within the caps: fails later, on the missing data
  for (Case const& c : cases) {
    std::string file = PngHeader(c.w, c.h);
    KXStreamBufferConst stream(file.data(), static_cast<unsigned>(file.size()));
    KXUIImageData data;
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_FAILS_WITH(data.Load(stream), c.key);
  }
  // JPEG: the frame header's height and width, patched in a real file.
  std::string jpeg = KXTest::Run({"cjpeg", "-baseline", File("source.ppm")}).out;
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(0x40);  // height 0x4015 = 16405
  KXStreamBufferConst stream(jpeg.data(), static_cast<unsigned>(jpeg.size()));
  KXUIImageData data;
  EXPECT_FAILS_WITH(data.Load(stream), "LoadJPEG.TooLarge");
}

TEST_F(KXUIImageDataCodecTest, JPEGDecodesAsDjpegDoes) {
  KX_REQUIRE_PROGRAM("djpeg", "libjpeg-turbo-progs");
  struct Case {
    char const* name;
    std::vector<std::string> options;
  } const cases[] = {{"444", {"-sample", "1x1"}}, {"420", {}}, {"grey", {"-grayscale"}}};
  for (Case const& c : cases) {
    std::vector<std::string> argv{"cjpeg", "-baseline", "-outfile", File(std::string(c.name) + ".jpg")};
    argv.insert(argv.begin() + 1, c.options.begin(), c.options.end());
    argv.push_back(File("source.ppm"));
    ASSERT_EQ(KXTest::Run(argv).status, 0);
    KXTest::RunResult reference = KXTest::Run({"djpeg", "-ppm", File(std::string(c.name) + ".jpg")});
    ASSERT_EQ(reference.status, 0);
    // djpeg's P5 or P6 samples against our words.
    std::string const& ppm = reference.out;
    bool grey = ppm[1] == '5';
    size_t at = 0;
    for (int fields = 0; fields < 4; ++at)
      if (ppm[at] == '\n' || ppm[at] == ' ') ++fields;
    KXUIImageData data;
    ASSERT_EQ(data.LoadFile(KXFilePath(KXTest::FromUtf8(File(std::string(c.name) + ".jpg")))), 0);
    ASSERT_EQ(data.GetWidth(), 37);
    ASSERT_EQ(data.GetHeight(), 21);
    int differences = 0;
    for (KXInteger i = 0; i < 37 * 21; ++i) {
      unsigned char const* s = reinterpret_cast<unsigned char const*>(ppm.data() + at + (grey ? i : 3 * i));
      KXUIColor expected =
          grey ? KXUIColor::FromARGB(255, s[0], s[0], s[0]) : KXUIColor::FromARGB(255, s[0], s[1], s[2]);
      differences += data.GetPixels()[i] != expected;
    }
    EXPECT_EQ(differences, 0) << c.name;
  }
}

TEST_F(KXUIImageDataCodecTest, AdobeCMYKIsNotANegative) {
  KXTest::RunResult ours = KXTest::Probe({"image-dump", File("cmyk.jpg")});
  KXTest::RunResult pil = KXTest::Run({"/usr/bin/python3", kOracle, "cmyk-dump", File("cmyk.jpg")});
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(pil.status, 0) << pil.err;
  std::istringstream a(ours.out), b(pil.out);
  std::string wa, wb;
  int compared = 0;
  while (a >> wa && b >> wb) {
    unsigned long x = std::stoul(wa, nullptr, 16), y = std::stoul(wb, nullptr, 16);
    for (int shift = 0; shift < 32; shift += 8) {
      long d = static_cast<long>((x >> shift) & 0xFF) - static_cast<long>((y >> shift) & 0xFF);
      EXPECT_LE(std::abs(d), 2) << wa << " against " << wb;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 2 + 48 * 8);
}

TEST_F(KXUIImageDataCodecTest, JPEGWriterMatchesCjpeg) {
  KX_REQUIRE_PROGRAM("cjpeg", "libjpeg-turbo-progs");
  struct Case {
    int codec;
    char const* quality;
  } const cases[] = {{1, "80"}, {2, "95"}, {3, "50"}, {7, "80"}};
  for (Case const& c : cases) {
    std::string out = File("out" + std::to_string(c.codec) + ".jpg");
    KXTest::RunResult saved = KXTest::Probe({"image-save", std::to_string(c.codec), File("source.png"), out});
    ASSERT_EQ(saved.status, 0) << saved.err;
    KXTest::RunResult reference = KXTest::Run({"cjpeg", "-quality", c.quality, "-baseline", File("source.ppm")});
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(KXTest::ReadFile(out), reference.out) << "codec " << c.codec;
  }
  // Alpha is dropped.
  KXUIImageData clear;
  ASSERT_EQ(clear.Create(8, 8), 0);
  clear.Fill(KXUIColor(0x00FF0000));
  KXStreamBufferMemory jpeg;
  ASSERT_EQ(clear.Save(jpeg, 1), 0);
  ASSERT_EQ(jpeg.SetPos64(0), 0);
  KXUIImageData back;
  ASSERT_EQ(back.Load(jpeg), 0);
  EXPECT_EQ(back.At(3, 3).GetAlpha(), 255u);
  EXPECT_GT(back.At(3, 3).GetRed(), 250u);
}

TEST_F(KXUIImageDataCodecTest, PNGWriterWritesPlainRGBAAndReadsBack) {
  KX_REQUIRE_PROGRAM("pngcheck", "pngcheck");
  KXUIImageData data;
  ASSERT_EQ(data.LoadFile(KXFilePath(KXTest::FromUtf8(File("rgba8.png")))), 0);
  std::string out = File("written.png");
  {
    KXStreamFile file;
    ASSERT_EQ(file.OpenWrite(KXFilePath(KXTest::FromUtf8(out))), 0);
    ASSERT_EQ(data.Save(file, KXUIImageData::PNG), 0);
    ASSERT_EQ(file.Close(), 0);
  }
  KXTest::RunResult check = KXTest::Run({"pngcheck", "-vv", out});
  ASSERT_EQ(check.status, 0) << check.out;
  std::istringstream lines(check.out);
  std::string line, chunks;
  while (std::getline(lines, line)) {
    if (line.rfind("  chunk ", 0) == 0) chunks += line.substr(8, 4) + " ";
  }
  EXPECT_EQ(chunks, "IHDR IDAT IEND ");
  EXPECT_NE(check.out.find("13 x 7 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("      0 0 0 0 0 0 0 (7 out of 7)"), std::string::npos) << check.out;
  KXUIImageData back;
  ASSERT_EQ(back.LoadFile(KXFilePath(KXTest::FromUtf8(out))), 0);
  ASSERT_EQ(back.GetMemorySize(), data.GetMemorySize());
  EXPECT_EQ(std::memcmp(back.GetPixels(), data.GetPixels(), static_cast<size_t>(data.GetMemorySize())), 0);
}

// A stream that refuses every write after the first n bytes.
class FailingStream : public KXStreamBufferMemory {
 public:
  explicit FailingStream(unsigned n) : _room(n) {}
  int Write(void const* data, unsigned size) override {
    if (size > _room) {
      KXError::SetNonSystemError("test", __LINE__, "Write.Refused");
      return 1;
    }
    _room -= size;
    return KXStreamBufferMemory::Write(data, size);
  }

 private:
  unsigned _room;
};

TEST_F(KXUIImageDataCodecTest, FailedWritesKeepTheStreamsError) {
  KXUIImageData data;
  ASSERT_EQ(data.LoadFile(KXFilePath(KXTest::FromUtf8(File("source.png")))), 0);
  for (int codec : {0, 1}) {
    for (unsigned room : {0u, 60u, 400u}) {
      FailingStream stream(room);
      SCOPED_TRACE(std::to_string(codec) + " " + std::to_string(room));
      EXPECT_FAILS_WITH(data.Save(stream, codec), "Write.Refused");
    }
  }
}

}  // namespace
