#pragma once
// KXVertexBuffer: indexed triangles on the graphics card. The four sizes read
// all bits set (-1) while not created; the bytes counted in the GPU
// statistics are triangles x index size x 3 + vertices x stride.

#include <cstdint>

#include "KXInitReleaseObject.h"

class KXVertexBuffer : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  ~KXVertexBuffer() override;

  void _Destroy() override;

  /// Counts a draw when the buffer is created, then draws it (_Draw).
  [[nodiscard]] int Draw() const;

  unsigned int GetVertexCount() const { return _vertices; }
  unsigned int GetVertexStride() const { return _stride; }
  unsigned int GetTriangleCount() const { return _triangles; }
  unsigned int GetIndexSize() const { return _indexSize; }
  /// The bytes the buffer counts in the statistics (meaningful while created).
  uint64_t GetByteSize() const;

 protected:
  virtual int _Draw() const = 0;
  /// For back ends: stores the values, marks created and counts the bytes.
  void _Create(unsigned int vertices, unsigned int stride, unsigned int triangles, unsigned int indexSize);

 private:
  void _DestroyVertexBuffer();

  unsigned int _vertices = ~0u;
  unsigned int _stride = ~0u;
  unsigned int _triangles = ~0u;
  unsigned int _indexSize = ~0u;
};
