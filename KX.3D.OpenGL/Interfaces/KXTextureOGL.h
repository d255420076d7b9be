#pragma once
// The OpenGL textures: KXTextureOGL holds the texture name; KXTexture2DOGL
// is a 2D texture filled from an image or allocated as a render-target
// attachment; KXTextureCubeOGL a cube map filled from a KX3DCubeMap. Every
// operation runs with the painter's context current.

#include "KXTexture.h"

class KX3DCubeMap;
class KXUIImageData;

class KXTextureOGL : public KXTexture {
  KX_DECLARE_TYPE()

 public:
  /// 0 an image uploaded once, 1 uploaded again when it changes, 2 a
  /// render-target attachment whose storage is allocated at creation.
  enum Usage : int { Static = 0, Dynamic = 1, RenderTarget = 2 };

  ~KXTextureOGL() override;
  void _Destroy() override;
  unsigned int GetName() const { return _name; }

  /// A copy of the image with bytes 0 and 2 of every pixel exchanged (red,
  /// green, blue, alpha byte order on a little-endian machine): 0, or 1 when
  /// the copy fails.
  [[nodiscard]] static int _OffsetPixel(KXUIImageData const& image, KXUIImageData& out);

 protected:
  unsigned int _name = ~0u;
};

class KXTexture2DOGL : public KXTextureOGL {
  KX_DECLARE_TYPE()

 public:
  enum PixelFormat : int { RGB = 0, RGBA = 1, Depth16 = 2, Depth24 = 3, Depth24Stencil8 = 4 };

  ~KXTexture2DOGL() override;

  /// Generates the texture; a render-target attachment (usage 2) also gets
  /// its storage, nearest filters and edge clamping. 0, or 1 with
  /// "KXTexture2DOGL.Create.AlreadyCreated", "KXTexture2DOGL.Create.TooLarge"
  /// (a side above GL_MAX_TEXTURE_SIZE or 0), or (a format outside the
  /// table, usage 2) without a message.
  [[nodiscard]] int Create(unsigned int width, unsigned int height, PixelFormat format, Usage usage, bool mipmaps);
  /// Uploads the image into the texture bound on the active unit: 0, or 1
  /// with "KXTexture2DOGL.Fill.NotCreated", "KXTexture2DOGL.Fill.Format.NotSupported"
  /// (only RGBA is filled) or "KXTexture2DOGL.Fill.TooLarge".
  [[nodiscard]] int Fill(KXUIImageData const& image);
  /// _Destroy when created: 0.
  int DestroyIFN();
  /// Exchanges every texture field with other's: 0.
  int Swap(KXTexture2DOGL& other);
  PixelFormat GetFormat() const { return _format; }
  /// Bytes per pixel of a format (all bits set outside the table).
  static unsigned int BytesPerPixel(int format);

 protected:
  int _BindBegin(unsigned int unit) const override;
  int _BindEnd(unsigned int unit) const override;
  void _Create(unsigned int name, unsigned int width, unsigned int height, PixelFormat format, bool mipmaps);

 private:
  PixelFormat _format = RGBA;
};

class KXTextureCubeOGL : public KXTextureOGL {
  KX_DECLARE_TYPE()

 public:
  ~KXTextureCubeOGL() override;
  /// Generates the texture and records its faces of size x size, 4 bytes per
  /// pixel (storage comes with Fill): 0, or 1 with
  /// "KXTextureCubeOGL.Create.AlreadyCreated" or "KXTextureCubeOGL.Create.TooLarge".
  [[nodiscard]] int Create(unsigned int size, bool mipmaps);
  /// Uploads the six faces into the bound cube texture, stopping at the first
  /// that fails: 0, or 1 with "KXTextureCubeOGL.Fill.NotCreated".
  [[nodiscard]] int Fill(KX3DCubeMap const& cube);

 protected:
  int _BindBegin(unsigned int unit) const override;
  int _BindEnd(unsigned int unit) const override;
};
