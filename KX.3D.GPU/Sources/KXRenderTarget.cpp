#include "KXRenderTarget.h"

#include "KXGPUStat.h"

KX_DEFINE_TYPE(KXRenderTarget, KXInitReleaseObject)

KXRenderTarget::~KXRenderTarget() {
  if (IsCreated()) _DestroyRenderTarget();
}

void KXRenderTarget::_Destroy() {
  if (IsCreated()) _DestroyRenderTarget();
  KXInitReleaseObject::_Destroy();
}

void KXRenderTarget::_DestroyRenderTarget() { KXGPUStat::Instance()._RemoveRenderTarget(); }

int KXRenderTarget::_Counted(int result) {
  if (result == 0) {
    KXGPUStat::Instance()._AddRenderTarget();
    KXInitReleaseObject::_Create();
  }
  return result;
}

int KXRenderTarget::Create(unsigned int width, unsigned int height, KXTexture* color, KXTexture* depth) {
  return _Counted(_Create(width, height, color, depth));
}

int KXRenderTarget::Create(unsigned int width, unsigned int height, KXTexture* color, KXRenderBuffer* depth) {
  return _Counted(_Create(width, height, color, depth));
}

int KXRenderTarget::Create(unsigned int width, unsigned int height, KXRenderBuffer* color,
                           KXRenderBuffer* depth) {
  return _Counted(_Create(width, height, color, depth));
}

int KXRenderTarget::DrawBegin() {
  KXGPUStat::Instance()._BindRenderTarget();
  return _DrawBegin();
}

int KXRenderTarget::DrawEnd() { return _DrawEnd(); }
