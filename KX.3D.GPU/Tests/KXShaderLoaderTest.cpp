// The shader loader against the packed test shader of the resources and
// against small shader files added to the resource package for the test; the
// packer's bytes read back by an independent reader.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KXShader.h"
#include "KXShaderLoader.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamConsole.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

typedef KXTDictionary<KXString, KXString> Defines;

// Builds a shader file in memory: V, D, then per variant its pairs, L and a
// body of one int (the variant's mark), so the test sees where it stands.
struct FileBuilder {
  KXStreamBufferMemory data;
  explicit FileBuilder(int variants, int defines) { Int(variants), Int(defines); }
  FileBuilder& Int(int v) {
    EXPECT_EQ(data.WriteInt(v), 0);
    return *this;
  }
  FileBuilder& Pair(char16_t const* name, char16_t const* value) {
    EXPECT_EQ(data.WriteString(KXString(name)) || data.WriteString(KXString(value)), 0);
    return *this;
  }
  FileBuilder& Body(int mark) { return Int(4).Int(mark); }
};

// Adds a file to the process's resource package, as if the build had packed it.
void AddResource(char16_t const* name, KXStreamBufferMemory& file) {
  ASSERT_EQ(KXStreamBufferRsc::_Init(), 0);
  KXStreamBufferMemory& package = KXStreamBufferRsc::_GetStream();
  uint64_t offset = (package.GetSize64() + 3) & ~uint64_t(3);
  ASSERT_EQ(package.SetPos64(offset), 0);
  ASSERT_EQ(package.Write(file.GetBuffer(), static_cast<unsigned>(file.GetSize64())), 0);
  KXStreamBufferRsc::_positions.Set(KXStreamBufferRsc::MakeKey(KXString(name)),
                                    {static_cast<KXInteger>(offset), static_cast<KXInteger>(file.GetSize64())});
}

int Mark(KXStreamBufferRsc& stream) {
  int mark = -1;
  EXPECT_EQ(stream.ReadInt(mark), 0);
  return mark;
}

// The text record that follows a stage's tables.
std::string ProgramText(KXStreamBufferRsc& stream) {
  int size = 0;
  EXPECT_EQ(stream.ReadInt(size), 0);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  EXPECT_EQ(stream.ReadSafe(text.data(), static_cast<unsigned>(text.size())), 0);
  return text;
}

class Shader : public KXShader {
 public:
  KXType const& GetType() const override { return KXShader::GetClassType(); }
  int _BindBegin() const override { return 0; }
  int _BindEnd() const override { return 0; }
};

}  // namespace

TEST(KXShaderLoader, FileNames) {
  struct Case {
    int api, type;
    char16_t const* expected;
  } const cases[] = {
      {0, 0, u"CGBlur.ogl.vs"},   {0, 1, u"CGBlur.ogl.ps"}, {1, 1, u"CGBlur.ogles2.ps"},
      {2, 0, u"CGBlur.d3d9.vs"},  {7, 1, u"CGBlur.ogl.ps"}, {0, 5, u"CGBlur.ogl.vs"},
  };
  for (Case const& c : cases) {
    KXString name;
    KXShaderLoader::FormatFilename(static_cast<KXShaderLoader::API>(c.api), static_cast<KXShaderLoader::Type>(c.type),
                                   KXString(u"CGBlur"), name);
    EXPECT_EQ(name, KXString(c.expected)) << c.api << " " << c.type << ": " << KXString::UTF8(name).Get();
  }
}

TEST(KXShaderLoader, LoadsThePackedTestShader) {
  KXStreamBufferRsc vertex, pixel;
  Shader shader;
  Defines defines;
  defines.Set(KXString(u"_Colour"), KXString(u"local"));
  defines.Set(KXString(u"_Unused"), KXString(u"true"));  // names no variant uses are ignored
  ASSERT_EQ(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel), 0)
      << KXTest::ErrorKeys();
  ASSERT_EQ(shader._LoadHeader(KXShader::Vertex, vertex), 0);
  EXPECT_EQ(ProgramText(vertex).rfind("!!ARBvp1.0\n", 0), 0u);
  ASSERT_EQ(shader._LoadHeader(KXShader::Pixel, pixel), 0);
  std::string text = ProgramText(pixel);
  EXPECT_NE(text.find("program.local[0]"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n') << "the record ends with the line feed the reader drops";
  EXPECT_EQ(shader.IsUniform(KXShader::Pixel, KXString(u"uniColor")), 1);

  defines.Set(KXString(u"_Colour"), KXString(u"white"));
  Shader white;
  ASSERT_EQ(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel), 0);
  ASSERT_EQ(white._LoadHeader(KXShader::Pixel, pixel), 0);
  EXPECT_EQ(ProgramText(pixel).find("program.local"), std::string::npos) << "the second variant";
  EXPECT_EQ(white.IsUniform(KXShader::Pixel, KXString(u"uniColor")), 0);

  defines.Set(KXString(u"_Colour"), KXString(u"green"));
  EXPECT_FAILS_WITH(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel),
                    "KXShaderLoader._GetScript.NotFound");
}

TEST(KXShaderLoader, SelectsTheFirstMatchingVariant) {
  FileBuilder none(0, 1);
  AddResource(u"Test0.ogl.vs", none.data);
  FileBuilder noDefines(2, 0);
  noDefines.Body(10).Body(11);
  AddResource(u"TestD0.ogl.vs", noDefines.data);
  // Variant 20 wants _A = "x" and _B = ""; 21 and 22 both want _A = "y".
  FileBuilder three(3, 2);
  three.Pair(u"_A", u"x").Pair(u"_B", u"").Body(20);
  three.Pair(u"_A", u"y").Pair(u"_B", u"1").Body(21);
  three.Pair(u"_A", u"y").Pair(u"_B", u"1").Body(22);
  AddResource(u"Test3.ogl.vs", three.data);
  FileBuilder cut(1, 1);
  cut.Pair(u"_A", u"x");  // ends before the body length
  AddResource(u"TestCut.ogl.vs", cut.data);
  FileBuilder past(2, 1);
  past.Pair(u"_A", u"z").Int(1000).Int(0);  // no match, and a length beyond the file's end
  AddResource(u"TestPast.ogl.vs", past.data);

  KXStreamBufferRsc stream;
  Defines empty, ay, ax;
  ay.Set(KXString(u"_A"), KXString(u"y"));
  ay.Set(KXString(u"_B"), KXString(u"1"));
  ax.Set(KXString(u"_A"), KXString(u"x"));

  EXPECT_FAILS_WITH(KXShaderLoader::_GetScript(KXString(u"Test0.ogl.vs"), empty, stream),
                    "KXShaderLoader._GetScript.NotFound");
  ASSERT_EQ(KXShaderLoader::_GetScript(KXString(u"TestD0.ogl.vs"), ay, stream), 0);
  EXPECT_EQ(Mark(stream), 10) << "no defines: the first variant matches any set";
  ASSERT_EQ(KXShaderLoader::_GetScript(KXString(u"Test3.ogl.vs"), ax, stream), 0);
  EXPECT_EQ(Mark(stream), 20) << "a stored empty value matches a define not passed";
  ASSERT_EQ(KXShaderLoader::_GetScript(KXString(u"Test3.ogl.vs"), ay, stream), 0);
  EXPECT_EQ(Mark(stream), 21) << "the earlier of two matching variants";
  EXPECT_FAILS_WITH(KXShaderLoader::_GetScript(KXString(u"Test3.ogl.vs"), empty, stream),
                    "KXShaderLoader._GetScript.NotFound");

  for (char16_t const* damaged : {u"TestCut.ogl.vs", u"TestPast.ogl.vs"}) {
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXShaderLoader::_GetScript(KXString(damaged), ay, stream), 1);
    EXPECT_FALSE(KXError::GetLastError().HasKey("KXShaderLoader._GetScript.NotFound")) << KXTest::ErrorKeys();
  }
}

TEST(KXShaderLoader, AMissingVertexFileSkipsThePixelStageAndEachStageIsTraced) {
  KXStreamBufferMemory console;
  KXStreamConsole::_delegate = &console;
  KXStreamBufferRsc vertex, pixel;
  Defines defines;
  EXPECT_FAILS_WITH(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"NoSuchShader"), defines, vertex, pixel),
                    "Open.NotFound");
  defines.Set(KXString(u"_Colour"), KXString(u"local"));
  EXPECT_EQ(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel), 0);
  KXStreamConsole::_delegate = nullptr;
  std::string out(reinterpret_cast<char const*>(console.GetBuffer()), console.GetSize64());
  EXPECT_EQ(out,
            "Load shader :NoSuchShader.ogl.vs\n"
            "Load shader :GPUTest.ogl.vs\n"
            "Load shader :GPUTest.ogl.ps\n");
}

// The packer on a two-variant description; an independent reader written
// against the file layout decodes what it wrote.
TEST(KXShaderPacker, TwoVariantFileReadByAnIndependentReader) {
  ASSERT_TRUE(KXTest::HasProgram("python3")) << "python3 is missing: install the Debian package python3";
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("Two.json"), R"({"defines": ["_A", "_B"], "variants": [
      {"values": ["false", "0"],
       "vs": {"uniforms": [[4, "uniM", 0], [0, "uniK", 4]], "program": "a.vp"},
       "ps": {"samplers": [[1, "uniTexé", 2]], "program": "a.fp"}},
      {"values": ["true", "2"], "vs": {"program": "b.vp"}, "ps": {"program": "a.fp"}}]})");
  KXTest::WriteFile(dir.File("a.vp"), "!!ARBvp1.0\nEND\n");
  KXTest::WriteFile(dir.File("b.vp"), "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND");
  KXTest::WriteFile(dir.File("a.fp"), "!!ARBfp1.0\nEND\n");
  KXTest::RunResult pack =
      KXTest::Run({"/usr/bin/python3", KX_SOURCE_DIR "/tools/kxshaders.py", dir.File("out"), dir.File("Two.json")});
  ASSERT_EQ(pack.status, 0) << pack.err;

  char const* reader = R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = 0
def i32():
    global pos
    v, = struct.unpack_from("<i", data, pos); pos += 4; return v
def s16():
    global pos
    end = pos
    while data[end:end + 2] != b"\0\0": end += 2
    t = data[pos:end].decode("utf-16-le"); pos = end + 2; return t
v, d = i32(), i32()
print("V", v, "D", d)
for _ in range(v):
    pairs = [(s16(), s16()) for _ in range(d)]
    length = i32(); start = pos
    print("variant", " ".join("%s=%s" % p for p in pairs), "L", length)
    for kind in ("uniform", "sampler"):
        for _ in range(i32()):
            print(" ", kind, i32(), s16(), i32())
    size = i32(); text = data[pos:pos + size]; pos += size
    print("  text", size, repr(text[-1:]), text.splitlines()[0].decode())
    assert pos == start + length, "body length"
assert pos == len(data), "trailing bytes"
)";
  KXTest::WriteFile(dir.File("reader.py"), reader);
  KXTest::RunResult vs = KXTest::Run({"/usr/bin/python3", dir.File("reader.py"), dir.File("out/Two.ogl.vs")});
  ASSERT_EQ(vs.status, 0) << vs.err;
  EXPECT_EQ(vs.out,
            "V 2 D 2\n"
            "variant _A=false _B=0 L 63\n"
            "  uniform 4 uniM 0\n"
            "  uniform 0 uniK 4\n"
            "  text 15 b'\\n' !!ARBvp1.0\n"
            "variant _A=true _B=2 L 65\n"
            "  text 53 b'\\n' !!ARBvp1.0\n");
  KXTest::RunResult ps = KXTest::Run({"/usr/bin/python3", dir.File("reader.py"), dir.File("out/Two.ogl.ps")});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_NE(ps.out.find("  sampler 1 uniTex\xc3\xa9 2\n"), std::string::npos) << ps.out;

  // A variant whose values do not match the defines stops the packing.
  KXTest::WriteFile(dir.File("Bad.json"),
                    R"({"defines": ["_A"], "variants": [{"values": [], "vs": {"program": "a.vp"}}]})");
  KXTest::RunResult bad =
      KXTest::Run({"/usr/bin/python3", KX_SOURCE_DIR "/tools/kxshaders.py", dir.File("out"), dir.File("Bad.json")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("1 values expected"), std::string::npos) << bad.err;
}

// The packer's combinations: every combination of values with the first
// define varying fastest, program lines and table rows kept by condition
// (nested conditions, "true"/"false" read as booleans, numbers as
// integers); an unbalanced "#if" or a faulty condition stops the packing.
TEST(KXShaderPacker, CombinationsKeepLinesAndRowsByCondition) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("Mix.json"), R"({"combinations": [["_Flip", ["false", "true"]], ["_Level", ["0", "1", "2"]]],
      "vs": {"uniforms": [[0, "uniAlways", 0], [0, "uniHigh", 1, "Level >= 1 and not Flip"]], "program": "m.vp"},
      "ps": {"samplers": [[0, "uniTex", 0, "Flip"]], "program": "m.fp"}})");
  KXTest::WriteFile(dir.File("m.vp"),
                    "!!ARBvp1.0\n#if Flip\nFLIP;\n#if Level == 2\nTWO;\n#else\nNOTTWO;\n#endif\n#endif\nEND\n");
  KXTest::WriteFile(dir.File("m.fp"), "!!ARBfp1.0\nEND\n");
  KXTest::RunResult pack =
      KXTest::Run({"/usr/bin/python3", KX_SOURCE_DIR "/tools/kxshaders.py", dir.File("out"), dir.File("Mix.json")});
  ASSERT_EQ(pack.status, 0) << pack.err;

  // Read back through the loader: each combination finds its own variant.
  KXStreamBufferMemory packed;
  {
    std::ifstream in(dir.File("out/Mix.ogl.vs"), std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(packed.Write(bytes.data(), unsigned(bytes.size())), 0);
  }
  AddResource(u"Mix.ogl.vs", packed);
  struct Case {
    char16_t const* flip;
    char16_t const* level;
    int uniforms;
    char const* text;
  } const cases[] = {
      {u"false", u"0", 1, "!!ARBvp1.0\nEND\n"},
      {u"true", u"0", 1, "!!ARBvp1.0\nFLIP;\nNOTTWO;\nEND\n"},
      {u"false", u"2", 2, "!!ARBvp1.0\nEND\n"},
      {u"true", u"2", 1, "!!ARBvp1.0\nFLIP;\nTWO;\nEND\n"},
  };
  for (Case const& c : cases) {
    Defines defines;
    defines.Set(KXString(u"_Flip"), KXString(c.flip));
    defines.Set(KXString(u"_Level"), KXString(c.level));
    KXStreamBufferRsc stream;
    ASSERT_EQ(KXShaderLoader::_GetScript(KXString(u"Mix.ogl.vs"), defines, stream), 0) << KXTest::ErrorKeys();
    Shader shader;
    ASSERT_EQ(shader._LoadHeader(KXShader::Vertex, stream), 0);
    EXPECT_EQ(shader.IsUniform(KXShader::Vertex, KXString(u"uniHigh")), c.uniforms == 2 ? 1 : 0) << c.text;
    EXPECT_EQ(ProgramText(stream), c.text);
  }
  // Six variants in all, "_Flip" fastest: the fourth is _Flip=true, _Level=1.
  {
    int variants = 0, count = 0;
    ASSERT_EQ(packed.SetPos64(0), 0);
    ASSERT_EQ(packed.ReadInt(variants) || packed.ReadInt(count), 0);
    EXPECT_EQ(variants, 6);
    EXPECT_EQ(count, 2);
  }

  struct Bad {
    char const* program;
    char const* message;
  } const bad[] = {{"#if Flip\nEND\n", "#if without #endif"},
                   {"#endif\n", "#endif without #if"},
                   {"#if Colour\n#endif\n", "bad condition"}};
  for (Bad const& b : bad) {
    KXTest::WriteFile(dir.File("m.vp"), b.program);
    KXTest::RunResult refused =
        KXTest::Run({"/usr/bin/python3", KX_SOURCE_DIR "/tools/kxshaders.py", dir.File("bad"), dir.File("Mix.json")});
    EXPECT_EQ(refused.status, 1) << b.program;
    EXPECT_NE(refused.err.find(b.message), std::string::npos) << refused.err;
  }
}
