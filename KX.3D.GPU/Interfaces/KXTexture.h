#pragma once
// KXTexture: a texture on the graphics card, independent of the graphics
// interface. Sizes read all bits set (-1) while not created; the byte size
// is the estimate recorded in the GPU statistics.

#include <cstdint>

#include "KXInitReleaseObject.h"

class KXTexture : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  ~KXTexture() override;

  void _Destroy() override;

  /// Counts a texture bind, then binds the texture to the unit (_BindBegin).
  [[nodiscard]] int BindBegin(unsigned int unit) const;
  /// Unbinds the texture from the unit (_BindEnd).
  [[nodiscard]] int BindEnd(unsigned int unit) const;

  unsigned int GetWidth() const { return _width; }
  unsigned int GetHeight() const { return _height; }
  unsigned int GetBytesPerPixel() const { return _bytesPerPixel; }
  bool IsMipMapped() const { return _mipmaps; }
  uint64_t GetByteSize() const { return _byteSize; }

  /// The byte estimate of a 2D texture: the base level, and with mip-maps
  /// every halved level down to (not including) the first with a side of 1.
  static uint64_t _CalculateSize(unsigned int width, unsigned int height, unsigned int bytesPerPixel,
                                 bool mipmaps);

 protected:
  virtual int _BindBegin(unsigned int unit) const = 0;
  virtual int _BindEnd(unsigned int unit) const = 0;
  /// For back ends: stores the values, marks created and counts the bytes.
  void _Create(unsigned int width, unsigned int height, unsigned int bytesPerPixel, bool mipmaps, uint64_t bytes);

 private:
  void _DestroyTexture();

  unsigned int _width = ~0u;
  unsigned int _height = ~0u;
  unsigned int _bytesPerPixel = ~0u;
  bool _mipmaps = false;
  uint64_t _byteSize = ~uint64_t(0);
};
