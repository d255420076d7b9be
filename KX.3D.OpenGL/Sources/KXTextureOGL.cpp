#include "KXTextureOGL.h"

#include <GL/gl.h>

#include "KXOGLProcs.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXTextureOGL, KXTexture)

// The texture name goes with the object even when it is deleted without a
// release.
KXTextureOGL::~KXTextureOGL() {
  if (_name != ~0u) {
    GLuint name = _name;
    glDeleteTextures(1, &name);
  }
}

void KXTextureOGL::_Destroy() {
  KXOGLCheckThread(__func__);
  if (_name != ~0u) {
    GLuint name = _name;
    glDeleteTextures(1, &name);
    _name = ~0u;
  }
  KXTexture::_Destroy();
}

int KXTextureOGL::_OffsetPixel(KXUIImageData const& image, KXUIImageData& out) {
  if (out.Create(image)) return 1;
  KXInteger const count = out.GetWidth() * out.GetHeight();
  KXUIColor* pixels = out.GetPixels();
  for (KXInteger i = 0; i < count; ++i) {
    KXUInteger v = pixels[i].value;
    pixels[i].value = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  }
  return 0;
}
