// The ray tracer's scene tables: the scene flattened into triangles,
// vertices, normals, texture coordinates and materials, the textures'
// mip-maps, and the octree over the triangles, built by the workers and then
// compiled into one flat leaf index array.

#include <algorithm>
#include <cmath>

#include "KX3DGeometryVisu.h"
#include "KX3DRayRender.h"
#include "KX3DRayRenderShared.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXThreadQueue.h"
#include "KXUIColor.h"
#include "KXUIImageData.h"
#include "Scene/KX3DCast.h"

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRayRender";

using KX3DRayRenderShared::kPoolBlock;

// Leaf entries hold a triangle index in bits 0 to 29.
constexpr int64_t kMaxLeafEntries = int64_t(1) << 30;
constexpr int64_t kMaxMaterials = int64_t(1) << 24;
// Below this, an opacity, a length, a component difference or a
// determinant counts as 0.
constexpr float kTiny = 1e-12f;

// The stripes that guard octree child slots, chosen by node address.
KXCriticalSection gStripes[KX3DRayRender::kStripes];

int Stripe(void const* node) { return int((reinterpret_cast<uintptr_t>(node) >> 6) & 255); }

// The guards of texture registration and of mip-map creation.
KXCriticalSection gTextureIds;
KXCriticalSection gMipmaps;

KXBox ChildBox(KXBox const& box, int c) {
  KXPoint3 const mid((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
  KXBox child;
  child.min = KXPoint3(c & 1 ? mid.x : box.min.x, c & 2 ? mid.y : box.min.y, c & 4 ? mid.z : box.min.z);
  child.max = KXPoint3(c & 1 ? box.max.x : mid.x, c & 2 ? box.max.y : mid.y, c & 4 ? box.max.z : mid.z);
  return child;
}

bool SameVector(KXVector3 const& p, KXVector3 const& q) {
  return std::fabs(p.x - q.x) <= kTiny && std::fabs(p.y - q.y) <= kTiny && std::fabs(p.z - q.z) <= kTiny;
}

}  // namespace

// One build task: inserts triangles first, first + step, ...
struct KX3DRayRender::BuildTask : KXObject {
  int first = 0;
  int step = 1;
};

void KX3DRayRender::Octree::Empty() {
  triangles.clear();
  vertices.clear();
  normals.clear();
  uvs.clear();
  triangleCount = vertexCount = 0;
}

void KX3DRayRender::_ForgetTables() {
  materials.clear();
  _pool->materialIds.clear();
  _pool->textureIds.clear();
  _pool->mipmaps.clear();
  textures.clear();
}

int KX3DRayRender::GetMaterialId(R<KX3DMaterial> const& material) {
  KX3DMaterial const* m = material.Get() ? material.Get() : &defaultMaterial;
  auto found = _pool->materialIds.find(m);
  if (found != _pool->materialIds.end()) return found->second;
  Material record;
  float alpha;
  KXUIColor::FromHSL(1, m->hue, m->saturation, m->diffusion).GetRGBA(alpha, record.red, record.green, record.blue);
  record.opacity = m->opacity;
  record.reflection = m->reflection;
  record.roughness = m->roughness;
  KXUIColor::FromHSL(1, m->hue, m->saturation, 0.5f).GetRGBA(alpha, record.glowRed, record.glowGreen, record.glowBlue);
  record.glowRed *= m->emissive;
  record.glowGreen *= m->emissive;
  record.glowBlue *= m->emissive;
  record.texture = _GetTextureId(m->texture.Get());
  record.reflectionMap = _GetTextureId(m->reflectionMap.Get());
  int const id = int(materials.size());
  _pool->materialIds.emplace(m, id);
  materials.push_back(record);
  return id;
}

int KX3DRayRender::_GetTextureId(KX3DTexture* texture) {
  if (!texture) return -1;
  KXCriticalSection::Scope lock(gTextureIds);
  auto found = _pool->textureIds.find(texture);
  if (found != _pool->textureIds.end()) return found->second;
  int const id = int(_pool->mipmaps.size());
  _pool->textureIds.emplace(texture, id);
  _pool->mipmaps.emplace_back();
  textures.push_back(texture);
  return id;
}

KXUIImageMipmap* KX3DRayRender::GetTexture(int id) {
  if (id < 0) return nullptr;
  KXCriticalSection::Scope lock(gMipmaps);
  if (size_t(id) >= _pool->mipmaps.size()) return nullptr;
  std::unique_ptr<KXUIImageMipmap>& slot = _pool->mipmaps[size_t(id)];
  if (!slot) {
    KXUIImageData image;
    if (textures[size_t(id)]->GetImageData(image) || image.GetWidth() < 1) {
      if (image.Create(16, 16)) return nullptr;
      (void)image.Fill(KXUIColor(0xFF00FF00u));
    }
    slot = std::make_unique<KXUIImageMipmap>();
    if (slot->Create(image)) slot.reset();
  }
  return slot.get();
}

void KX3DRayRender::_Count(KX3DObject* object, int& vertices, int& triangles) {
  if (!object || !(object->flags & KX3DObject::Visible)) return;
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    (void)group->FillSynchro();
    for (KXInteger i = 0; i < group->children.count; ++i) _Count(group->children[i].object.Get(), vertices, triangles);
  } else if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
    KX3DGeometry::Stats stats;
    if (geometry->GetStats(stats)) return;
    vertices += stats.vertices;
    triangles += stats.triangles + stats.stripTriangles + stats.fanTriangles;
  }
}

void KX3DRayRender::_Walk(KX3DObject* object, KXTransform3 const& transform) {
  if (!object || !(object->flags & KX3DObject::Visible)) return;
  if (object->material.Get() && object->material->opacity < kTiny) return;
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    (void)group->FillSynchro();
    for (KXInteger i = 0; i < group->children.count; ++i) {
      KXTransform3 t = transform;
      group->children[i].AddTransfo(t);
      _Walk(group->children[i].object.Get(), t);
    }
    return;
  }
  KX3DGeometry* geometry = KX3DAsGeometry(object);
  if (!geometry) return;
  KX3DGeometryVisu mesh;
  if (geometry->Get(mesh, KX3DGeometry::All)) return;
  R<KX3DMaterial> const material = geometry->material;
  if (int64_t(materials.size()) >= kMaxMaterials) {
    _walkError = 1;
    return;
  }
  uint32_t word = uint32_t(GetMaterialId(material));
  if (material.Get() && material->opacity < 1) word |= Translucent;
  if (object->flags & KX3DObject::Solid) word |= OneSided;
  int const first = int(octree.vertices.size());
  _AddVertices(mesh, material, transform);
  _AddTriangles(mesh, word, first);
}

void KX3DRayRender::_AddVertices(KX3DGeometryVisu const& mesh, R<KX3DMaterial> const& material,
                                 KXTransform3 const& transform) {
  int const n = int(mesh.vertices.count);
  std::vector<KXVector2> uv(static_cast<size_t>(n));
  if (material.Get() && material->texture.Get() && n > 0 &&
      material->textureOperator.GetTextureCoord(mesh, 0, uv.data()))
    std::fill(uv.begin(), uv.end(), KXVector2());
  for (int i = 0; i < n; ++i) {
    octree.vertices.push_back(transform * mesh.vertices[i].position);
    octree.normals.push_back(transform * mesh.vertices[i].normal);
    octree.uvs.push_back(uv[size_t(i)].x);
    octree.uvs.push_back(uv[size_t(i)].y);
  }
}

void KX3DRayRender::_AddTriangles(KX3DGeometryVisu const& mesh, uint32_t word, int first) {
  int const n = int(mesh.vertices.count);
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i0, i1, i2;
  while (mesh.GetNextTriangle(it, i0, i1, i2)) {
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    Triangle t;
    t.word = word;
    t.i = first + i0;
    t.j = first + i1;
    t.k = first + i2;
    if (SameVector(octree.normals[t.j], octree.normals[t.i]) && SameVector(octree.normals[t.k], octree.normals[t.i]))
      t.word |= Flat;
    // The hit test's record (see Triangle): degenerate triangles are left out.
    KXVector3 const e1 = octree.vertices[t.j] - octree.vertices[t.i];
    KXVector3 const e2 = octree.vertices[t.k] - octree.vertices[t.i];
    KXVector3 normal = e1.Cross(e2);
    if (normal.GetLength() <= kTiny) continue;
    normal.Normalize();
    t.normal = normal;
    t.d11 = e1.Dot(e1);
    t.d12 = e1.Dot(e2);
    t.d22 = e2.Dot(e2);
    float const det = t.d12 * t.d12 - t.d11 * t.d22;
    if (std::fabs(det) <= kTiny) continue;
    t.kk = 1 / det;
    t.pi = octree.vertices[t.i];
    t.uAxis = (e2 * t.d12 - e1 * t.d22) * t.kk;
    t.vAxis = (e1 * t.d12 - e2 * t.d11) * t.kk;
    octree.triangles.push_back(t);
  }
}

KX3DRayRender::OctreeNode* KX3DRayRender::_AllocateNode() {
  KXCriticalSection::Scope lock(_pool->nodeLock);
  if (_pool->nodesUsed == kPoolBlock) {
    _pool->nodeBlocks.push_back(new OctreeNode[kPoolBlock]());
    _pool->nodesUsed = 0;
  }
  return &_pool->nodeBlocks.back()[_pool->nodesUsed++];
}

KX3DRayRender::OctreeLeaf* KX3DRayRender::_AllocateLeaf() {
  KXCriticalSection::Scope lock(_pool->leafLock);
  if (_pool->leavesUsed == kPoolBlock) {
    _pool->leafBlocks.push_back(new OctreeLeaf[kPoolBlock]());
    _pool->leavesUsed = 0;
  }
  return &_pool->leafBlocks.back()[_pool->leavesUsed++];
}

void KX3DRayRender::_Add(OctreeNode* node, KXBox const& box, int triangle, int depth, KXPoint3 const* p, int lock) {
  for (int c = 0; c < 8; ++c) _AddSlot(node, ChildBox(box, c), c, triangle, depth - 1, p, lock);
}

void KX3DRayRender::_AddSlot(OctreeNode* node, KXBox const& box, int c, int triangle, int depth, KXPoint3 const* p,
                             int lock) {
  if (box.TriangleIntersection(p[0], p[1], p[2])) return;
  KXCriticalSection* stripe = lock ? &gStripes[Stripe(node)] : nullptr;
  if (stripe) stripe->Lock();
  uintptr_t& slot = node->child[c];
  if (slot == 0) slot = reinterpret_cast<uintptr_t>(_AllocateLeaf()) | 1;
  if (!(slot & 1)) {
    OctreeNode* inner = reinterpret_cast<OctreeNode*>(slot);
    if (stripe) stripe->Unlock();
    _Add(inner, box, triangle, depth, p, lock);
    return;
  }
  OctreeLeaf* leaf = reinterpret_cast<OctreeLeaf*>(slot & ~uintptr_t(1));
  if (depth <= 0) {
    while (leaf->count == kLeafSize) {
      if (!leaf->next) leaf->next = _AllocateLeaf();
      leaf = leaf->next;
    }
    leaf->triangles[leaf->count++] = triangle;
  } else if (leaf->count < kLeafSize) {
    leaf->triangles[leaf->count++] = triangle;
  } else {
    // A full leaf with depth left splits: its triangles and the new one go
    // into a fresh node, filled while the stripe keeps other threads out.
    OctreeNode* inner = _AllocateNode();
    for (int k = 0; k < kLeafSize; ++k) {
      int const other = leaf->triangles[k];
      Triangle const& t = octree.triangles[size_t(other)];
      KXPoint3 const q[3] = {octree.vertices[size_t(t.i)], octree.vertices[size_t(t.j)], octree.vertices[size_t(t.k)]};
      _Add(inner, box, other, depth, q, 0);
    }
    _Add(inner, box, triangle, depth, p, 0);
    slot = reinterpret_cast<uintptr_t>(inner);
  }
  if (stripe) stripe->Unlock();
}

void KX3DRayRender::_BuildRange(R<KXObject> const& argument) {
  BuildTask const* task = static_cast<BuildTask const*>(argument.Get());
  KXMainThreadSafeScope safe;
  int const count = int(octree.triangles.size());
  for (int i = task->first; i < count; i += task->step) {
    Triangle const& t = octree.triangles[size_t(i)];
    KXPoint3 const p[3] = {octree.vertices[size_t(t.i)], octree.vertices[size_t(t.j)], octree.vertices[size_t(t.k)]};
    _Add(octree.root, octree.box, i, octree.depth, p, 1);
  }
}

int KX3DRayRender::_Compile(uintptr_t& slot) {
  if (slot == 0) return 0;
  if (!(slot & 1)) {
    OctreeNode* node = reinterpret_cast<OctreeNode*>(slot);
    for (int c = 0; c < 8; ++c)
      if (_Compile(node->child[c])) return 1;
    return 0;
  }
  size_t const start = leafIndices.size();
  for (OctreeLeaf* leaf = reinterpret_cast<OctreeLeaf*>(slot & ~uintptr_t(1)); leaf; leaf = leaf->next)
    for (int k = 0; k < leaf->count; ++k) leafIndices.push_back(leaf->triangles[k]);
  if (leafIndices.size() == start) {
    slot = 0;
    return 0;
  }
  if (int64_t(leafIndices.size()) > kMaxLeafEntries) {
    KXError::SetNonSystemError(kSource, __LINE__, "BuildOctree.TooManyEntries") << int64_t(leafIndices.size());
    return 1;
  }
  leafIndices.back() |= kLastInLeaf;
  slot = uintptr_t(start) * 2 + 1;
  return 0;
}

int KX3DRayRender::_FillTables(KX3DObject* rootObject) {
  int vertices = 0, triangles = 0;
  _Count(rootObject, vertices, triangles);
  octree.Empty();
  octree.vertices.reserve(size_t(std::max(vertices, 0)));
  octree.triangles.reserve(size_t(std::max(triangles, 0)));
  _walkError = 0;
  _Walk(rootObject, KXTransform3());
  if (_walkError) {
    KXError::SetNonSystemError(kSource, __LINE__, "BuildOctree.TooManyMaterials") << int64_t(materials.size());
    octree.Empty();
    return 1;
  }
  if (int64_t(octree.triangles.size()) >= kMaxLeafEntries) {
    KXError::SetNonSystemError(kSource, __LINE__, "BuildOctree.TooManyEntries") << int64_t(octree.triangles.size());
    octree.Empty();
    return 1;
  }
  octree.triangleCount = int(octree.triangles.size());
  octree.vertexCount = int(octree.vertices.size());
  return 0;
}

void KX3DRayRender::_PlaceOctree() {
  // The box: the cube around the sphere of the vertices' bounding box.
  KXBox bounds;
  for (KXPoint3 const& v : octree.vertices) bounds.Extend(v);
  if (bounds.IsEmpty()) bounds = KXBox(KXPoint3(0, 0, 0), KXPoint3(0, 0, 0));
  KXPoint3 const c((bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2,
                   (bounds.min.z + bounds.max.z) / 2);
  float r = (bounds.max - c).GetLength();
  r = r * 1.0001f + 1e-3f;  // keeps triangles on the faces of the cube inside it
  octree.box = KXBox(KXPoint3(c.x - r, c.y - r, c.z - r), KXPoint3(c.x + r, c.y + r, c.z + r));
  int const cells = 1 << octree.depth;
  float const* lo = &octree.box.min.x;
  float const* hi = &octree.box.max.x;
  for (int axis = 0; axis < 3; ++axis) {
    limits[axis].resize(size_t(cells + 1));
    for (int n = 0; n <= cells; ++n) {
      double const f = double(n) / cells;
      limits[axis][size_t(n)] = float(double(hi[axis]) * f + double(lo[axis]) * (1 - f));
    }
  }
}

int KX3DRayRender::BuildOctree(KX3DObject* rootObject) {
  // The queue's workers take their tasks under the main-thread section; the
  // tables are filled and the tasks made under it too.
  KXMainThreadUnsafeScope section;
  if (octree.root) return 0;
  if (_FillTables(rootObject)) return 1;
  _PlaceOctree();
  octree.root = _AllocateNode();

  int const count = KX3DRayRenderShared::WorkerCount(workers);
  KXThreadQueue queue(KXString(u"BuildOctree"), 0);
  // Every task is queued before a worker starts, so that no worker meets a
  // task half made.
  for (int i = 0; i < count; ++i) {
    BuildTask* task = new BuildTask;
    task->first = i;
    task->step = count;
    (void)queue.AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_BuildRange), R<KXObject>(task));
  }
  // When some workers did not start, the octree is freed only once the
  // workers that did start have ended (the queue's polling sleep releases
  // the section while they run).
  if (KX3DRayRenderShared::RunWorkers(queue, count, KXThread::Normal)) {
    DeleteOctree();
    return 1;
  }
  uintptr_t rootSlot = reinterpret_cast<uintptr_t>(octree.root);
  if (_Compile(rootSlot)) {
    DeleteOctree();
    return 1;
  }
  _pool->FreeLeaves();
  return 0;
}

void KX3DRayRender::DeleteOctree() {
  _pool->FreeAll();
  octree.Empty();
  octree.root = nullptr;
  leafIndices.clear();
  for (auto& l : limits) l.clear();
}
