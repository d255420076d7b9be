#pragma once
// KXRenderBuffer: an image on the graphics card that only a render target
// draws into (possibly multisampled). It counts as a texture in the GPU
// statistics. Fields read all bits set (-1) while not created.

#include <cstdint>

#include "KXInitReleaseObject.h"

class KXRenderBuffer : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  ~KXRenderBuffer() override;

  void _Destroy() override;

  unsigned int GetWidth() const { return _width; }
  unsigned int GetHeight() const { return _height; }
  unsigned int GetBytesPerPixel() const { return _bytesPerPixel; }
  unsigned int GetSamples() const { return _samples; }
  uint64_t GetByteSize() const { return _byteSize; }

 protected:
  /// For back ends: stores the values, counts the bytes, marks created.
  void _Create(unsigned int width, unsigned int height, unsigned int bytesPerPixel, unsigned int samples,
               uint64_t bytes);

 private:
  void _DestroyRenderBuffer();

  unsigned int _width = ~0u;
  unsigned int _height = ~0u;
  unsigned int _bytesPerPixel = ~0u;
  unsigned int _samples = ~0u;
  uint64_t _byteSize = ~uint64_t(0);
};
