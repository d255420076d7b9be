#include "KXShaderOGL.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "KXError.h"
#include "KXOGLProcs.h"
#include "KXStream.h"
#include "KXTransform3.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KXShaderOGL";

// Reads a program text record (S, then S bytes) and loads all but its last
// byte (a line feed) into a new program on the target. 0 with the program
// name, or 1 with the reason recorded.
int LoadProgram(KXStream& stream, GLenum target, GLuint& program) {
  int size = 0;
  if (stream.ReadInt(size) || size < 1 || size > (64 << 20)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.Failed") << KXString(u"program size");
    return 1;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (stream.ReadSafe(text.data(), static_cast<unsigned>(size))) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.Failed") << KXString(u"program text");
    return 1;
  }
  KXOGLProcs const& gl = KXOGL();
  gl.glGenProgramsARB(1, &program);
  gl.glBindProgramARB(target, program);
  gl.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, size - 1, text.data());
  // A program the driver refuses would otherwise draw nothing without a word.
  GLint errorPosition = -1;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  gl.glBindProgramARB(target, 0);
  if (errorPosition != -1) {
    char const* message = reinterpret_cast<char const*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    gl.glDeleteProgramsARB(1, &program);
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.Failed")
        << KXString::ConvertCP(message ? message : "", KXCP_UTF8);
    return 1;
  }
  return 0;
}

GLenum TargetOf(KXShader::_Type stage) {
  return stage == KXShader::Vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
}

}  // namespace

KX_DEFINE_TYPE(KXShaderOGL, KXShader)

KXShaderOGL const* KXShaderOGL::_shaderCurrent = nullptr;

KXShaderOGL::~KXShaderOGL() {
  if (_shaderCurrent == this) {
    KXOGL().glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    KXOGL().glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    _shaderCurrent = nullptr;
  }
  (void)_CleanAll();
  _DeletePrograms();
}

void KXShaderOGL::_DeletePrograms() {
  for (unsigned int* program : {&_vertexProgram, &_fragmentProgram}) {
    if (*program != ~0u) {
      GLuint name = *program;
      KXOGL().glDeleteProgramsARB(1, &name);
      *program = ~0u;
    }
  }
}

void KXShaderOGL::_Destroy() {
  if (_shaderCurrent == this) _shaderCurrent = nullptr;
  _DeletePrograms();
  (void)_CleanAll();
  KXShader::_Destroy();
}

int KXShaderOGL::Create(KXStream& vertex, KXStream& pixel) {
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.AlreadyCreated");
    return 1;
  }
  GLuint vertexProgram = 0, fragmentProgram = 0;
  if (_LoadHeader(Vertex, vertex)) {
    (void)_CleanAll();
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.Failed") << KXString(u"vertex tables");
    return 1;
  }
  if (LoadProgram(vertex, GL_VERTEX_PROGRAM_ARB, vertexProgram)) {
    (void)_CleanAll();
    return 1;
  }
  if (_LoadHeader(Pixel, pixel)) {
    KXOGL().glDeleteProgramsARB(1, &vertexProgram);
    (void)_CleanAll();
    KXError::SetNonSystemError(kSource, __LINE__, "KXShaderOGL.Create.Failed") << KXString(u"pixel tables");
    return 1;
  }
  if (LoadProgram(pixel, GL_FRAGMENT_PROGRAM_ARB, fragmentProgram)) {
    KXOGL().glDeleteProgramsARB(1, &vertexProgram);
    (void)_CleanAll();
    return 1;
  }
  _vertexProgram = vertexProgram;
  _fragmentProgram = fragmentProgram;
  KXShader::_Create();
  return 0;
}

int KXShaderOGL::_BindBegin() const {
  glEnable(GL_VERTEX_PROGRAM_ARB);
  KXOGL().glBindProgramARB(GL_VERTEX_PROGRAM_ARB, _vertexProgram);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  KXOGL().glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, _fragmentProgram);
  _shaderCurrent = this;
  return 0;
}

int KXShaderOGL::_BindEnd() const {
  glDisable(GL_VERTEX_PROGRAM_ARB);
  KXOGL().glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  KXOGL().glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
  _shaderCurrent = nullptr;
  return 0;
}

int KXShaderOGL::SetUniform(_Type stage, KXString const& name, float a, float b, float c, float d) const {
  KXShaderUniform const* uniform = GetUniform(stage, name);
  if (!uniform) return 1;
  KXOGL().glProgramLocalParameter4fARB(TargetOf(stage), GLuint(uniform->index), a, b, c, d);
  return 0;
}

int KXShaderOGL::SetUniform(_Type stage, KXString const& name, float a) const {
  return SetUniform(stage, name, a, 0, 0, 0);
}
int KXShaderOGL::SetUniform(_Type stage, KXString const& name, float a, float b) const {
  return SetUniform(stage, name, a, b, 0, 0);
}
int KXShaderOGL::SetUniform(_Type stage, KXString const& name, float a, float b, float c) const {
  return SetUniform(stage, name, a, b, c, 0);
}

int KXShaderOGL::SetUniform(_Type stage, KXString const& name, KXTransform3 const& t) const {
  KXShaderUniform const* uniform = GetUniform(stage, name);
  if (!uniform) return 1;
  for (int i = 0; i < 4; ++i) {
    KXOGL().glProgramLocalParameter4fARB(TargetOf(stage), GLuint(uniform->index + i), t.m[i], t.m[4 + i],
                                         t.m[8 + i], t.m[12 + i]);
  }
  return 0;
}
