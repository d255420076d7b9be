#pragma once
// KXRenderTargetOGL: an OpenGL framebuffer object on colour and depth
// attachments (not owned). Targets begin and end drawing like a stack: the
// one current when a target began is current again when it ends, the window
// (framebuffer 0) at the bottom. A target blits into the current one, which
// also resolves a multisampled target.

#include "KXRenderTarget.h"

class KXRenderTargetOGL : public KXRenderTarget {
  KX_DECLARE_TYPE()

 public:
  enum BlitType : int { Colour = 0, Depth = 1 };
  enum BlitFilter : int { Nearest = 0, Linear = 1 };

  ~KXRenderTargetOGL() override;
  void _Destroy() override;
  /// Deletes the framebuffer and releases the target when created: 0.
  int DestroyIFN();
  /// Copies this target into the current target or the window: 0, or 1 with
  /// "KXRenderTargetOGL.BlitToCurrent.NotCreated".
  [[nodiscard]] int BlitToCurrent(BlitType type, BlitFilter filter) const;

  unsigned int GetWidth() const { return _width; }
  unsigned int GetHeight() const { return _height; }
  unsigned int GetFramebuffer() const { return _framebuffer; }
  /// The target drawn into now, null for the window.
  static KXRenderTargetOGL* _currentRT;

 protected:
  int _DrawBegin() override;
  int _DrawEnd() override;
  int _Create(unsigned int width, unsigned int height, KXTexture* color, KXTexture* depth) override;
  int _Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXTexture* depth) override;
  int _Create(unsigned int width, unsigned int height, KXTexture* color, KXRenderBuffer* depth) override;
  int _Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXRenderBuffer* depth) override;

 private:
  int _Make(unsigned int width, unsigned int height, KXTexture* colorTexture, KXRenderBuffer* colorBuffer,
            KXTexture* depthTexture, KXRenderBuffer* depthBuffer);
  static int _CheckValidity();

  unsigned int _width = ~0u;
  unsigned int _height = ~0u;
  unsigned int _framebuffer = ~0u;
  KXTexture* _colorTexture = nullptr;
  KXRenderBuffer* _colorBuffer = nullptr;
  KXTexture* _depthTexture = nullptr;
  KXRenderBuffer* _depthBuffer = nullptr;
  KXRenderTargetOGL* _previous = nullptr;
};
