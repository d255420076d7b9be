#include "KXVertexBuffer.h"

#include "KXGPUStat.h"

KX_DEFINE_TYPE(KXVertexBuffer, KXInitReleaseObject)

KXVertexBuffer::~KXVertexBuffer() {
  if (IsCreated()) _DestroyVertexBuffer();
}

void KXVertexBuffer::_Destroy() {
  if (IsCreated()) _DestroyVertexBuffer();
  KXInitReleaseObject::_Destroy();
}

uint64_t KXVertexBuffer::GetByteSize() const {
  return uint64_t(_triangles) * _indexSize * 3 + uint64_t(_vertices) * _stride;
}

void KXVertexBuffer::_DestroyVertexBuffer() {
  KXGPUStat::Instance()._RemoveGeometry(GetByteSize());
  _vertices = _stride = _triangles = _indexSize = ~0u;
}

int KXVertexBuffer::Draw() const {
  if (IsCreated()) KXGPUStat::Instance()._DrawGeometry();
  return _Draw();
}

void KXVertexBuffer::_Create(unsigned int vertices, unsigned int stride, unsigned int triangles,
                             unsigned int indexSize) {
  _vertices = vertices;
  _stride = stride;
  _triangles = triangles;
  _indexSize = indexSize;
  KXInitReleaseObject::_Create();
  KXGPUStat::Instance()._AddGeometry(GetByteSize());
}
