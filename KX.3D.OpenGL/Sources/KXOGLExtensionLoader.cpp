#include "KXOGLExtensionLoader.h"

#include <GL/gl.h>

#include <cstring>

#include "KXStreamConsole.h"
#include "KXStreamWriter.h"

namespace {

char const* const kNames[KXOGLExtensionLoader::FlagCount] = {
    "GL_ARB_multitexture",          "GL_ARB_texture_cube_map",   "GL_ARB_transpose_matrix",
    "GL_ARB_vertex_buffer_object",  "GL_ARB_shader_objects",     "GL_ARB_framebuffer_object",
    "GL_ARB_vertex_program",        "GL_ATI_texture_env_combine3"};

// Whole tokens only: "GL_ARB_texture_cube_map" must not be found inside
// "GL_ARB_texture_cube_map_array".
bool HasToken(char const* list, char const* token) {
  size_t const n = std::strlen(token);
  for (char const* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
    bool const starts = p == list || p[-1] == ' ';
    bool const ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

KXOGLExtensionLoader* KXOGLExtensionLoader::Instance() {
  static KXOGLExtensionLoader* const loader = [] {
    static KXOGLExtensionLoader shared;
    (void)shared.InitIFN();
    return &shared;
  }();
  return loader;
}

char const* KXOGLExtensionLoader::GetExtensionName(Flag flag) {
  return flag >= 0 && flag < FlagCount ? kNames[flag] : "";
}

void KXOGLExtensionLoader::_SetFromList(char const* list) {
  for (int i = 0; i < FlagCount; ++i) _flags[i] = list && HasToken(list, kNames[i]);
}

int KXOGLExtensionLoader::InitIFN() {
  if (_initialised) return 0;
  char const* list = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
  KXStreamWriter& out = KXStreamConsole::OutWriter();
  // The console trace is best effort.
  (void)(out.Write("OpenGL Extensions\n") ||
         out.Write("______________________________ OpenGL Extensions _____________________________\n") ||
         out.Write(list ? list : "") || out.Write("\n") ||
         out.Write("______________________________________________________________________________\n"));
  _SetFromList(list);
  _initialised = true;
  return 0;
}
