#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KX3DGeometryVisu.h"
#include "KXError.h"
#include "KXOGLProcs.h"
#include "KXVertexBufferOGL.h"

namespace {
char const kSource[] = "KX.3D.OpenGL/Sources/KXVertexBufferGPUOGL";
}

int KXVertexData::Build(KX3DGeometryVisu const& geometry, KXGeometryKey const& key) {
  vertices = static_cast<unsigned int>(geometry.vertices.count);
  int const pairs = key.GetCount();
  stride = 24 + 8 * unsigned(pairs);
  flags = pairs >= 1 ? (pairs >= 2 ? 3 : 1) : 0;
  std::vector<KXVector2> uv[2];
  for (int p = 0; p < pairs; ++p) {
    uv[p].resize(vertices);
    KXGeometryKey::Entry const& entry = key.GetEntry(p);
    if (vertices && entry.op.GetTextureCoord(geometry, entry.coordinateSet, uv[p].data())) return 1;
  }
  records.assign(size_t(vertices) * stride, 0);
  for (unsigned int v = 0; v < vertices; ++v) {
    uint8_t* record = records.data() + size_t(v) * stride;
    KX3DGeometryVisu::Vertex const& vertex = geometry.vertices[KXInteger(v)];
    float const fields[6] = {vertex.position.x, vertex.position.y, vertex.position.z,
                             vertex.normal.x,   vertex.normal.y,   vertex.normal.z};
    std::memcpy(record, fields, 24);
    for (int p = 0; p < pairs; ++p) {
      float const pair[2] = {uv[p][v].x, uv[p][v].y};
      std::memcpy(record + 24 + 8 * p, pair, 8);
    }
  }
  indexSize = vertices < 65536 ? 2 : 4;
  // The triangles' corners first, then packed once at the index width.
  std::vector<uint32_t> corners;
  corners.reserve(size_t(geometry.indices.count) * 3);
  // A triangle naming a vertex outside the records would make the card read
  // beyond them: it is left out.
  auto add = [&](int a, int b, int c) {
    if (unsigned(a) >= vertices || unsigned(b) >= vertices || unsigned(c) >= vertices) return;
    corners.push_back(uint32_t(a));
    corners.push_back(uint32_t(b));
    corners.push_back(uint32_t(c));
  };
  if (geometry.fanLengths.count == 0 && geometry.stripLengths.count == 0) {
    // Separate triangles only: read straight from the index list, as the
    // iterator would.
    KXInteger const n = std::min<KXInteger>(std::max(geometry.triangleCount, 0), geometry.indices.count / 3);
    int const* index = geometry.indices.items;
    for (KXInteger t = 0; t < n; ++t, index += 3) add(index[0], index[1], index[2]);
  } else {
    KX3DGeometryVisu::Iterator it = geometry.GetIterator();
    int abc[3];
    while (geometry.GetNextTriangle(it, abc[0], abc[1], abc[2])) add(abc[0], abc[1], abc[2]);
  }
  triangles = unsigned(corners.size() / 3);
  indices.resize(corners.size() * indexSize);
  if (indexSize == 4) {
    if (!corners.empty()) std::memcpy(indices.data(), corners.data(), indices.size());
  } else {
    for (size_t i = 0; i < corners.size(); ++i) {
      uint16_t const index = static_cast<uint16_t>(corners[i]);
      std::memcpy(indices.data() + 2 * i, &index, 2);
    }
  }
  return 0;
}

namespace {

// The address of a field: with a buffer object bound, base is null and the
// "address" is the field's offset in the buffer, made without arithmetic on
// a null pointer.
void const* Field(uint8_t const* base, uintptr_t offset) {
  return reinterpret_cast<void const*>(reinterpret_cast<uintptr_t>(base) + offset);
}

}  // namespace

void KXVertexData::DrawArrays(uint8_t const* base, uint8_t const* indices, unsigned int stride,
                              unsigned int triangles, unsigned int indexSize, int flags) {
  KXOGLProcs const& gl = KXOGL();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, GLsizei(stride), base);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, GLsizei(stride), Field(base, 12));
  if (flags & 1) {
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), Field(base, 24));
  }
  if (flags & 2) {
    gl.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), Field(base, 32));
  }
  glDrawElements(GL_TRIANGLES, GLsizei(3 * triangles), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                 indices);
  if (flags & 2) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (flags & 1) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

KX_DEFINE_TYPE(KXVertexBufferGPUOGL, KXVertexBuffer)

KXVertexBufferGPUOGL::~KXVertexBufferGPUOGL() {
  for (unsigned int name : {_arrayBuffer, _elementBuffer}) {
    if (name != ~0u) {
      GLuint n = name;
      KXOGL().glDeleteBuffersARB(1, &n);
    }
  }
}

int KXVertexBufferGPUOGL::Create(KX3DGeometryVisu const& geometry, KXGeometryKey const& key) {
  if (IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXVertexBufferGPUOGL.Create.AlreadyCreated");
    return 1;
  }
  KXVertexData data;
  if (data.Build(geometry, key)) return 1;
  KXOGLProcs const& gl = KXOGL();
  GLuint names[2] = {0, 0};
  gl.glGenBuffersARB(2, names);
  gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
  gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(data.records.size()), data.records.data(),
                     GL_STATIC_DRAW_ARB);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
  gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(data.indices.size()), data.indices.data(),
                     GL_STATIC_DRAW_ARB);
  gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  _arrayBuffer = names[0];
  _elementBuffer = names[1];
  _flags = data.flags;
  KXVertexBuffer::_Create(data.vertices, data.stride, data.triangles, data.indexSize);
  return 0;
}

int KXVertexBufferGPUOGL::_Draw() const {
  if (!IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXVertexBufferGPUOGL.Draw.NotCreated");
    return 1;
  }
  KXOGLProcs const& gl = KXOGL();
  gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, _arrayBuffer);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, _elementBuffer);
  KXVertexData::DrawArrays(nullptr, nullptr, GetVertexStride(), GetTriangleCount(), GetIndexSize(), _flags);
  gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  return 0;
}
