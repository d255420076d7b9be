#pragma once
// KXRenderBufferOGL: an OpenGL render buffer, possibly multisampled, that a
// render target draws into.

#include "KXRenderBuffer.h"

class KXRenderBufferOGL : public KXRenderBuffer {
  KX_DECLARE_TYPE()

 public:
  /// The formats of KXTexture2DOGL::PixelFormat.
  enum PixelFormat : int { RGB = 0, RGBA = 1, Depth16 = 2, Depth24 = 3, Depth24Stencil8 = 4 };

  ~KXRenderBufferOGL() override;
  /// 0, or 1 with "KXRenderBufferOGL.Create.AlreadyCreated",
  /// "KXRenderBufferOGL.Create.InvalidFormat" or "KXRenderBufferOGL.Create.TooLarge"
  /// (a side of 0 or above GL_MAX_RENDERBUFFER_SIZE, or more samples than GL_MAX_SAMPLES).
  [[nodiscard]] int Create(unsigned int width, unsigned int height, PixelFormat format, unsigned int samples);
  /// Deletes the render buffer and releases it when created: 0.
  int DestroyIFN();
  void _Destroy() override;
  unsigned int GetName() const { return _name; }
  PixelFormat GetFormat() const { return _format; }

 private:
  unsigned int _name = ~0u;
  PixelFormat _format = RGBA;
};
