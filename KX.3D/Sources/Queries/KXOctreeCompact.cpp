#include "KXOctreeCompact.h"

#include <algorithm>
#include <cstring>

#include "Scene/KX3DCast.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KXError.h"
#include "KXMainThreadSection.h"

KX_DEFINE_TYPE(KXOctreeCompact, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Queries/KXOctreeCompact";

void PutU32(unsigned char* p, KXUInteger v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

KXUInteger GetU32(unsigned char const* p) {
  return KXUInteger(p[0]) | KXUInteger(p[1]) << 8 | KXUInteger(p[2]) << 16 | KXUInteger(p[3]) << 24;
}

void PutFloat(unsigned char* p, KXFloat f) {
  KXUInteger bits;
  static_assert(sizeof bits == sizeof f);
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

// The octant i of a cube cut at its middle.
KXBox Octant(KXBox const& cube, int i) {
  KXPoint3 const mid((cube.min.x + cube.max.x) * 0.5f, (cube.min.y + cube.max.y) * 0.5f,
                     (cube.min.z + cube.max.z) * 0.5f);
  KXBox o;
  o.min.x = i & 1 ? mid.x : cube.min.x;
  o.max.x = i & 1 ? cube.max.x : mid.x;
  o.min.y = i & 2 ? mid.y : cube.min.y;
  o.max.y = i & 2 ? cube.max.y : mid.y;
  o.min.z = i & 4 ? mid.z : cube.min.z;
  o.max.z = i & 4 ? cube.max.z : mid.z;
  return o;
}

}  // namespace

KXOctreeCompact::~KXOctreeCompact() { _FreeGrid(); }

void KXOctreeCompact::_FreeGrid() {
  delete[] xs;
  delete[] ys;
  delete[] zs;
  xs = ys = zs = nullptr;
}

int KXOctreeCompact::Create(KXUInteger newDepth, KXBox const& newBox, R<KXStreamBuffer> const& newBuffer) {
  if (newBox.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.EmptyBox");
    return 1;
  }
  KXPoint3 const centre((newBox.min.x + newBox.max.x) * 0.5f, (newBox.min.y + newBox.max.y) * 0.5f,
                        (newBox.min.z + newBox.max.z) * 0.5f);
  KXFloat const half =
      std::max({newBox.max.x - newBox.min.x, newBox.max.y - newBox.min.y, newBox.max.z - newBox.min.z}) * 0.5f;
  box = KXBox(KXPoint3(centre.x - half, centre.y - half, centre.z - half),
              KXPoint3(centre.x + half, centre.y + half, centre.z + half));
  buffer = newBuffer;
  if (!buffer) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.NoStream");
    return 1;
  }
  // Deeper trees would need 2^depth-sized grids and offsets past reason.
  if (newDepth < 1 || newDepth > kMaxDepth) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.BadDepth") << static_cast<KXInteger>(newDepth)
                                                                     << static_cast<KXInteger>(kMaxDepth);
    return 1;
  }
  if (buffer->Resize64(0) || buffer->SetPos64(0)) return 1;
  depth = newDepth;
  unsigned char header[kRootOffset + kNodeSize] = {};
  PutU32(header, kMagic);
  PutU32(header + 4, 0x00010001);
  PutU32(header + 8, depth);
  KXFloat const corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
  for (int i = 0; i < 6; ++i) PutFloat(header + 12 + 4 * i, corners[i]);
  if (buffer->Write(header, sizeof header)) return 1;
  voxelSize = box.max.x - box.min.x;
  for (KXUInteger i = 0; i < depth; ++i) voxelSize *= 0.5f;
  return PrepareBoxLimits();
}

int KXOctreeCompact::PrepareBoxLimits() {
  count = KXInteger(1) << depth;
  _FreeGrid();
  xs = new KXFloat[static_cast<size_t>(count + 1)];
  ys = new KXFloat[static_cast<size_t>(count + 1)];
  zs = new KXFloat[static_cast<size_t>(count + 1)];
  for (KXInteger i = 0; i <= count; ++i) {
    double const g = double(i) / double(count);
    xs[i] = static_cast<KXFloat>(g * box.max.x + (1 - g) * box.min.x);
    ys[i] = static_cast<KXFloat>(g * box.max.y + (1 - g) * box.min.y);
    zs[i] = static_cast<KXFloat>(g * box.max.z + (1 - g) * box.min.z);
  }
  return 0;
}

int KXOctreeCompact::Write(Iterator const& node, int i, Iterator& child) {
  unsigned char* data = buffer->GetBuffer();
  if (node.level == 1) {
    data[node.offset] = static_cast<unsigned char>(data[node.offset] | (1u << i));
    child = Iterator{0, 0};
    return 0;
  }
  if (node.level == 2) {
    child = Iterator{node.offset + i, 1};
    return 0;
  }
  KXUInteger offset = GetU32(data + node.offset + 4 * i);
  if (offset == 0) {
    // The node is appended first; its offset is written only once it exists.
    uint64_t const size = buffer->GetSize64();
    unsigned char const zeros[kNodeSize] = {};
    if (buffer->SetPos64(size) || buffer->Write(zeros, kNodeSize)) return 1;
    offset = static_cast<KXUInteger>(size);
    PutU32(buffer->GetBuffer() + node.offset + 4 * i, offset);  // the buffer may have moved
  }
  child = Iterator{static_cast<KXInteger>(offset), node.level - 1};
  return 0;
}

int KXOctreeCompact::Read(Iterator const& node, int i, Iterator& child) {
  child = Iterator{0, 0};
  unsigned char const* data = buffer->GetBuffer();
  if (node.level == 1) return data[node.offset] & (1u << i) ? 0 : 2;
  if (node.level == 2) {
    unsigned char const byte = data[node.offset + i];
    if (byte == 0) return 2;
    if (byte == 255) return 0;
    child = Iterator{node.offset + i, 1};
    return 1;
  }
  KXUInteger const offset = GetU32(data + node.offset + 4 * i);
  if (offset == 0) return 2;
  child = Iterator{static_cast<KXInteger>(offset), node.level - 1};
  return 1;
}

int KXOctreeCompact::_Draw(Iterator const& node, KXBox const& cube, KXPoint3 const& a, KXPoint3 const& b,
                           KXPoint3 const& c) {
  for (int i = 0; i < 8; ++i) {
    KXBox const octant = Octant(cube, i);
    if (octant.TriangleIntersection(a, b, c)) continue;
    Iterator child;
    if (Write(node, i, child)) return 1;
    if (child.level > 0 && _Draw(child, octant, a, b, c)) return 1;
  }
  return 0;
}

int KXOctreeCompact::DrawTriangle(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c) {
  KX_CHECK(depth, <=, kMaxDepth);  // a tree was created
  KX_CHECK(buffer.Get() != nullptr, ==, true);
  if (box.TriangleIntersection(a, b, c)) return 0;
  return _Draw(Iterator{kRootOffset, static_cast<KXInteger>(depth)}, box, a, b, c);
}

int KXOctreeCompact::DrawGeometry(KXTransform3 const& transform, R<KX3DGeometry> const& geometry) {
  KX3DGeometryVisu mesh;
  if (!geometry || geometry->Get(mesh, KX3DGeometry::All)) return 1;
  KXMainThreadSafeScope unlocked;
  for (KX3DGeometryVisu::Vertex& v : mesh.vertices) v.position = transform * v.position;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  KXInteger const n = mesh.vertices.GetCount();
  int i, j, k;
  while (mesh.GetNextTriangle(it, i, j, k)) {
    if (i < 0 || j < 0 || k < 0 || i >= n || j >= n || k >= n) continue;
    if (DrawTriangle(mesh.vertices[i].position, mesh.vertices[j].position, mesh.vertices[k].position)) return 1;
  }
  return 0;
}

int KXOctreeCompact::DrawGroup(KXTransform3 const& transform, R<KX3DGroup> const& group) {
  if (!group) return 0;
  for (KX3DReference const& r : group->children) {
    KXTransform3 t = transform;
    r.AddTransfo(t);
    if (Draw(t, r.object)) return 1;
  }
  return 0;
}

int KXOctreeCompact::Draw(KXTransform3 const& transform, R<KX3DObject> const& object) {
  if (KX3DGroup* group = KX3DAsGroup(object)) return DrawGroup(transform, R<KX3DGroup>(group));
  if (KX3DGeometry* geometry = KX3DAsGeometry(object)) return DrawGeometry(transform, R<KX3DGeometry>(geometry));
  return 0;
}

int KXOctreeCompact::Draw(R<KX3DObject> const& object) { return Draw(KXTransform3(), object); }

int KXOctreeCompact::_Walk(Iterator const& node, TPoint const& at, R<KXObject> const& receiver,
                           VoxelCallback callback) {
  KXInteger const half = KXInteger(1) << (node.level - 1);
  for (int i = 0; i < 8; ++i) {
    Iterator child;
    int const r = Read(node, i, child);
    if (r == 2) continue;
    TPoint const p{at.x + (i & 1 ? half : 0), at.y + (i & 2 ? half : 0), at.z + (i & 4 ? half : 0)};
    if (r == 1) {
      if (_Walk(child, p, receiver, callback)) return 1;
      continue;
    }
    KXBox const voxel(KXPoint3(xs[p.x], ys[p.y], zs[p.z]), KXPoint3(xs[p.x + half], ys[p.y + half], zs[p.z + half]));
    int const level = static_cast<int>(depth) - (node.level == 1 ? 0 : 1);
    if (receiver && (receiver.Get()->*callback)(voxel, level)) return 1;
  }
  return 0;
}

int KXOctreeCompact::GetVoxels(R<KXObject> const& receiver, VoxelCallback callback) {
  KX_CHECK(depth, <=, kMaxDepth);  // a tree was created
  KX_CHECK(buffer.Get() != nullptr, ==, true);
  return _Walk(Iterator{kRootOffset, static_cast<KXInteger>(depth)}, TPoint{}, receiver, callback);
}
