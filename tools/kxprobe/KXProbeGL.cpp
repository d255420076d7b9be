// Verbs of the OpenGL context: gl-info prints the GL version, the extension
// flags the painters test and two limits; gl-halves draws two cleared halves
// off-screen and saves the read-back picture.

#include <GL/gl.h>
#include <GL/glext.h>

#include <charconv>
#include <string>
#include <vector>

#include "KXContextAGL.h"
#include "KXOGLExtensionLoader.h"
#include "KXProbe.h"
#include "KXShaderLoader.h"
#include "KXShaderOGL.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamConsole.h"
#include "KXStreamFile.h"
#include "KXUIImageData.h"

using namespace KXProbe;

namespace {

bool Side(std::string const& text, int& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 1 && value <= 16384;
}

// gl-info: "version TEXT", one "flag NAME 0|1" per extension flag in the
// loader's order, "max-samples N" and "max-texture-size N".
KXProbeVerb glInfo("gl-info", "", 0, [](std::vector<std::string> const&) {
  KXUIImageData image;
  if (image.Create(16, 16)) return 1;
  KXContextAGL context(0);
  if (context.Init(R<KXUIImageData>(&image))) return 1;
  // The loader prints the extension list to the console: kept off this
  // verb's output.
  KXStreamBufferMemory console;
  KXStreamConsole::_delegate = &console;
  KXOGLExtensionLoader* loader = KXOGLExtensionLoader::Instance();
  KXStreamConsole::_delegate = nullptr;
  static char const* const names[KXOGLExtensionLoader::FlagCount] = {
      "multitexture", "cube-map", "transpose-matrix", "vbo", "shader-objects", "fbo", "vertex-program", "ati-combine3"};
  std::string out = "version ";
  char const* version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
  out += version ? version : "";
  out += "\n";
  for (int i = 0; i < KXOGLExtensionLoader::FlagCount; ++i) {
    out += std::string("flag ") + names[i] + (loader->Has(static_cast<KXOGLExtensionLoader::Flag>(i)) ? " 1\n" : " 0\n");
  }
  GLint samples = 0, size = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  out += "max-samples " + std::to_string(samples) + "\nmax-texture-size " + std::to_string(size) + "\n";
  WriteStdout(out);
  return 0;
});

// gl-halves W H OUT.png: an off-screen context on a W x H image cleared to
// opaque blue, then GL rows 0 to H/2 - 1 cleared to opaque red through the
// scissor; the frame read back into the image, saved as PNG.
KXProbeVerb glHalves("gl-halves", "W H OUT.png", 3, [](std::vector<std::string> const& a) {
  int width = 0, height = 0;
  if (!Side(a[0], width) || !Side(a[1], height)) return Fail("gl-halves.BadSize", a[0] + " " + a[1]);
  KXUIImageData image;
  if (image.Create(width, height)) return 1;
  KXContextAGL context(0);
  if (context.Init(R<KXUIImageData>(&image))) return 1;
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, height / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  context.SwapBuffer();
  return WriteFile(a[2], [&](KXStreamFile& out) { return image.Save(out, KXUIImageData::PNG); });
});

// gl-arb R G B A W H OUT.png: the test program pair with its colour uniform
// set to (R, G, B, A) (0 to 1 each) drawn over the whole W x H viewport as a
// fan; the frame read back and saved as PNG.
KXProbeVerb glArb("gl-arb", "R G B A W H OUT.png", 7, [](std::vector<std::string> const& a) {
  float colour[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!Number(a[i], colour[i]) || !(colour[i] >= 0 && colour[i] <= 1)) return Fail("gl-arb.BadColour", a[i]);
  }
  int width = 0, height = 0;
  if (!Side(a[4], width) || !Side(a[5], height)) return Fail("gl-arb.BadSize", a[4] + " " + a[5]);
  KXUIImageData image;
  if (image.Create(width, height)) return 1;
  KXContextAGL context(0);
  if (context.Init(R<KXUIImageData>(&image))) return 1;
  KXTDictionary<KXString, KXString> defines;
  defines.Set(KXString(u"_Colour"), KXString(u"local"));
  KXStreamBufferRsc vertex, pixel;
  KXShaderOGL shader;
  if (KXShaderLoader::Load(KXShaderLoader::OpenGL, KXString(u"GPUTest"), defines, vertex, pixel) ||
      shader.Create(vertex, pixel) || shader.BindBegin())
    return 1;
  if (shader.SetUniform(KXShader::Pixel, KXString(u"uniColor"), colour[0], colour[1], colour[2], colour[3]))
    return Fail("gl-arb.NoUniform", "uniColor");
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  (void)shader.BindEnd();
  context.SwapBuffer();
  return WriteFile(a[6], [&](KXStreamFile& out) { return image.Save(out, KXUIImageData::PNG); });
});

}  // namespace
