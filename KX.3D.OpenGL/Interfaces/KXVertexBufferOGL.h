#pragma once
// The OpenGL vertex buffers of one drawable geometry: interleaved records of
// position, normal and up to two texture-coordinate pairs (stride 24, 32 or
// 40 bytes) and an index list of triangles, 16-bit below 65,536 vertices and
// 32-bit from there. KXVertexBufferGPUOGL keeps them in buffer objects,
// KXVertexBufferMemoryOGL in client memory.

#include <cstdint>
#include <vector>

#include "KXGeometryKey.h"
#include "KXInitReleaseObject.h"
#include "KXVertexBuffer.h"

class KX3DGeometryVisu;

/// The records and indices of a geometry for a key.
struct KXVertexData {
  std::vector<uint8_t> records;
  std::vector<uint8_t> indices;
  unsigned int vertices = 0;
  unsigned int stride = 24;
  unsigned int triangles = 0;
  unsigned int indexSize = 2;
  int flags = 0;  // bit 0: first pair present, bit 1: second pair present

  /// Builds them: 0, or 1 with the texture operator's key. Triangles with an
  /// index outside the vertices are left out.
  [[nodiscard]] int Build(KX3DGeometryVisu const& geometry, KXGeometryKey const& key);
  /// Sets the client arrays (offsets from base) and draws; then unsets them.
  static void DrawArrays(uint8_t const* base, uint8_t const* indices, unsigned int stride, unsigned int triangles,
                         unsigned int indexSize, int flags);
};

class KXVertexBufferGPUOGL : public KXVertexBuffer {
  KX_DECLARE_TYPE()

 public:
  ~KXVertexBufferGPUOGL() override;
  /// 0, or 1 with "KXVertexBufferGPUOGL.Create.AlreadyCreated" or the
  /// texture operator's key.
  [[nodiscard]] int Create(KX3DGeometryVisu const& geometry, KXGeometryKey const& key);
  int GetFlags() const { return _flags; }

 protected:
  /// 0, or 1 with "KXVertexBufferGPUOGL.Draw.NotCreated".
  int _Draw() const override;

 private:
  unsigned int _arrayBuffer = ~0u;
  unsigned int _elementBuffer = ~0u;
  int _flags = 0;
};

class KXVertexBufferMemoryOGL : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  ~KXVertexBufferMemoryOGL() override;
  /// 0, or 1 with "KXVertexBufferMemoryOGL.Create.AlreadyCreated",
  /// "KXVertexBufferMemoryOGL.Create.InvalidData" (no vertices or no
  /// triangles) or the texture operator's key.
  [[nodiscard]] int Create(KX3DGeometryVisu const& geometry, KXGeometryKey const& key);
  /// 0, or 1 with "KXVertexBufferMemoryOGL.Draw.NotCreated".
  [[nodiscard]] int Draw() const;
  KXVertexData const& GetData() const { return _data; }

 private:
  KXVertexData _data;
};
