#include "KXTexture.h"

#include "KXGPUStat.h"

KX_DEFINE_TYPE(KXTexture, KXInitReleaseObject)

// The destructor of each level releases that level's part when the object is
// still created, so deleting a created resource keeps the statistics even.
KXTexture::~KXTexture() {
  if (IsCreated()) _DestroyTexture();
}

void KXTexture::_Destroy() {
  if (IsCreated()) _DestroyTexture();
  KXInitReleaseObject::_Destroy();
}

void KXTexture::_DestroyTexture() {
  KXGPUStat::Instance()._RemoveTexture(_byteSize);
  _width = _height = _bytesPerPixel = ~0u;
  _mipmaps = false;
  _byteSize = ~uint64_t(0);
}

int KXTexture::BindBegin(unsigned int unit) const {
  KXGPUStat::Instance()._BindTexture();
  return _BindBegin(unit);
}

int KXTexture::BindEnd(unsigned int unit) const { return _BindEnd(unit); }

void KXTexture::_Create(unsigned int width, unsigned int height, unsigned int bytesPerPixel, bool mipmaps,
                        uint64_t bytes) {
  _width = width;
  _height = height;
  _bytesPerPixel = bytesPerPixel;
  _mipmaps = mipmaps;
  _byteSize = bytes;
  KXInitReleaseObject::_Create();
  KXGPUStat::Instance()._AddTexture(bytes);
}

uint64_t KXTexture::_CalculateSize(unsigned int width, unsigned int height, unsigned int bytesPerPixel,
                                   bool mipmaps) {
  uint64_t sum = 0;
  for (;;) {
    sum += uint64_t(width) * height * bytesPerPixel;
    if (width >= 2) width /= 2;
    if (height >= 2) height /= 2;
    // The chain stops before the first level with a side of 1.
    if (!mipmaps || width <= 1 || height <= 1) return sum;
  }
}
