
#include <GL/gl.h>
#include <GL/glext.h>

#include "KXOGLProcs.h"

#include "KXError.h"
#include "KXRenderBufferOGL.h"
#include "KXTextureOGL.h"

namespace {
char const kSource[] = "KX.3D.OpenGL/Sources/KXRenderBufferOGL";
GLenum const kInternal[5] = {GL_RGB, GL_RGBA, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH24_STENCIL8_EXT};
}  // namespace

KX_DEFINE_TYPE(KXRenderBufferOGL, KXRenderBuffer)

KXRenderBufferOGL::~KXRenderBufferOGL() {
  if (_name != ~0u) {
    GLuint name = _name;
    KXOGL().glDeleteRenderbuffersEXT(1, &name);
  }
}

void KXRenderBufferOGL::_Destroy() {
  if (_name != ~0u) {
    GLuint name = _name;
    KXOGL().glDeleteRenderbuffersEXT(1, &name);
    _name = ~0u;
  }
  KXRenderBuffer::_Destroy();
}

int KXRenderBufferOGL::DestroyIFN() {
  if (IsCreated()) _Destroy();
  return 0;
}

int KXRenderBufferOGL::Create(unsigned int width, unsigned int height, PixelFormat format, unsigned int samples) {
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderBufferOGL.Create.AlreadyCreated");
    return 1;
  }
  if (format < 0 || format > 4) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderBufferOGL.Create.InvalidFormat")
        << static_cast<int64_t>(format);
    return 1;
  }
  GLint maxSize = 0, maxSamples = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &maxSize);
  glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
  if (width < 1 || height < 1 || width > unsigned(maxSize) || height > unsigned(maxSize) ||
      samples > unsigned(maxSamples)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderBufferOGL.Create.TooLarge")
        << static_cast<int64_t>(width) << static_cast<int64_t>(height) << static_cast<int64_t>(samples);
    return 1;
  }
  GLuint name = 0;
  KXOGL().glGenRenderbuffersEXT(1, &name);
  KXOGL().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
  KXOGL().glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, GLsizei(samples), kInternal[format], GLsizei(width),
                                      GLsizei(height));
  KXOGL().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  _name = name;
  _format = format;
  unsigned int const bytes = KXTexture2DOGL::BytesPerPixel(format);
  KXRenderBuffer::_Create(width, height, bytes, samples, uint64_t(width) * height * (samples ? samples : 1) * bytes);
  return 0;
}
