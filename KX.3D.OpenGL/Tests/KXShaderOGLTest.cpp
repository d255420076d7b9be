// ARB program pairs from the packed test shader: the uniform path sets the
// colour the fragment program writes; the error paths of a refused program
// and of a truncated stream.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "KXContextAGL.h"
#include "KXGPUStat.h"
#include "KXShaderLoader.h"
#include "KXShaderOGL.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTransform3.h"

namespace {

// Draws the whole viewport with the shader bound and returns the picture's
// pixel (0, 0).
uint32_t DrawFan(KXContextAGL& context, KXUIImageData& image) {
  glViewport(0, 0, image.GetWidth(), image.GetHeight());
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  context.SwapBuffer();
  return image.At(0, 0).value;
}

void WriteRecord(KXStreamBufferMemory& data, std::string const& text) {
  ASSERT_EQ(data.WriteInt(0) || data.WriteInt(0), 0);  // no uniforms, no samplers
  ASSERT_EQ(data.WriteInt(int(text.size())), 0);
  ASSERT_EQ(data.Write(text.data(), unsigned(text.size())), 0);
}

}  // namespace

TEST(KXShaderOGL, UniformColourReachesThePicture) {
  KXUIImageData image;
  ASSERT_EQ(image.Create(8, 8), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
  KXTDictionary<KXString, KXString> defines;
  defines.Set(KXString(u"_Colour"), KXString(u"local"));
  KXStreamBufferRsc vertex, pixel;
  ASSERT_EQ(KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel), 0);
  int64_t const shaders = KXGPUStat::Instance().ShaderCount();
  {
    KXShaderOGL shader;
    ASSERT_EQ(shader.Create(vertex, pixel), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), shaders + 1);
    EXPECT_FAILS_WITH(shader.Create(vertex, pixel), "KXShaderOGL.Create.AlreadyCreated");
    ASSERT_EQ(shader.BindBegin(), 0);
    EXPECT_EQ(KXShaderOGL::_shaderCurrent, &shader);
    KXError::GetLastError().Clear();
    EXPECT_EQ(shader.SetUniform(KXShader::Pixel, KXString(u"uniMissing"), 1.0f), 1);
    EXPECT_EQ(KXError::GetLastError().GetCount(), 0) << "a missing uniform records nothing";
    EXPECT_EQ(shader.SetUniform(KXShader::Vertex, KXString(u"uniColor"), 1.0f), 1) << "uniforms are per stage";

    ASSERT_EQ(shader.SetUniform(KXShader::Pixel, KXString(u"uniColor"), 1.0f, 0.5f, 0.25f, 1.0f), 0);
    EXPECT_EQ(DrawFan(context, image), 0xFFFF8040u) << "(255, 128, 64, 255)";
    // One float: the others are 0.
    ASSERT_EQ(shader.SetUniform(KXShader::Pixel, KXString(u"uniColor"), 1.0f), 0);
    EXPECT_EQ(DrawFan(context, image), 0x00FF0000u);
    // A transform: its first parameter is the first column, (m0, m4, m8, m12).
    KXTransform3 t;
    t.m[0] = 0.0f, t.m[4] = 1.0f, t.m[8] = 0.0f, t.m[12] = 1.0f;
    ASSERT_EQ(shader.SetUniform(KXShader::Pixel, KXString(u"uniColor"), t), 0);
    EXPECT_EQ(DrawFan(context, image), 0xFF00FF00u);
    ASSERT_EQ(shader.BindEnd(), 0);
    EXPECT_EQ(KXShaderOGL::_shaderCurrent, nullptr);
  }
  EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), shaders);

  // The probe verb draws the same picture.
  KXTest::TempDir dir;
  KXTest::RunResult run = KXTest::Probe({"gl-arb", "1", "0.5", "0.25", "1", "4", "3", dir.File("arb.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  KXTest::RunResult read = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
       "print(sorted(set(im.getdata())))",
       dir.File("arb.png")});
  ASSERT_EQ(read.status, 0) << read.err << " (the reader needs the Debian package python3-pil)";
  EXPECT_EQ(read.out, "[(255, 128, 64, 255)]\n");
}

TEST(KXShaderOGL, RefusedProgramsAndTruncatedStreamsFail) {
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
  int64_t const shaders = KXGPUStat::Instance().ShaderCount();

  KXStreamBufferMemory vertex, pixel;
  WriteRecord(vertex, "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
  WriteRecord(pixel, "!!ARBfp1.0\nNOT_AN_INSTRUCTION result.color;\nEND\n");
  ASSERT_EQ(vertex.SetPos64(0) || pixel.SetPos64(0), 0);
  KXShaderOGL refused;
  EXPECT_FAILS_WITH(refused.Create(vertex, pixel), "KXShaderOGL.Create.Failed");
  EXPECT_FALSE(refused.IsCreated());

  KXStreamBufferMemory cut;
  ASSERT_EQ(cut.WriteInt(0) || cut.WriteInt(0) || cut.WriteInt(100), 0);  // 100 bytes announced, none there
  ASSERT_EQ(cut.SetPos64(0) || vertex.SetPos64(0), 0);
  KXShaderOGL truncated;
  EXPECT_FAILS_WITH(truncated.Create(vertex, cut), "KXShaderOGL.Create.Failed");
  EXPECT_FALSE(truncated.IsCreated());
  EXPECT_EQ(KXGPUStat::Instance().ShaderCount(), shaders);
}
