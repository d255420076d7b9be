// The painters' OpenGL context off-screen on Mesa: frames read back upright
// as 0xAARRGGBB words, the life cycle's edges, and the extension flags
// against the list an independent EGL context reports.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "KX3DPainter.h"
#include "KXContextAGL.h"
#include "KXOGLExtensionLoader.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamConsole.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

char const kMesa[] = " (needs the Debian packages libegl-mesa0 and libgl1-mesa-dri)";

// Blue everywhere, then red over GL rows 0 to H/2 - 1 (the bottom half).
void DrawHalves(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, height / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// The extension list of a compatibility-profile context made here with EGL
// directly, on Mesa's surfaceless platform, without the platform layer.
std::string ExtensionsFromOwnContext() {
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return "";
  EGLint const configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  std::string list;
  if (eglChooseConfig(display, configAttributes, &config, 1, &count) && count == 1 && eglBindAPI(EGL_OPENGL_API)) {
    EGLint const contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    EGLint const surfaceAttributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
      char const* text = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
      list = text ? text : "";
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
  return list;
}

}  // namespace

TEST(KXContextAGL, OffscreenFramesReadBackUpright) {
  KXUIImageData square;
  ASSERT_EQ(square.Create(128, 128), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(&square)), 0) << KXTest::ErrorKeys() << kMesa;
  EXPECT_TRUE(context.IsInitialised());
  EXPECT_FAILS_WITH(context.Init(R<KXUIImageData>(&square)), "AGL.Init.AlreadyInitialised");
  glViewport(0, 0, 128, 128);
  glClearColor(0.25f, 0.5f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  (void)square.Fill(KXUIColor(0));
  context.SwapBuffer();
  int wrong = 0;
  for (int i = 0; i < 128 * 128; ++i) wrong += square.GetPixels()[i].value != 0xFF4080FFu;
  EXPECT_EQ(wrong, 0) << "first pixel " << std::hex << square.GetPixels()[0].value;
  EXPECT_EQ(context.Release(), 0);
  EXPECT_FALSE(context.IsInitialised());

  // Halves of an odd height: the top rows stay blue, the bottom H/2 red. The
  // benchmark flag changes nothing of it.
  for (int bench : {0, 1}) {
    KX3DPainter_BenchOnly = bench;
    KXUIImageData image;
    ASSERT_EQ(image.Create(6, 5), 0);
    KXContextAGL halves(0);
    ASSERT_EQ(halves.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
    DrawHalves(6, 5);
    halves.SwapBuffer();
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(image.At(0, y).value, y < 3 ? 0xFF0000FFu : 0xFFFF0000u) << "row " << y << " bench " << bench;
      EXPECT_EQ(image.At(5, y).value, image.At(0, y).value);
    }
  }
  KX3DPainter_BenchOnly = 0;
}

TEST(KXContextAGL, LifeCycleEdges) {
  KXContextAGL never(0);
  EXPECT_EQ(never.Release(), 0) << "nothing to release";
  never.SwapBuffer();

  // The image deleted after Init: the frame is not read, nothing breaks.
  auto* image = new KXUIImageData;
  ASSERT_EQ(image->Create(8, 8), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(image)), 0) << KXTest::ErrorKeys();
  delete image;
  DrawHalves(8, 8);
  context.SwapBuffer();

  // An image resized since Init is not overrun.
  KXUIImageData resized;
  ASSERT_EQ(resized.Create(8, 8), 0);
  KXContextAGL other(0);
  ASSERT_EQ(other.Init(R<KXUIImageData>(&resized)), 0);
  ASSERT_EQ(resized.Create(2, 2), 0);
  (void)resized.Fill(KXUIColor(0x12345678));
  DrawHalves(8, 8);
  other.SwapBuffer();
  EXPECT_EQ(resized.At(1, 1).value, 0x12345678u);

  KXUIImageData empty;
  KXContextAGL none(0);
  EXPECT_FAILS_WITH(none.Init(R<KXUIImageData>(&empty)), "AGL.aglCreatePBuffer.Failed");
  EXPECT_FALSE(none.IsInitialised());
}

TEST(KXOGLExtensionLoader, FlagsMatchWholeNames) {
  struct Case {
    char const* list;
    unsigned flags;  // bit i for flag i
  } const cases[] = {
      {"", 0},
      {"GL_ARB_vertex_buffer_object", 1u << KXOGLExtensionLoader::VertexBufferObject},
      {"GL_ARB_texture_cube_map_array GL_EXT_framebuffer_object GL_ARB_multitexture_x", 0},
      {"GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_transpose_matrix GL_ARB_vertex_buffer_object "
       "GL_ARB_shader_objects GL_ARB_framebuffer_object GL_ARB_vertex_program GL_ATI_texture_env_combine3 ",
       0xFFu},
      {"XGL_ARB_vertex_program GL_ARB_framebuffer_object", 1u << KXOGLExtensionLoader::FramebufferObject},
  };
  for (Case const& c : cases) {
    KXOGLExtensionLoader loader;
    loader._SetFromList(c.list);
    unsigned flags = 0;
    for (int i = 0; i < KXOGLExtensionLoader::FlagCount; ++i) {
      if (loader.Has(static_cast<KXOGLExtensionLoader::Flag>(i))) flags |= 1u << i;
    }
    EXPECT_EQ(flags, c.flags) << "\"" << c.list << "\"";
  }
}

TEST(KXOGLExtensionLoader, FlagsOfTheMesaContextPrintedOnce) {
  std::string list = ExtensionsFromOwnContext();
  ASSERT_FALSE(list.empty()) << "no extension list from a surfaceless EGL context" << kMesa;
  std::set<std::string> names;
  std::istringstream words(list);
  for (std::string w; words >> w;) names.insert(w);

  KXTest::RunResult info = KXTest::Probe({"gl-info"});
  ASSERT_EQ(info.status, 0) << info.err;
  std::string expected;
  char const* const words8[] = {"multitexture", "cube-map", "transpose-matrix", "vbo", "shader-objects", "fbo",
                                "vertex-program", "ati-combine3"};
  for (int i = 0; i < KXOGLExtensionLoader::FlagCount; ++i) {
    bool has = names.count(KXOGLExtensionLoader::GetExtensionName(static_cast<KXOGLExtensionLoader::Flag>(i)));
    expected += std::string("flag ") + words8[i] + (has ? " 1\n" : " 0\n");
  }
  size_t first = info.out.find("flag ");
  size_t last = info.out.find("max-samples ");
  ASSERT_NE(first, std::string::npos) << info.out;
  ASSERT_NE(last, std::string::npos) << info.out;
  EXPECT_EQ(info.out.substr(first, last - first), expected);
  EXPECT_EQ(info.out.rfind("version ", 0), 0u) << info.out;
  EXPECT_NE(info.out.find("max-texture-size "), std::string::npos);

  // In this process: a loader prints the list at its first reading only. A
  // loader of its own, as the process-wide one may have been read by an
  // earlier test of this program.
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
  KXStreamBufferMemory console;
  KXStreamConsole::_delegate = &console;
  KXOGLExtensionLoader loader;
  EXPECT_EQ(loader.InitIFN(), 0);
  uint64_t printed = console.GetSize64();
  EXPECT_EQ(loader.InitIFN(), 0);
  KXStreamConsole::_delegate = nullptr;
  EXPECT_EQ(console.GetSize64(), printed) << "a second InitIFN prints nothing";
  std::string text(reinterpret_cast<char const*>(console.GetBuffer()), printed);
  EXPECT_EQ(text.rfind("OpenGL Extensions\n____", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find(list), std::string::npos);
  EXPECT_TRUE(loader.IsInitialised());
  // The process-wide loader has read the same list at its first use.
  KXOGLExtensionLoader* shared = KXOGLExtensionLoader::Instance();
  EXPECT_TRUE(shared->IsInitialised());
  for (int i = 0; i < KXOGLExtensionLoader::FlagCount; ++i) {
    auto const flag = static_cast<KXOGLExtensionLoader::Flag>(i);
    EXPECT_EQ(shared->Has(flag), loader.Has(flag)) << KXOGLExtensionLoader::GetExtensionName(flag);
  }
}

// The saved picture read by an independent PNG reader: blue above, red below.
TEST(KXContextAGL, HalvesPictureIsUpright) {
  KXTest::TempDir dir;
  KXTest::RunResult run = KXTest::Probe({"gl-halves", "3", "7", dir.File("halves.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  KXTest::RunResult read = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
       "print(im.size, [im.getpixel((x, y)) for y in range(im.size[1]) for x in (0, im.size[0] - 1)])",
       dir.File("halves.png")});
  ASSERT_EQ(read.status, 0) << read.err << " (the reader needs the Debian package python3-pil)";
  std::string blue = "(0, 0, 255, 255), ", red = "(255, 0, 0, 255), ";
  std::string expected = "(3, 7) [";
  for (int y = 0; y < 7; ++y) expected += y < 4 ? blue + blue : red + red;
  expected.resize(expected.size() - 2);
  EXPECT_EQ(read.out, expected + "]\n");
  EXPECT_EQ(KXTest::Probe({"gl-halves", "0", "7", dir.File("bad.png")}).status, 1);
}
