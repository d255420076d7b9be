#include "KXShaderLoader.h"

#include "KXError.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamConsole.h"
#include "KXStreamWriter.h"

namespace {
char const kSource[] = "KX.3D.GPU/Sources/KXShaderLoader";
}

KXString const& KXShaderLoader::FormatAPI(API api) {
  static KXString const words[3] = {KXString(u"ogl"), KXString(u"ogles2"), KXString(u"d3d9")};
  int i = static_cast<int>(api);
  return words[i >= 0 && i < 3 ? i : 0];
}

KXString const& KXShaderLoader::FormatType(Type type) {
  static KXString const words[2] = {KXString(u"vs"), KXString(u"ps")};
  return words[type == Pixel ? 1 : 0];
}

void KXShaderLoader::FormatFilename(API api, Type type, KXString const& name, KXString& filename) {
  filename = name;
  filename += KXString(u".");
  filename += FormatAPI(api);
  filename += KXString(u".");
  filename += FormatType(type);
}

int KXShaderLoader::_GetScript(KXString const& filename, KXTDictionary<KXString, KXString> const& defines,
                               KXStreamBufferRsc& stream) {
  KXStreamWriter& out = KXStreamConsole::OutWriter();
  // The trace is best effort: a console that cannot be written to does not
  // stop the loading.
  (void)(out.Write("Load shader :") || out.Write(filename) || out.Write("\n"));

  if (stream.Open(filename)) return 1;
  int variants = 0, count = 0;
  if (stream.ReadInt(variants) || stream.ReadInt(count)) return 1;
  for (int v = 0; v < variants; ++v) {
    bool match = true;
    for (int d = 0; d < count; ++d) {
      KXString name, value;
      if (stream.ReadString(name) || stream.ReadString(value)) return 1;
      if (match && !(defines.Get(name) == value)) match = false;
    }
    int length = 0;
    if (stream.ReadInt(length)) return 1;
    if (match) return 0;
    uint64_t position = 0;
    // A negative length cannot be skipped over: the file is damaged.
    if (length < 0 || stream.GetPos64(position) || position + uint64_t(length) > stream.GetSize64() ||
        stream.SetPos64(position + uint64_t(length))) {
      return 1;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "KXShaderLoader._GetScript.NotFound") << filename;
  return 1;
}

int KXShaderLoader::Load(API api, KXString const& name, KXTDictionary<KXString, KXString> const& defines,
                         KXStreamBufferRsc& vertex, KXStreamBufferRsc& pixel) {
  KXString filename;
  FormatFilename(api, Vertex, name, filename);
  if (_GetScript(filename, defines, vertex)) return 1;
  FormatFilename(api, Pixel, name, filename);
  return _GetScript(filename, defines, pixel);
}
