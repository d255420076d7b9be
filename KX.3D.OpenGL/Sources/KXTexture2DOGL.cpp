
#include <GL/gl.h>
#include <GL/glext.h>

#include "KXOGLProcs.h"
#include <GL/glu.h>

#include <utility>

#include "KXError.h"
#include "KXTextureOGL.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KXTexture2DOGL";

struct Format {
  GLint internal;
  GLenum storage;
  unsigned int bytes;
};
Format const kFormats[5] = {{GL_RGB, GL_RGB, 3},
                            {GL_RGBA, GL_RGBA, 4},
                            {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, 2},
                            {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, 3},
                            {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_COMPONENT, 4}};

bool Fits(unsigned int width, unsigned int height) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return width >= 1 && height >= 1 && width <= unsigned(max) && height <= unsigned(max);
}

}  // namespace

KX_DEFINE_TYPE(KXTexture2DOGL, KXTextureOGL)

KXTexture2DOGL::~KXTexture2DOGL() = default;

unsigned int KXTexture2DOGL::BytesPerPixel(int format) {
  return format >= 0 && format < 5 ? kFormats[format].bytes : ~0u;
}

int KXTexture2DOGL::Create(unsigned int width, unsigned int height, PixelFormat format, Usage usage, bool mipmaps) {
  KXOGLCheckThread(__func__);
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.Create.AlreadyCreated");
    return 1;
  }
  if (!Fits(width, height)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.Create.TooLarge")
        << static_cast<int64_t>(width) << static_cast<int64_t>(height);
    return 1;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (usage == RenderTarget) {
    glBindTexture(GL_TEXTURE_2D, name);
    if (format < 0 || format > 4) {
      glBindTexture(GL_TEXTURE_2D, 0);
      glDeleteTextures(1, &name);
      return 1;
    }
    // A packed depth and stencil texture needs its own storage type.
    GLenum const type = format == Depth24Stencil8 ? GL_UNSIGNED_INT_24_8_EXT : GL_UNSIGNED_BYTE;
    GLenum const storage = format == Depth24Stencil8 ? GL_DEPTH_STENCIL_EXT : kFormats[format].storage;
    glTexImage2D(GL_TEXTURE_2D, 0, kFormats[format].internal, GLsizei(width), GLsizei(height), 0, storage, type,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  _Create(name, width, height, format, mipmaps);
  return 0;
}

void KXTexture2DOGL::_Create(unsigned int name, unsigned int width, unsigned int height, PixelFormat format,
                             bool mipmaps) {
  _name = name;
  _format = format;
  unsigned int const bytes = BytesPerPixel(format);
  KXTexture::_Create(width, height, bytes, mipmaps, _CalculateSize(width, height, bytes, mipmaps));
}

int KXTexture2DOGL::Fill(KXUIImageData const& image) {
  KXOGLCheckThread(__func__);
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.Fill.NotCreated");
    return 1;
  }
  if (_format != RGBA) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.Fill.Format.NotSupported")
        << static_cast<int64_t>(_format);
    return 1;
  }
  if (!image.GetPixels() || !Fits(unsigned(image.GetWidth()), unsigned(image.GetHeight()))) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.Fill.TooLarge")
        << static_cast<int64_t>(image.GetWidth()) << static_cast<int64_t>(image.GetHeight());
    return 1;
  }
  // The 0xAARRGGBB words read as BGRA with the reversed packing: right on
  // any byte order, with no converted copy.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (IsMipMapped()) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.GetWidth(), image.GetHeight(), GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, image.GetPixels());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.GetWidth(), image.GetHeight(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, image.GetPixels());
  }
  return 0;
}

int KXTexture2DOGL::DestroyIFN() {
  if (IsCreated()) _Destroy();
  return 0;
}

int KXTexture2DOGL::Swap(KXTexture2DOGL& other) {
  if (this == &other) return 0;
  // Through the base operations so that the statistics stay even: each
  // object keeps one texture's worth of bytes.
  bool const mineCreated = IsCreated(), otherCreated = other.IsCreated();
  unsigned int const mine[4] = {_name, GetWidth(), GetHeight(), static_cast<unsigned>(_format)};
  bool const mineMip = IsMipMapped();
  unsigned int const theirs[4] = {other._name, other.GetWidth(), other.GetHeight(),
                                  static_cast<unsigned>(other._format)};
  bool const theirMip = other.IsMipMapped();
  // Forget the names first so that the releases below delete nothing.
  _name = ~0u;
  other._name = ~0u;
  _Destroy();
  other._Destroy();
  if (otherCreated) _Create(theirs[0], theirs[1], theirs[2], static_cast<PixelFormat>(theirs[3]), theirMip);
  if (mineCreated) other._Create(mine[0], mine[1], mine[2], static_cast<PixelFormat>(mine[3]), mineMip);
  return 0;
}

int KXTexture2DOGL::_BindBegin(unsigned int unit) const {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.BindBegin.NotCreated");
    return 1;
  }
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, _name);
  return 0;
}

int KXTexture2DOGL::_BindEnd(unsigned int unit) const {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXTexture2DOGL.BindEnd.NotCreated");
    return 1;
  }
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  return 0;
}
