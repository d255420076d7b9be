#pragma once
// KXShaderLoader: finds the program text of a shader stage in the built-in
// resources. Each file (NAME.INTERFACE.STAGE, such as "CGShading.ogl.vs")
// holds every variant of one shader, one per combination of define values;
// the loader opens the file, selects the first variant whose define values
// match the caller's, and leaves the stream at that variant's body (the
// stage's tables and program text record). It keeps nothing between calls.

#include "KXString.h"
#include "KXTDictionary.h"

class KXStreamBufferRsc;

class KXShaderLoader {
 public:
  enum API : int { OpenGL = 0, OpenGLES2 = 1, Direct3D9 = 2 };
  enum Type : int { Vertex = 0, Pixel = 1 };

  /// "ogl", "ogles2" or "d3d9"; any other value gives "ogl".
  static KXString const& FormatAPI(API api);
  /// "ps" for the pixel stage, "vs" for anything else.
  static KXString const& FormatType(Type type);
  /// name + "." + interface word + "." + stage word.
  static void FormatFilename(API api, Type type, KXString const& name, KXString& filename);

  /// Opens the named file in the stream and positions it at the body of the
  /// first variant whose define values match: a define the caller does not
  /// pass counts as the empty string; defines no variant names are ignored.
  /// 0, or 1: the stream's "Open.NotFound", a truncated file (no message of
  /// its own), or "KXShaderLoader._GetScript.NotFound".
  [[nodiscard]] static int _GetScript(KXString const& filename, KXTDictionary<KXString, KXString> const& defines,
                                      KXStreamBufferRsc& stream);
  /// Positions the vertex stream at the vertex stage's variant and the pixel
  /// stream at the pixel stage's: 0 when both are found, else 1 (a failed
  /// vertex stage skips the pixel stage).
  [[nodiscard]] static int Load(API api, KXString const& name, KXTDictionary<KXString, KXString> const& defines,
                                KXStreamBufferRsc& vertex, KXStreamBufferRsc& pixel);
};
