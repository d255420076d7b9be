
#include <GL/gl.h>
#include <GL/glext.h>

#include "KXOGLProcs.h"

#include "KXError.h"
#include "KXRenderBufferOGL.h"
#include "KXRenderTargetOGL.h"
#include "KXTextureOGL.h"

namespace {
char const kSource[] = "KX.3D.OpenGL/Sources/KXRenderTargetOGL";

GLuint NameOf(KXTexture* texture) { return static_cast<KXTextureOGL*>(texture)->GetName(); }
GLuint NameOf(KXRenderBuffer* buffer) { return static_cast<KXRenderBufferOGL*>(buffer)->GetName(); }
}  // namespace

KX_DEFINE_TYPE(KXRenderTargetOGL, KXRenderTarget)

KXRenderTargetOGL* KXRenderTargetOGL::_currentRT = nullptr;

KXRenderTargetOGL::~KXRenderTargetOGL() {
  if (_framebuffer != ~0u) {
    GLuint name = _framebuffer;
    KXOGL().glDeleteFramebuffersEXT(1, &name);
  }
  if (_currentRT == this) _currentRT = _previous;
}

void KXRenderTargetOGL::_Destroy() {
  if (_framebuffer != ~0u) {
    GLuint name = _framebuffer;
    KXOGL().glDeleteFramebuffersEXT(1, &name);
    _framebuffer = ~0u;
  }
  _width = _height = ~0u;
  _colorTexture = _depthTexture = nullptr;
  _colorBuffer = _depthBuffer = nullptr;
  KXRenderTarget::_Destroy();
}

int KXRenderTargetOGL::DestroyIFN() {
  if (IsCreated()) _Destroy();
  return 0;
}

int KXRenderTargetOGL::_Create(unsigned int width, unsigned int height, KXTexture* color, KXTexture* depth) {
  return _Make(width, height, color, nullptr, depth, nullptr);
}
int KXRenderTargetOGL::_Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXTexture* depth) {
  return _Make(width, height, nullptr, color, depth, nullptr);
}
int KXRenderTargetOGL::_Create(unsigned int width, unsigned int height, KXTexture* color, KXRenderBuffer* depth) {
  return _Make(width, height, color, nullptr, nullptr, depth);
}
int KXRenderTargetOGL::_Create(unsigned int width, unsigned int height, KXRenderBuffer* color,
                               KXRenderBuffer* depth) {
  return _Make(width, height, nullptr, color, nullptr, depth);
}

int KXRenderTargetOGL::_Make(unsigned int width, unsigned int height, KXTexture* colorTexture,
                             KXRenderBuffer* colorBuffer, KXTexture* depthTexture, KXRenderBuffer* depthBuffer) {
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.Create.AlreadyCreated");
    return 1;
  }
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  if (width < 1 || height < 1 || width > unsigned(dims[0]) || height > unsigned(dims[1])) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.Create.TooLarge")
        << static_cast<int64_t>(width) << static_cast<int64_t>(height);
    return 1;
  }
  GLuint framebuffer = 0;
  KXOGL().glGenFramebuffersEXT(1, &framebuffer);
  KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  if (colorTexture) {
    KXOGL().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, NameOf(colorTexture), 0);
  } else if (colorBuffer) {
    KXOGL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 NameOf(colorBuffer));
  } else {
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  if (depthBuffer) {
    KXOGL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 NameOf(depthBuffer));
    if (static_cast<KXRenderBufferOGL*>(depthBuffer)->GetFormat() == KXRenderBufferOGL::Depth24Stencil8) {
      KXOGL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                   NameOf(depthBuffer));
    }
  } else if (depthTexture) {
    KXOGL().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, NameOf(depthTexture), 0);
  }
  if (_CheckValidity()) {
    KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, _currentRT ? _currentRT->_framebuffer : 0);
    KXOGL().glDeleteFramebuffersEXT(1, &framebuffer);
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.Create.Failed");
    return 1;
  }
  // Back to the target current before, which this one does not replace.
  KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, _currentRT ? _currentRT->_framebuffer : 0);
  _width = width;
  _height = height;
  _framebuffer = framebuffer;
  _colorTexture = colorTexture;
  _colorBuffer = colorBuffer;
  _depthTexture = depthTexture;
  _depthBuffer = depthBuffer;
  return 0;
}

int KXRenderTargetOGL::_CheckValidity() {
  GLenum const status = KXOGL().glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  char const* key = nullptr;
  switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT: return 0;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: key = "OGL.KXRenderTargetOGL.UnsupportedFormat"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: key = "OGL.KXRenderTargetOGL.IncompleteAttachement"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
      key = "OGL.KXRenderTargetOGL.IncompleteMissingAttachement";
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: key = "OGL.KXRenderTargetOGL.IncompleteDimensions"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: key = "OGL.KXRenderTargetOGL.IncompleteFormats"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: key = "OGL.KXRenderTargetOGL.IncompleteDrawBuffer"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: key = "OGL.KXRenderTargetOGL.IncompleteReadBuffer"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT: key = "OGL.KXRenderTargetOGL.IncompleteMultisample"; break;
    default: key = "OGL.KXRenderTargetOGL.UnknowErrorCode"; break;
  }
  KXError::SetNonSystemError(kSource, __LINE__, key) << static_cast<int64_t>(status);
  return 1;
}

int KXRenderTargetOGL::_DrawBegin() {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.DrawBegin.NotCreated");
    return 1;
  }
  _previous = _currentRT;
  KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, _framebuffer);
  glViewport(0, 0, GLsizei(_width), GLsizei(_height));
  _currentRT = this;
  return 0;
}

int KXRenderTargetOGL::_DrawEnd() {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.DrawEnd.NotCreated");
    return 1;
  }
  _currentRT = _previous;
  if (_previous) {
    KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, _previous->_framebuffer);
    glViewport(0, 0, GLsizei(_previous->_width), GLsizei(_previous->_height));
  } else {
    KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  }
  _previous = nullptr;
  return 0;
}

int KXRenderTargetOGL::BlitToCurrent(BlitType type, BlitFilter filter) const {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXRenderTargetOGL.BlitToCurrent.NotCreated");
    return 1;
  }
  KXOGL().glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, _framebuffer);
  GLint width = 0, height = 0;
  if (_currentRT) {
    KXOGL().glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, _currentRT->_framebuffer);
    width = GLint(_currentRT->_width);
    height = GLint(_currentRT->_height);
  } else {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
  }
  GLenum const mode = filter == Nearest ? GL_NEAREST : GL_LINEAR;
  if (type == Colour || type == Depth) {
    KXOGL().glBlitFramebufferEXT(0, 0, GLint(_width), GLint(_height), 0, 0, width, height,
                         type == Colour ? GL_COLOR_BUFFER_BIT : GL_DEPTH_BUFFER_BIT,
                         type == Colour ? mode : GL_NEAREST);
  }
  KXOGL().glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  KXOGL().glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
  return 0;
}
