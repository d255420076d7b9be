#include "KXRenderBuffer.h"

#include "KXGPUStat.h"

KX_DEFINE_TYPE(KXRenderBuffer, KXInitReleaseObject)

KXRenderBuffer::~KXRenderBuffer() {
  if (IsCreated()) _DestroyRenderBuffer();
}

void KXRenderBuffer::_Destroy() {
  if (IsCreated()) _DestroyRenderBuffer();
  KXInitReleaseObject::_Destroy();
}

void KXRenderBuffer::_DestroyRenderBuffer() {
  KXGPUStat::Instance()._RemoveTexture(_byteSize);
  _width = _height = _bytesPerPixel = _samples = ~0u;
  _byteSize = ~uint64_t(0);
}

void KXRenderBuffer::_Create(unsigned int width, unsigned int height, unsigned int bytesPerPixel,
                             unsigned int samples, uint64_t bytes) {
  _width = width;
  _height = height;
  _bytesPerPixel = bytesPerPixel;
  _samples = samples;
  _byteSize = bytes;
  KXGPUStat::Instance()._AddTexture(bytes);
  KXInitReleaseObject::_Create();
}
