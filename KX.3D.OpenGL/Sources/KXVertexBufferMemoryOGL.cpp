#include "KX3DGeometryVisu.h"
#include "KXError.h"
#include "KXOGLProcs.h"
#include "KXVertexBufferOGL.h"

namespace {
char const kSource[] = "KX.3D.OpenGL/Sources/KXVertexBufferMemoryOGL";
}

KX_DEFINE_TYPE(KXVertexBufferMemoryOGL, KXInitReleaseObject)

KXVertexBufferMemoryOGL::~KXVertexBufferMemoryOGL() = default;

int KXVertexBufferMemoryOGL::Create(KX3DGeometryVisu const& geometry, KXGeometryKey const& key) {
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXVertexBufferMemoryOGL.Create.AlreadyCreated");
    return 1;
  }
  KXVertexData data;
  if (data.Build(geometry, key)) return 1;
  if (data.vertices == 0 || data.triangles == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXVertexBufferMemoryOGL.Create.InvalidData");
    return 1;
  }
  _data = std::move(data);
  KXInitReleaseObject::_Create();
  return 0;
}

int KXVertexBufferMemoryOGL::Draw() const {
  KXOGLCheckThread(__func__);
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXVertexBufferMemoryOGL.Draw.NotCreated");
    return 1;
  }
  KXVertexData::DrawArrays(_data.records.data(), _data.indices.data(), _data.stride, _data.triangles,
                           _data.indexSize, _data.flags);
  return 0;
}
