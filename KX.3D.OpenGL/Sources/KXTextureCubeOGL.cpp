
#include <GL/gl.h>
#include <GL/glext.h>

#include "KXOGLProcs.h"
#include <GL/glu.h>

#include "KX3DCubeMap.h"
#include "KXError.h"
#include "KXTextureOGL.h"
#include "KXUIImageData.h"

namespace {
char const kSource[] = "KX.3D.OpenGL/Sources/KXTextureCubeOGL";
}

KX_DEFINE_TYPE(KXTextureCubeOGL, KXTextureOGL)

KXTextureCubeOGL::~KXTextureCubeOGL() = default;

int KXTextureCubeOGL::Create(unsigned int size, bool mipmaps) {
  KXOGLCheckThread(__func__);
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTextureCubeOGL.Create.AlreadyCreated");
    return 1;
  }
  GLint max = 0;
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB, &max);
  if (size < 1 || size > unsigned(max)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTextureCubeOGL.Create.TooLarge") << static_cast<int64_t>(size);
    return 1;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  _name = name;
  KXTexture::_Create(size, size, 4, mipmaps, 6 * _CalculateSize(size, size, 4, mipmaps));
  return 0;
}

int KXTextureCubeOGL::Fill(KX3DCubeMap const& cube) {
  KXOGLCheckThread(__func__);
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTextureCubeOGL.Fill.NotCreated");
    return 1;
  }
  GLint max = 0;
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB, &max);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (int i = 0; i < KX3DCubeMap::kFaceCount; ++i) {
    KXUIImageData const& face = cube.faces[i];
    // A missing or oversized face stops the upload; the faces before it stay.
    if (!face.GetPixels() || face.GetWidth() > max || face.GetHeight() > max) return 1;
    GLenum const target = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + GLenum(i);
    if (IsMipMapped()) {
      gluBuild2DMipmaps(target, GL_RGBA, face.GetWidth(), face.GetHeight(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        face.GetPixels());
    } else {
      glTexImage2D(target, 0, GL_RGBA, face.GetWidth(), face.GetHeight(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   face.GetPixels());
    }
  }
  return 0;
}

int KXTextureCubeOGL::_BindBegin(unsigned int unit) const {
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, _name);
  return 0;
}

int KXTextureCubeOGL::_BindEnd(unsigned int unit) const {
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
  return 0;
}
