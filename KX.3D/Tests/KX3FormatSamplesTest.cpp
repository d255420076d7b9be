// The native format's sample files (kxprobe kx3-sample): walked by the
// independent reader, summarised through the streamer registry, saved again
// byte for byte, and read back cut short at every length and with bytes
// flipped at a thousand seeded places, which must fail cleanly or read.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KX3Format.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXTestKit.h"

namespace {

struct Sample {
  KXTest::TempDir dir;
  std::string path;
  std::string bytes;
  explicit Sample(char const* kind) : path(dir.File(std::string(kind) + ".kx3")) {
    KXTest::RunResult r = KXTest::Probe({"kx3-sample", kind, path});
    EXPECT_EQ(r.status, 0) << r.err;
    bytes = KXTest::ReadFile(path);
  }
};

/// Reads the bytes; 0 or 1, every object made deleted again.
int ReadAll(std::string const& bytes) {
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  KX3Format format;
  R<KXObject> root;
  KXTList<R<KXObject>> created;
  KXTDictionary<KXString, R<KX3DMaterial>> named, library;
  int const result = format.UnstreamAll(in, root, &named, &library, &created);
  for (R<KXObject> const& o : created) delete o.Get();
  return result;
}

std::string Walk(std::string const& path) {
  EXPECT_TRUE(KXTest::HasProgram("/usr/bin/python3")) << "install the Debian package python3 (tools/packages.txt)";
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx3_walk.py", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(KX3FormatSamplesTest, SamplesWalkSummariseAndSaveAgain) {
  Sample minimal("minimal"), full("full");
  EXPECT_EQ(Walk(minimal.path), "40 21\n60 0\n53 3 \n52 2\n51 1\n55 0\n50 0 0\n");
  std::string const walked = Walk(full.path);
  // One texture carries the picture, the second names it by digest only,
  // the third is a repository address.
  std::string const digest = "b1ff9c8ea3a780bad09b346c423d2d0e46815926879b18e841d928376a946640";
  EXPECT_NE(walked.find(" 69 " + digest + "\n"), std::string::npos) << walked;
  EXPECT_NE(walked.find(" 0 " + digest + "\n"), std::string::npos) << walked;
  EXPECT_NE(walked.find(" url kxcm://sample/texture.png\n"), std::string::npos) << walked;
  EXPECT_NE(walked.find(" KX3DLightSourcePoint\n"), std::string::npos);
  EXPECT_NE(walked.find("\n56 "), std::string::npos) << "the map of a face of A is kept";

  KXTest::RunResult info = KXTest::Probe({"doc-info", full.path});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"root\":\"KX3DGroup\",\"kind\":2,\"cameras\":2,\"triangles\":6,"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\"materials\":[\"Oak\"]"), std::string::npos);
  EXPECT_NE(info.out.find("\"texture\":\"" + digest + "\""), std::string::npos);
  EXPECT_NE(info.out.find("\"texture\":\"kxcm://sample/texture.png\""), std::string::npos);

  // Saving what was read gives the same bytes: at once for the minimal
  // sample, after one round for the full one, whose hidden mesh reading drops.
  std::string const again = minimal.dir.File("again.kx3");
  ASSERT_EQ(KXTest::Probe({"doc-convert", minimal.path, again}).status, 0);
  EXPECT_EQ(KXTest::ReadFile(again), minimal.bytes);
  std::string const second = full.dir.File("second.kx3"), third = full.dir.File("third.kx3");
  ASSERT_EQ(KXTest::Probe({"doc-convert", full.path, second}).status, 0);
  ASSERT_EQ(KXTest::Probe({"doc-convert", second, third}).status, 0);
  EXPECT_LT(KXTest::ReadFile(second).size(), full.bytes.size());
  EXPECT_EQ(KXTest::ReadFile(third), KXTest::ReadFile(second));
  Walk(second);

  // A failure names its key on standard error.
  KXTest::RunResult missing = KXTest::Probe({"doc-info", full.dir.File("missing.kx3")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.err.empty());
}

TEST(KX3FormatSamplesTest, TruncatedAndDamagedFilesFailCleanly) {
  Sample full("full");
  ASSERT_GT(full.bytes.size(), 1000u);
  ASSERT_EQ(ReadAll(full.bytes), 0);
  for (size_t length = 0; length < full.bytes.size(); ++length) {
    KXError::GetLastError().Clear();
    ASSERT_EQ(ReadAll(full.bytes.substr(0, length)), 1) << length;
    ASSERT_GT(KXError::GetLastError().GetCount(), 0) << "a cut file says why, at " << length;
  }
  std::mt19937 random(20261217);
  for (int i = 0; i < 1000; ++i) {
    std::string damaged = full.bytes;
    size_t const at = random() % damaged.size();
    damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
    KXError::GetLastError().Clear();
    int const result = ReadAll(damaged);
    ASSERT_GE(result, 0) << at;
    ASSERT_LE(result, 1) << at;
    if (result) {
      ASSERT_GT(KXError::GetLastError().GetCount(), 0) << at;
    }
  }
  KXError::GetLastError().Clear();
}

TEST(KX3FormatSamplesTest, RegisteredFormatsKeepTheTableOrder) {
  // Every format in the table's order, then the test streamer the probe
  // registers.
  KXTest::RunResult r = KXTest::Probe({"doc-extensions"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "PNG JPG KXT PDF XKX KX3 3DS DXF SVG STL WRL OBJ DAE KMZ DEBUGKX3 KXAPP KXTEST\n");
}

}  // namespace
