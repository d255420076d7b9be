// Verbs of the packed shaders and the painters: shader-file writes a shader
// file's bytes as the loader opens it; shader-select names the variant the
// loader picks for a set of define values; painter-availability tells which
// registered painters can run here.

#include <memory>
#include <string>
#include <vector>

#include "KX3DPainter.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXProbe.h"
#include "KXShaderLoader.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamConsole.h"

using namespace KXProbe;

namespace {

// shader-file NAME: the raw bytes of the shader file NAME.
KXProbeVerb shaderFile("shader-file", "NAME", 1, [](std::vector<std::string> const& a) {
  KXStreamBufferRsc stream;
  if (stream.Open(Arg(a[0]))) return 1;
  WriteStdout(reinterpret_cast<char const*>(stream.GetBuffer()), size_t(stream.GetSize64()));
  return 0;
});

// shader-select NAME vs|ps [DEFINE=VALUE ...]: "variant I length L", the
// variant's index in file order and its body length.
KXProbeVerb shaderSelect("shader-select", "NAME vs|ps [DEFINE=VALUE ...]", -1, [](std::vector<std::string> const& a) {
  if (a.size() < 2 || (a[1] != "vs" && a[1] != "ps")) return Fail("shader-select.BadArguments");
  KXTDictionary<KXString, KXString> defines;
  for (size_t i = 2; i < a.size(); ++i) {
    size_t const equal = a[i].find('=');
    if (equal == std::string::npos || equal == 0) return Fail("shader-select.BadDefine", a[i]);
    defines.Set(Arg(a[i].substr(0, equal)), Arg(a[i].substr(equal + 1)));
  }
  KXString filename;
  KXShaderLoader::FormatFilename(KXShaderLoader::OpenGL,
                                 a[1] == "vs" ? KXShaderLoader::Vertex : KXShaderLoader::Pixel, Arg(a[0]), filename);
  // The loader's trace goes to the console: kept off this verb's output.
  KXStreamBufferMemory console;
  KXStreamConsole::_delegate = &console;
  KXStreamBufferRsc picked;
  int const failed = KXShaderLoader::_GetScript(filename, defines, picked);
  KXStreamConsole::_delegate = nullptr;
  uint64_t body = 0;
  if (failed || picked.GetPos64(body)) return 1;
  // Walks the file's variants to the one whose body the loader stopped at.
  KXStreamBufferRsc walk;
  int variants = 0, count = 0;
  if (walk.Open(filename) || walk.ReadInt(variants) || walk.ReadInt(count)) return 1;
  for (int v = 0; v < variants; ++v) {
    for (int d = 0; d < 2 * count; ++d) {
      KXString text;
      if (walk.ReadString(text)) return 1;
    }
    int length = 0;
    uint64_t position = 0;
    if (walk.ReadInt(length) || walk.GetPos64(position) || length < 0) return 1;
    if (position == body) {
      WriteStdout("variant " + std::to_string(v) + " length " + std::to_string(length) + "\n");
      return 0;
    }
    if (walk.SetPos64(position + uint64_t(length))) return 1;
  }
  return Fail("shader-select.NotFound");
});

}  // namespace

namespace {

// painter-availability: one line per registered painter class in registry
// order, "CLASS 0" when it can run here, else "CLASS 1 KEY".
KXProbeVerb painterAvailability("painter-availability", "", 0, [](std::vector<std::string> const&) {
  KXTList<KXString> names;
  if (KX3DPainterFactoryEnum(names)) return 1;
  std::string out;
  // Painters print their extension lists to the console: kept off this
  // verb's output.
  KXStreamBufferMemory console;
  KXStreamConsole::_delegate = &console;
  for (KXString const& name : names) {
    std::unique_ptr<KX3DPainter> painter(KX3DPainterFactory(name));
    if (!painter) continue;
    KXError::GetLastError().Clear();
    int const result = painter->GetAvailability();
    out += Utf8(name) + (result ? " 1 " : " 0");
    if (result) {
      char const* key = KXError::GetLastError().GetFirstKey();
      out += key ? key : "Unknown";
    }
    out += "\n";
  }
  KXStreamConsole::_delegate = nullptr;
  WriteStdout(out);
  return 0;
});

}  // namespace
