// The packed "CGShading" files read by an independent Python reader: 96
// variants of five defines with "_InvertNormal" varying fastest, then
// "_Texture", "_LightMap", "_Shadow", "_Radiosity"; every variant's tables
// and program text well formed; kxprobe shader-select picks the variant the
// reader expects, and a define set no variant has finds nothing. Also through
// kxprobe: painter-availability, and the regression frames of the OpenGL
// painter against kept references.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KX3DPainter.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace {

// Reads a shader file: prints "defines A B ...", then one line per variant
// "I VALUE VALUE ... LENGTH UNIFORMS SAMPLERS HEADER" (HEADER: the program
// text's first line).
char const kReader[] = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = 0
def int32():
    global pos
    (v,) = struct.unpack_from("<i", data, pos)
    pos += 4
    return v
def text():
    global pos
    end = pos
    while data[end:end + 2] != b"\0\0":
        end += 2
    s = data[pos:end].decode("utf-16-le")
    pos = end + 2
    return s
variants, count = int32(), int32()
names = None
for v in range(variants):
    pairs = [(text(), text()) for _ in range(count)]
    if names is None:
        names = [n for n, _ in pairs]
        print("defines " + " ".join(names))
    assert [n for n, _ in pairs] == names, "define order differs in variant %d" % v
    length = int32()
    start = pos
    uniforms = int32()
    for _ in range(uniforms):
        int32(); text(); int32()
    samplers = int32()
    for _ in range(samplers):
        int32(); text(); int32()
    size = int32()
    program = data[pos:pos + size]
    pos += size
    assert pos - start == length, "variant %d: body length %d, read %d" % (v, length, pos - start)
    assert program.endswith(b"\nEND\n"), "variant %d: program does not end with END" % v
    print(v, " ".join(value for _, value in pairs), length, uniforms, samplers, program.split(b"\n")[0].decode())
assert pos == len(data), "bytes after the last variant"
)PY";

struct Variant {
  std::vector<std::string> values;
  int length = 0, uniforms = 0, samplers = 0;
  std::string header;
};

}  // namespace

TEST(KXShaderFilesProbeTest, ShadingFilesReadByAnIndependentReader) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  std::ofstream(dir.File("reader.py")) << kReader;
  std::vector<std::string> const defines = {"_InvertNormal", "_Texture", "_LightMap", "_Shadow", "_Radiosity"};
  for (char const* stage : {"vs", "ps"}) {
    std::string const file = std::string("CGShading.ogl.") + stage;
    KXTest::RunResult bytes = KXTest::Probe({"shader-file", file});
    ASSERT_EQ(bytes.status, 0) << bytes.err;
    std::ofstream(dir.File(file), std::ios::binary) << bytes.out;
    KXTest::RunResult read = KXTest::Run({"/usr/bin/python3", dir.File("reader.py"), dir.File(file)});
    ASSERT_EQ(read.status, 0) << read.err;
    std::istringstream lines(read.out);
    std::string word;
    lines >> word;
    ASSERT_EQ(word, "defines");
    for (std::string const& d : defines) {
      lines >> word;
      EXPECT_EQ(word, d);
    }
    std::vector<Variant> variants;
    int index = 0;
    while (lines >> index) {
      Variant v;
      v.values.resize(5);
      for (std::string& value : v.values) lines >> value;
      lines >> v.length >> v.uniforms >> v.samplers >> v.header;
      EXPECT_EQ(index, int(variants.size()));
      variants.push_back(v);
    }
    ASSERT_EQ(variants.size(), 96u) << stage;
    // Values in order: "_InvertNormal" fastest, "_Radiosity" slowest.
    char const* const bools[2] = {"false", "true"};
    for (int i = 0; i < 96; ++i) {
      std::vector<std::string> const expected = {bools[i & 1], bools[(i >> 1) & 1], bools[(i >> 2) & 1],
                                                 std::to_string((i >> 3) % 3), std::to_string(i / 24)};
      EXPECT_EQ(variants[size_t(i)].values, expected) << stage << " variant " << i;
      EXPECT_EQ(variants[size_t(i)].header, std::string(stage) == "vs" ? "!!ARBvp1.0" : "!!ARBfp1.0");
    }
    // The tables follow the variant: the pixel stage of the first variant
    // has the reflection sampler only; the one with every input all five.
    if (std::string(stage) == "ps") {
      EXPECT_EQ(variants[0].samplers, 1);
      EXPECT_EQ(variants[47].samplers, 5);
    }

    // shader-select picks the index the reader expects.
    for (int i : {0, 1, 2, 4, 8, 16, 24, 47, 93, 95}) {
      std::vector<std::string> args = {"shader-select", "CGShading", stage};
      for (size_t d = 0; d < 5; ++d) args.push_back(defines[d] + "=" + variants[size_t(i)].values[d]);
      KXTest::RunResult picked = KXTest::Probe(args);
      ASSERT_EQ(picked.status, 0) << picked.err;
      EXPECT_EQ(picked.out,
                "variant " + std::to_string(i) + " length " + std::to_string(variants[size_t(i)].length) + "\n");
    }
  }
  // A define left out counts as the empty value, which no variant has.
  KXTest::RunResult missing =
      KXTest::Probe({"shader-select", "CGShading", "ps", "_InvertNormal=false", "_Texture=false", "_LightMap=false",
                     "_Shadow=0"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("KXShaderLoader._GetScript.NotFound"), std::string::npos) << missing.err;
  KXTest::RunResult none = KXTest::Probe({"shader-file", "NoSuchShader.ogl.vs"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Open.NotFound"), std::string::npos) << none.err;
}

TEST(KXShaderFilesProbeTest, PainterAvailabilityListsTheRegisteredPainters) {
  KXTest::RunResult listed = KXTest::Probe({"painter-availability"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::string line;
  std::vector<std::string> classes;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, flag, key;
    words >> name >> flag >> key;
    classes.push_back(name);
    EXPECT_TRUE((flag == "0" && key.empty()) || (flag == "1" && !key.empty())) << line;
  }
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(listed.out.rfind("KX3DPainterOGL 0\n", 0), 0u) << "first, and available on Mesa: " << listed.out;
}

// The regression frames: the scene of Data/regression-scene.txt drawn at
// 128 x 128 at qualities 0 and 1 is similar to the kept references (made by
// the command written in the scene file) by at least 0.99.
TEST(KXShaderFilesProbeTest, RegressionFramesMatchTheKeptReferences) {
  KXTest::TempDir dir;
  std::string const data = KX_TEST_DATA;
  for (char const* quality : {"0", "1"}) {
    std::string const out = dir.File(std::string("frame-q") + quality + ".png");
    KXTest::RunResult drawn =
        KXTest::Probe({"render", data + "/regression-scene.txt", "KX3DPainterOGL", quality, "128", "128", out});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    KXUIImageData frame, reference;
    ASSERT_EQ(frame.LoadFile(KXTest::FromUtf8(out)), 0);
    ASSERT_EQ(reference.LoadFile(KXTest::FromUtf8(data + "/regression-q" + quality + ".png")), 0);
    KXFloat similarity = 0;
    ASSERT_EQ(KX3DPainterImageCompare(frame, reference, similarity), 0);
    EXPECT_GE(similarity, 0.99f) << "quality " << quality;
  }
}
