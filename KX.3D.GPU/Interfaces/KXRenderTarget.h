#pragma once
// KXRenderTarget: a target that frames draw into, made of a colour and a
// depth attachment (textures or render buffers). It refers to its
// attachments and does not own them.

#include "KXInitReleaseObject.h"

class KXTexture;
class KXRenderBuffer;

class KXRenderTarget : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  ~KXRenderTarget() override;

  void _Destroy() override;

  /// Makes the target on the attachments through the back end; counts it
  /// when that succeeds. 0, or 1 with the back end's reason.
  [[nodiscard]] int Create(unsigned int width, unsigned int height, KXTexture* color, KXTexture* depth);
  [[nodiscard]] int Create(unsigned int width, unsigned int height, KXTexture* color, KXRenderBuffer* depth);
  [[nodiscard]] int Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXRenderBuffer* depth);

  /// Counts a target bind, then makes the target the one drawn into.
  [[nodiscard]] int DrawBegin();
  [[nodiscard]] int DrawEnd();

 protected:
  virtual int _DrawBegin() = 0;
  virtual int _DrawEnd() = 0;
  virtual int _Create(unsigned int width, unsigned int height, KXTexture* color, KXTexture* depth) = 0;
  virtual int _Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXTexture* depth) = 0;
  virtual int _Create(unsigned int width, unsigned int height, KXTexture* color, KXRenderBuffer* depth) = 0;
  virtual int _Create(unsigned int width, unsigned int height, KXRenderBuffer* color, KXRenderBuffer* depth) = 0;

 private:
  int _Counted(int result);
  void _DestroyRenderTarget();
};
