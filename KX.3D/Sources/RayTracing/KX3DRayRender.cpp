#include "KX3DRayRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "Scene/KX3DCast.h"
#include "KX3DCellManager.h"
#include "KX3DLightSource.h"
#include "KX3DOccurence.h"
#include "KX3DRTRadiosity.h"
#include "KX3DEvents.h"
#include "KX3DTexture.h"
#include "KXEventSource.h"
#include "KXUIImageData.h"
#include "KXUIImageMipmap.h"
#include "KXUIHDRImage.h"
#include "KXStreamBufferRsc.h"
#include "KX3DGeometryVisu.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KXCriticalSection.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXThread.h"
#include "KXThreadQueue.h"
#include "KXUIColor.h"

KX_DEFINE_TYPE(KX3DRayRender, KXEventSource)

static char const kSource[] = "KX3DRayRender.cpp";

namespace {

constexpr int kPoolBlock = 512;
// Leaf entries hold a triangle index in bits 0 to 29.
constexpr int64_t kMaxLeafEntries = int64_t(1) << 30;
constexpr int64_t kMaxMaterials = int64_t(1) << 24;

// The stripes that guard octree child slots, chosen by node address.
KXCriticalSection gStripes[KX3DRayRender::kStripes];

int Stripe(void const* node) { return int((reinterpret_cast<uintptr_t>(node) >> 6) & 255); }

}  // namespace

// Node and leaf-block pools: blocks of 512 entries, the last one partly used.
struct KX3DRayRender::Pool {
  std::vector<OctreeNode*> nodeBlocks;
  int nodesUsed = kPoolBlock;
  std::vector<OctreeLeaf*> leafBlocks;
  int leavesUsed = kPoolBlock;
  KXCriticalSection nodeLock;
  KXCriticalSection leafLock;
  std::unordered_map<KX3DMaterial const*, int> materialIds;
  std::unordered_map<KX3DTexture const*, int> textureIds;
  std::vector<std::unique_ptr<KXUIImageMipmap>> mipmaps;

  void FreeLeaves() {
    for (OctreeLeaf* b : leafBlocks) delete[] b;
    leafBlocks.clear();
    leavesUsed = kPoolBlock;
  }
  void FreeAll() {
    for (OctreeNode* b : nodeBlocks) delete[] b;
    nodeBlocks.clear();
    nodesUsed = kPoolBlock;
    FreeLeaves();
  }
};

namespace {

// The guards of texture registration and of mip-map creation.
KXCriticalSection gTextureIds;
KXCriticalSection gMipmaps;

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

KX3DRayRender::KX3DRayRender() : _pool(new Pool) {
  defaultMaterial.diffusion = 1;
  defaultMaterial.opacity = 1;
  defaultMaterial.reflection = 0;
  _callback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedGraph),
                                      KXEventSource::Fn(&KX3DRayRender::OnModifiedScene));
  // The environments; a missing resource leaves faces of width 0.
  KXUIImageData cross;
  if (cross.LoadRsc(KXString(u"Environments/OutsideEnvSky.jpg")) == 0) (void)outsideSky.CreateEnvMapFromCross(cross);
  KXStreamBufferRsc stream;
  if (stream.Open(KXString(u"Environments/InsideEnv.kxe")) == 0) {
    KXTList<R<KX3DCubeMap>> maps;
    if (KX3DCubeMap::Unstream(stream, maps) == 0 && maps.count > 0)
      (void)maps[0]->Copy(R<KX3DCubeMap>(&insideEnvironment));
    for (KXInteger i = 0; i < maps.count; ++i) delete maps[i].Get();
    (void)stream.Close();
  }
}

KX3DRayRender::~KX3DRayRender() {
  R<KXEventSource> const& source =
      KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedGraph));
  if (source) source->RemoveCallback(_callback);
  DeleteOctree();
  delete _pool;
}

void KX3DRayRender::SetSoftShadow(float s) {
  softShadow = s;
  int const samples = int(50 * s);
  softShadowSamples = samples < 1 ? 0 : samples;
  sunColour[0] = sunColour[1] = sunColour[2] = 1;
}

void KX3DRayRender::SetPhotonCount(int n) {
  if (n == photonCount) return;
  photonCount = n;
  photons.clear();
}

int KX3DRayRender::SetScene(R<KX3DScene> const& next) {
  KXMainThreadUnsafeScope section;
  interrupted.store(0);
  if (next.Get()) viewpoint = next->viewpoint;
  if (next.Get() == scene.Get()) return 0;
  eyeCell = nullptr;
  photons.clear();
  pointLights.clear();
  openingSunPoints.clear();
  scene = next;
  octree.depth = kDepth;
  DeleteOctree();
  materials.clear();
  _pool->materialIds.clear();
  _pool->textureIds.clear();
  _pool->mipmaps.clear();
  textures.clear();
  if (!next.Get()) return 0;

  // The sun and its disc, jittered from the tracer's own generator so that a
  // fixed seed gives the same directions every time.
  KXVector3 s = next->location.Get() ? next->location->GetSunLightDirection() : KXVector3(0, 0, -1);
  if (s.GetLength() <= 0) s = KXVector3(0, 0, -1);
  s.Normalize();
  KXVector3 a = s.Cross(KXVector3(0, 0, 1));
  if (a.GetLength() < 1e-6f) a = s.Cross(KXVector3(1, 0, 0));
  a.Normalize();
  KXVector3 b = s.Cross(a);
  b.Normalize();
  a = s.Cross(b);
  float const r = 0.0046490645f;
  sunRadius[0] = r;
  sunRadius[1] = float(std::cos(std::atan(double(r))));
  ambient[0] = ambient[1] = ambient[2] = 80.0f / 255.0f;
  int const samples = int(50 * softShadow);
  softShadowSamples = samples < 1 ? 0 : samples;
  sunColour[0] = sunColour[1] = sunColour[2] = 1;
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  sunDirections[0] = s;
  for (int i = 1; i < 256; ++i) {
    float x, y;
    do {
      x = 2 * unit(generator) - 1;
      y = 2 * unit(generator) - 1;
    } while (x * x + y * y > 1);
    KXVector3 d = s + a * (x * r) + b * (y * r);
    d.Normalize();
    sunDirections[i] = d;
  }
  if (BuildOctree(next->GetObject().Get())) {
    scene = R<KX3DScene>();
    return 1;
  }
  return 0;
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
  auto textureId = [this](KX3DTexture* texture) {
    if (!texture) return -1;
    KXCriticalSection::Scope lock(gTextureIds);
    auto found = _pool->textureIds.find(texture);
    if (found != _pool->textureIds.end()) return found->second;
    int const id = int(_pool->mipmaps.size());
    _pool->textureIds.emplace(texture, id);
    _pool->mipmaps.emplace_back();
    textures.push_back(texture);
    return id;
  };
  record.texture = textureId(m->texture.Get());
  record.reflectionMap = textureId(m->reflectionMap.Get());
  int const id = int(materials.size());
  _pool->materialIds.emplace(m, id);
  materials.push_back(record);
  return id;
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
  if (object->material.Get() && object->material->opacity < 1e-12f) return;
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
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i0, i1, i2;
  while (mesh.GetNextTriangle(it, i0, i1, i2)) {
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    Triangle t;
    t.word = word;
    t.i = first + i0;
    t.j = first + i1;
    t.k = first + i2;
    auto same = [](KXVector3 const& p, KXVector3 const& q) {
      return std::fabs(p.x - q.x) <= 1e-12f && std::fabs(p.y - q.y) <= 1e-12f && std::fabs(p.z - q.z) <= 1e-12f;
    };
    if (same(octree.normals[t.j], octree.normals[t.i]) && same(octree.normals[t.k], octree.normals[t.i]))
      t.word |= Flat;
    KXVector3 const e1 = octree.vertices[t.j] - octree.vertices[t.i];
    KXVector3 const e2 = octree.vertices[t.k] - octree.vertices[t.i];
    KXVector3 normal = e1.Cross(e2);
    if (normal.GetLength() <= 1e-12f) continue;
    normal.Normalize();
    t.normal = normal;
    t.d11 = e1.Dot(e1);
    t.d12 = e1.Dot(e2);
    t.d22 = e2.Dot(e2);
    float const det = t.d12 * t.d12 - t.d11 * t.d22;
    if (std::fabs(det) <= 1e-12f) continue;
    t.kk = 1 / det;
    t.pi = octree.vertices[t.i];
    t.uAxis = (e2 * t.d12 - e1 * t.d22) * t.kk;
    t.vAxis = (e1 * t.d12 - e2 * t.d11) * t.kk;
    octree.triangles.push_back(t);
  }
}

void KX3DRayRender::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const& changed) {
  if (!scene.Get() || changed.Get() != static_cast<KXObject*>(scene.Get())) return;
  Interrupt();
  scene = R<KX3DScene>();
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

namespace {

KXBox ChildBox(KXBox const& box, int c) {
  KXPoint3 const mid((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
  KXBox child;
  child.min = KXPoint3(c & 1 ? mid.x : box.min.x, c & 2 ? mid.y : box.min.y, c & 4 ? mid.z : box.min.z);
  child.max = KXPoint3(c & 1 ? box.max.x : mid.x, c & 2 ? box.max.y : mid.y, c & 4 ? box.max.z : mid.z);
  return child;
}

}  // namespace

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

int KX3DRayRender::BuildOctree(KX3DObject* rootObject) {
  // The queue's workers take their tasks under the main-thread section; the
  // tables are filled and the tasks made under it too.
  KXMainThreadUnsafeScope section;
  if (octree.root) return 0;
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
  octree.root = _AllocateNode();

  int const count = workers > 0 ? workers : std::max(1, KXThread::GetProcessorCount());
  KXThreadQueue queue(KXString(u"BuildOctree"), 0);
  // Every task is queued before a worker starts, so that no worker meets a
  // task half made.
  for (int i = 0; i < count; ++i) {
    BuildTask* task = new BuildTask;
    task->first = i;
    task->step = count;
    (void)queue.AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_BuildRange), R<KXObject>(task));
  }
  if (queue.Start(count, KXThread::Normal)) {
    // Some workers did not start: the tasks left are dropped, and the
    // octree is freed only once the workers that did start have ended.
    (void)queue.Reset();
    (void)queue.Wait();
    (void)queue.Stop();
    DeleteOctree();
    return 1;
  }
  // The queue's polling sleep releases the section while the workers run.
  (void)queue.Wait();
  (void)queue.Stop();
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

void KX3DRayRender::Ray::Init() {
  axisParallel = 0;
  int m = 0;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(direction[a]) > 1e-12f) {
      inverse[a] = 1 / direction[a];
    } else {
      inverse[a] = 0;
      axisParallel = 1;
    }
    if (direction[a] < 0) m |= 1 << a;
  }
  for (int i = 0; i < 8; ++i) order[i] = i ^ m;
}

int KX3DRayRender::Intersect(KXPoint3 const& origin, KXVector3 const& direction, float& distance,
                             int skipTranslucent) const {
  Ray ray;
  ray.origin[0] = origin.x;
  ray.origin[1] = origin.y;
  ray.origin[2] = origin.z;
  ray.direction[0] = direction.x;
  ray.direction[1] = direction.y;
  ray.direction[2] = direction.z;
  ray.Init();
  IntersectResult result;
  result.t = distance;
  if (Intersect(ray, result, skipTranslucent) == 0) distance = result.t;
  return 0;
}

int KX3DRayRender::Intersect(Ray const& original, IntersectResult& result, int skipTranslucent) const {
  if (!octree.root) return 1;
  Ray ray = original;
  float const callerT = result.t;
  float offset = 0;
  for (KXInteger i = 0; i < clippingPlanes.count; ++i) {
    KXPlane const& plane = clippingPlanes[i];
    float const o = plane.a * ray.origin[0] + plane.b * ray.origin[1] + plane.c * ray.origin[2] + plane.d;
    float const den = plane.a * ray.direction[0] + plane.b * ray.direction[1] + plane.c * ray.direction[2];
    float const t = den != 0 ? -o / den : -1;
    if (o < 0) {
      if (t < 0) {
        result.t = callerT;
        return 1;
      }
      for (int a = 0; a < 3; ++a) ray.origin[a] += t * ray.direction[a];
      ray.distance += t;
      offset += t;
      if (result.t > 0) {
        result.t -= t;
        if (result.t < 0) {
          result.t = callerT;
          return 1;
        }
      }
    } else if (o > 0 && t >= 0) {
      if (result.t < 0 || result.t > t) result.t = t;
    }
  }
  float entry[3], exit[3];
  float const* lo = &octree.box.min.x;
  float const* hi = &octree.box.max.x;
  float tEntry = -INFINITY, tExit = INFINITY;
  for (int a = 0; a < 3; ++a) {
    float const d = ray.direction[a];
    if (ray.axisParallel && std::fabs(d) <= 1e-12f) {
      bool const inside = ray.origin[a] >= lo[a] && ray.origin[a] <= hi[a];
      entry[a] = inside ? -INFINITY : INFINITY;
      exit[a] = inside ? INFINITY : -INFINITY;
    } else if (d > 0) {
      entry[a] = (lo[a] - ray.origin[a]) * ray.inverse[a];
      exit[a] = (hi[a] - ray.origin[a]) * ray.inverse[a];
    } else {
      entry[a] = (hi[a] - ray.origin[a]) * ray.inverse[a];
      exit[a] = (lo[a] - ray.origin[a]) * ray.inverse[a];
    }
    tEntry = std::max(tEntry, entry[a]);
    tExit = std::min(tExit, exit[a]);
  }
  if (tExit < 0 || tExit < tEntry) {
    result.t = callerT;
    return 1;
  }
  if (result.t < 0 || result.t > tExit) result.t = tExit;
  int found;
  if (ray.axisParallel) {
    int const cell[3] = {0, 0, 0};
    found = _IntersectNormal(reinterpret_cast<uintptr_t>(octree.root), cell, octree.depth, ray, result,
                             skipTranslucent);
  } else {
    found = _IntersectFast(reinterpret_cast<uintptr_t>(octree.root), entry, exit, tEntry, tExit, ray, result,
                           skipTranslucent);
  }
  if (found == 0) {
    result.t += offset;
    return 0;
  }
  result.t = callerT;
  return 1;
}

int KX3DRayRender::_IntersectFast(uintptr_t slot, float const* entry, float const* exit, float tEntry, float tExit,
                                  Ray const& ray, IntersectResult& result, int skipTranslucent) const {
  if (slot & 1) return _IntersectLeaf(int(slot >> 1), ray, result, skipTranslucent);
  OctreeNode const* node = reinterpret_cast<OctreeNode const*>(slot);
  (void)tExit;
  float mid[3];
  for (int a = 0; a < 3; ++a) mid[a] = (entry[a] + exit[a]) / 2;
  // Children are numbered in the ray's order: bit k set means the far half
  // along axis k. The ray enters the child whose far halves it has already
  // reached at the node's entry, then crosses one middle plane at a time,
  // so only the children it passes through are visited, nearest first.
  int i = 0;
  for (int a = 0; a < 3; ++a)
    if (mid[a] < tEntry) i |= 1 << a;
  int hit = 1;
  for (;;) {
    // The child's interval along each axis, unrolled (the walk's hot path).
    bool const f0 = i & 1, f1 = i & 2, f2 = i & 4;
    float const ce[3] = {f0 ? mid[0] : entry[0], f1 ? mid[1] : entry[1], f2 ? mid[2] : entry[2]};
    float const cx[3] = {f0 ? exit[0] : mid[0], f1 ? exit[1] : mid[1], f2 ? exit[2] : mid[2]};
    float const e = std::max(ce[0], std::max(ce[1], ce[2]));
    // The axis through which the ray leaves this child; on a tie the middle
    // plane wins, so that no child is skipped.
    float x = cx[0];
    int leave = 0;
    if (cx[1] < x || (cx[1] == x && !f1)) x = cx[1], leave = 1;
    if (cx[2] < x || (cx[2] == x && !f2)) x = cx[2], leave = 2;
    if (e > result.t) break;  // every later child lies further
    uintptr_t const child = node->child[ray.order[i]];
    if (child && x >= 0 && e <= x) {
      float const saved = result.t;
      if (result.t > x) result.t = x;
      int const found = child & 1 ? _IntersectLeaf(int(child >> 1), ray, result, skipTranslucent)
                                  : _IntersectFast(child, ce, cx, e, x, ray, result, skipTranslucent);
      if (found == 0) {
        if (result.anyHit) return 0;
        hit = 0;
      } else {
        result.t = saved;
      }
    }
    if ((i >> leave) & 1) break;  // the ray leaves the node
    i |= 1 << leave;
  }
  return hit;
}

int KX3DRayRender::_IntersectNormal(uintptr_t slot, int const* cell, int level, Ray const& ray,
                                    IntersectResult& result, int skipTranslucent) const {
  if (slot & 1) return _IntersectLeaf(int(slot >> 1), ray, result, skipTranslucent);
  OctreeNode const* node = reinterpret_cast<OctreeNode const*>(slot);
  int const half = 1 << (level - 1);
  int hit = 1;
  for (int i = 0; i < 8; ++i) {
    int const c = ray.order[i];
    uintptr_t const child = node->child[c];
    if (!child) continue;
    int const sub[3] = {cell[0] + (c & 1 ? half : 0), cell[1] + (c & 2 ? half : 0), cell[2] + (c & 4 ? half : 0)};
    // Slab test of the child's box within the current t; a direction
    // component of 0 only asks whether the origin lies in the slab.
    float e = 0, x = result.t;
    bool missed = false;
    for (int a = 0; a < 3 && !missed; ++a) {
      float const lo = limits[a][size_t(sub[a])], hi = limits[a][size_t(sub[a] + half)];
      float const o = ray.origin[a], d = ray.direction[a];
      if (std::fabs(d) <= 1e-12f) {
        missed = o < lo || o > hi;
      } else {
        float t0 = (lo - o) * ray.inverse[a], t1 = (hi - o) * ray.inverse[a];
        if (t0 > t1) std::swap(t0, t1);
        e = std::max(e, t0);
        x = std::min(x, t1);
        missed = e > x;
      }
    }
    if (missed) continue;
    float const saved = result.t;
    if (_IntersectNormal(child, sub, level - 1, ray, result, skipTranslucent) == 0) {
      if (result.anyHit) return 0;
      hit = 0;
    } else {
      result.t = saved;
    }
  }
  return hit;
}

int KX3DRayRender::_IntersectLeaf(int start, Ray const& ray, IntersectResult& result, int skipTranslucent) const {
  int hit = 1;
  KXVector3 const origin(ray.origin[0], ray.origin[1], ray.origin[2]);
  KXVector3 const direction(ray.direction[0], ray.direction[1], ray.direction[2]);
  for (int e = start;; ++e) {
    int32_t const entry = leafIndices[size_t(e)];
    Triangle const& t = octree.triangles[size_t(entry & ~(kLastInLeaf | int32_t(0x80000000u)))];
    do {
      if (skipTranslucent && (t.word & Translucent)) break;
      float const m = direction.Dot(t.normal);
      if (m >= 0 && (t.word & OneSided)) break;
      KXVector3 const op(origin.x - t.pi.x, origin.y - t.pi.y, origin.z - t.pi.z);
      float const en = -t.normal.Dot(op);
      if ((m < 0 && en > 0) || (m >= 0 && en < 0) || m == 0) break;
      // tt = en / m beyond the distance looked at, tested without dividing.
      if (m > 0 ? en > m * result.t : en < m * result.t) break;
      float const tt = en / m;
      if (tt > result.t) break;
      KXVector3 const w = op + direction * tt;
      float const u = t.uAxis.Dot(w), v = t.vAxis.Dot(w);
      if (!(u >= 0 && u <= 1 && v >= 0 && u + v <= 1)) break;
      result.t = tt;
      result.triangle = int(&t - octree.triangles.data());
      result.u = u;
      result.v = v;
      hit = 0;
      if (result.anyHit) return 0;
    } while (false);
    if (entry & kLastInLeaf) break;
  }
  return hit;
}

void KX3DRayRender::ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour) {
  ComputeRadiosity(point, normal, colour, radiosity);
}

void KX3DRayRender::ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour,
                                     RadiosityMode mode) const {
  colour = KXUIFColor();
  if (mode != RadiosityNormal && mode != RadiosityPartial) return;
  KXPoint3 const q = point + normal;
  // Mode normal: the light counts only when nothing opaque lies between;
  // the ray runs along L unnormalised, so t below 1 stays before the light.
  auto hidden = [&](KXVector3 const& l) {
    if (mode != RadiosityNormal) return false;
    Ray ray;
    ray.origin[0] = q.x, ray.origin[1] = q.y, ray.origin[2] = q.z;
    ray.direction[0] = l.x, ray.direction[1] = l.y, ray.direction[2] = l.z;
    ray.Init();
    IntersectResult blocked;
    blocked.t = 0.999f;
    blocked.anyHit = 1;
    return Intersect(ray, blocked, 1) == 0;
  };
  float sum[3] = {0, 0, 0};
  for (Photon const& p : photons) {
    KXVector3 const l(p.position[0] - q.x, p.position[1] - q.y, p.position[2] - q.z);
    float const a = l.Dot(normal);
    if (a < 0.01f) continue;
    float const b = l.x * p.direction[0] + l.y * p.direction[1] + l.z * p.direction[2];
    if (b > -0.001f) continue;  // the photon faces away
    if (hidden(l)) continue;
    float const d = std::max(p.clamp, l.Dot(l));
    float const f = -(a * b) / (d * d);
    for (int c = 0; c < 3; ++c) sum[c] += f * p.colour[c];
  }
  for (PointLight const& light : pointLights) {
    KXVector3 const l(light.position[0] - q.x, light.position[1] - q.y, light.position[2] - q.z);
    float const a = l.Dot(normal);
    if (a < 0.01f) continue;
    if (hidden(l)) continue;
    float const length = l.GetLength();
    float const f = a / (length * length * length);
    for (int c = 0; c < 3; ++c) sum[c] += f * light.colour[c];
  }
  colour = KXUIFColor(sum[0], sum[1], sum[2]);
}

int KX3DRayRender::SendPhotons() {
  KXMainThreadUnsafeScope section;
  if (!scene.Get()) return 0;
  eyeCell = nullptr;
  KX3DCellManager* const cells = scene->cellManager.Get();
  if (cells) (void)cells->GetCell(viewpoint.eye, eyeCell, R<KX3DMaterialShader>());
  photons.clear();
  pointLights.clear();
  openingSunPoints.clear();

  // The light sources: their surfaces become photons, their points point lights.
  KXTList<KX3DOccurence> sources;
  if (KX3DLightSource::EnumLightSources(scene->GetObject(), sources)) return 1;
  for (KX3DOccurence const& occurrence : sources) {
    R<KX3DObject> const leaf = occurrence.GetLeaf();
    if (!leaf || !leaf->GetType().Is(KX3DLightSource::GetClassType())) continue;
    KX3DLightSource* light = static_cast<KX3DLightSource*>(leaf.Get());
    KXTransform3 transform;
    occurrence.GetTransfo(transform);
    KXTList<KX3DLightSource::EmmitingSurface> surfaces;
    KXTList<KX3DLightSource::EmmitingPoint> points;
    if (light->BuildRayTrace(surfaces, points, 100.0f)) return 1;
    for (KX3DLightSource::EmmitingSurface const& surface : surfaces) {
      KXVector3 const direction =
          transform * KXVector3(surface.direction[0], surface.direction[1], surface.direction[2]);
      KXPoint3 const position = transform * KXPoint3(surface.point[0], surface.point[1], surface.point[2]) + direction;
      Photon p;
      for (int c = 0; c < 3; ++c) p.colour[c] = surface.power[c];
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = direction.x, p.direction[1] = direction.y, p.direction[2] = direction.z;
      p.clamp = 10000;
      photons.push_back(p);
    }
    for (KX3DLightSource::EmmitingPoint const& point : points) {
      KXPoint3 const position = transform * KXPoint3(point.x, point.y, point.z);
      PointLight l;
      l.colour[0] = point.r, l.colour[1] = point.g, l.colour[2] = point.b;
      l.position[0] = position.x, l.position[1] = position.y, l.position[2] = position.z;
      pointLights.push_back(l);
    }
  }

  // Sunlight and skylight enter only through the openings of the eye's
  // cell to the outside, and only by day.
  KXVector3 const s = sunDirections[0];
  if (!cells || !eyeCell.GetObject() || !(s.z < 0)) return 0;
  R<KX3DGeometryVisu> key;
  key.SafeSet(eyeCell);
  int found = 0;
  KX3DCellManager::Cell const* cell = key ? cells->cells.Get(key, found) : nullptr;
  if (!cell || !found) return 0;
  std::vector<KX3DGeometryVisu const*> openings;
  for (R<KX3DGeometryVisu> const& gateKey : cell->gateKeys) {
    if (!gateKey) continue;
    KX3DCellManager::Gate const& gate = cells->gates.Get(gateKey);
    if (gate.cell1 && gate.cell2) continue;
    if (gate.cell1.GetObject() != eyeCell.GetObject() && gate.cell2.GetObject() != eyeCell.GetObject()) continue;
    if (gate.closed == 1) continue;
    openings.push_back(gateKey.Get());
  }
  for (KX3DGeometryVisu const* opening : openings) _SunPhotons(*opening, s);
  return _SkyPhotons(openings);
}

void KX3DRayRender::_SunPhotons(KX3DGeometryVisu const& gate, KXVector3 const& s) {
  KXBox box;
  for (KX3DGeometryVisu::Vertex const& v : gate.vertices) box.Extend(v.position);
  if (box.IsEmpty()) return;
  KXSphere const sphere = box.GetBS();
  KXPoint3 const c = sphere.centre;
  float const r = sphere.radius;
  openingSunPoints.push_back(c - s * (r / sunRadius[0]));
  // A square grid of sun rays over the opening's sphere, (n + 1) x (n + 1)
  // rays m apart; each carries the sunlight of its m x m patch.
  int const n = int(std::floor(std::sqrt(8.0 * double(photonCount))));
  if (n < 1 || !(r > 0)) return;
  float const m = 2 * r / float(n);
  float const energy = m * m * sunPower * 0.4f * 1.6f;
  KXVector3 axis = s;
  axis.Normalize();
  KXVector3 const h = std::fabs(axis.z) > 0.1f ? KXVector3(1, 0, 0) : KXVector3(0, 0, 1);
  KXVector3 a1 = axis.Cross(h);
  a1.Normalize();
  KXVector3 a2 = a1.Cross(axis);
  a2.Normalize();
  KXPoint3 const base = c - axis * 100000.0f;
  for (int i = 0; i <= n; ++i) {
    float const f = -r + float(i) * m;
    for (int j = 0; j <= n; ++j) {
      float const g = -r + float(j) * m;
      KXPoint3 const start = base + a2 * f + a1 * g;
      Ray ray;
      ray.origin[0] = start.x, ray.origin[1] = start.y, ray.origin[2] = start.z;
      ray.direction[0] = axis.x, ray.direction[1] = axis.y, ray.direction[2] = axis.z;
      ray.Init();
      IntersectResult hit;
      if (Intersect(ray, hit, 1) || !(hit.t > 0)) continue;
      KXVector3 normal;
      KXUIFColor texture;
      float alpha, rho;
      KXVector2 uv;
      // A ray that falls into a cut-out hole lights nothing there.
      if (!GetNormalAndTexture(ray, hit, normal, texture, nullptr, alpha, rho, uv, nullptr)) continue;
      normal.Normalize();
      KXPoint3 const position = start + axis * hit.t + normal;
      if (!KX3DCellManager::IsInCell(position, eyeCell)) continue;
      Photon p;
      p.colour[0] = sunColour[0] * texture.r * energy;
      p.colour[1] = sunColour[1] * texture.g * energy;
      p.colour[2] = sunColour[2] * texture.b * energy;
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = normal.x, p.direction[1] = normal.y, p.direction[2] = normal.z;
      p.clamp = 4 * m * m;
      photons.push_back(p);
    }
  }
}

int KX3DRayRender::_SkyPhotons(std::vector<KX3DGeometryVisu const*> const& openings) {
  // Their own generator, derived from the tracer's seed: the same seed gives
  // the same sky photons every time.
  std::mt19937_64 generator(seed ^ 12872u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (KX3DGeometryVisu const* opening : openings) {
    KXTransform3 rectangle;
    if (KX3DRTRadiosity::GetRectangle(*opening, KXTransform3(), rectangle)) {
      KXError::SetNonSystemError(kSource, __LINE__, "SendPhotons.NoRectangle");
      return 1;
    }
    KXVector3 const e1(rectangle(0, 0), rectangle(0, 1), rectangle(0, 2));
    KXVector3 const e2(rectangle(1, 0), rectangle(1, 1), rectangle(1, 2));
    KXVector3 n(rectangle(2, 0), rectangle(2, 1), rectangle(2, 2));
    KXPoint3 const o(rectangle(3, 0), rectangle(3, 1), rectangle(3, 2));
    n.Normalize();
    if (n.Dot(o - viewpoint.eye) > 0) n = n * -1.0f;  // towards the eye's side
    float const area = e1.GetLength() * e2.GetLength();
    int const count = int(area * float(photonCount) / 1000000.0f);
    if (count < 1) continue;
    float const spacing2 = area / float(count);
    float const energy = area * (sunPower * 0.25f) / float(count) * 1.6f;
    for (int k = 0; k < count; ++k) {
      float const a = unit(generator), b = unit(generator);
      KXPoint3 const position = o + e1 * a + e2 * b + n * 50.0f;
      Photon p;
      p.colour[0] = p.colour[1] = p.colour[2] = energy;
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = n.x, p.direction[1] = n.y, p.direction[2] = n.z;
      p.clamp = 4 * spacing2;
      photons.push_back(p);
    }
  }
  return 0;
}

bool KX3DRayRender::_SunThroughOpenings(KXPoint3 const& from, KXVector3 const& s) const {
  for (KXPoint3 const& q : openingSunPoints) {
    KXVector3 towards = q - from;
    if (!(towards.GetLength() > 0)) continue;
    towards.Normalize();
    if (-s.Dot(towards) > sunRadius[1]) return true;
  }
  return false;
}

// One block of a radiosity map in work.
struct KX3DRayRender::RadiosityMapRect : KXObject {
  KXPoint3 origin;
  KXVector3 normal, u, v;
  int left = 0, top = 0, width = 0, height = 0;
  int mapWidth = 0, mapHeight = 0;
  KXUIHDRImage* target = nullptr;
};

int KX3DRayRender::GetRadiosityMap(KXUIImageData& map, KXPoint3 const& origin, KXVector3 const& u,
                                   KXVector3 const& v, KXVector3 const& normal, float& scale) {
  KXMainThreadUnsafeScope section;
  int const w = int(map.GetWidth()), h = int(map.GetHeight());
  if (w < 1 || h < 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetRadiosityMap.NoSize") << w << h;
    return 1;
  }
  if (int64_t(w) * h * 3 * 4 > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << w << h;
    return 1;
  }
  if (SendPhotons()) return 1;
  KXUIHDRImage image;
  if (image.Create(w, h, 0)) return 1;
  KXThreadQueue queue(KXString(u"GetRadiosityMap"), 0);
  for (int top = 0; top < h; top += kRadiosityBlock) {
    for (int left = 0; left < w; left += kRadiosityBlock) {
      RadiosityMapRect* block = new RadiosityMapRect;
      block->origin = origin;
      block->normal = normal;
      block->u = u;
      block->v = v;
      block->left = left;
      block->top = top;
      block->width = std::min(kRadiosityBlock, w - left);
      block->height = std::min(kRadiosityBlock, h - top);
      block->mapWidth = w;
      block->mapHeight = h;
      block->target = &image;
      (void)queue.AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_RadiosityMapThread),
                          R<KXObject>(block));
    }
  }
  int const count = workers > 0 ? workers : std::max(1, KXThread::GetProcessorCount());
  int result = 0;
  if (queue.Start(count, KXThread::Low)) {
    result = 1;
    (void)queue.Reset();
  }
  (void)queue.Wait();
  (void)queue.Stop();
  if (result) return 1;
  // The brightest channel becomes full intensity, within 0.125 to 8.
  KXUIFColor* const pixels = image.GetPixels();
  size_t const n = size_t(w) * size_t(h);
  float brightest = 0.125f;
  for (size_t i = 0; i < n; ++i) brightest = std::max({brightest, pixels[i].r, pixels[i].g, pixels[i].b});
  float const c = std::min(brightest, 8.0f);
  for (size_t i = 0; i < n; ++i) pixels[i] = KXUIFColor(pixels[i].r / c, pixels[i].g / c, pixels[i].b / c);
  scale = c;
  return image.Get(map);
}

void KX3DRayRender::_RadiosityMapThread(R<KXObject> const& argument) {
  RadiosityMapRect const& block = *static_cast<RadiosityMapRect const*>(argument.Get());
  // Shared references are read before the section is given up.
  bool const inCell = eyeCell.GetObject() != nullptr;
  KXUIHDRImage piece;
  if (piece.Create(block.width, block.height, 0)) return;
  {
    KXMainThreadSafeScope safe;
    float const W = float(block.mapWidth), H = float(block.mapHeight);
    for (int y = 0; y < block.height; ++y) {
      for (int x = 0; x < block.width; ++x) {
        KXPoint3 const point = block.origin + block.u * ((float(block.left + x) + 0.5f) / W) +
                               block.v * ((float(block.top + y) + 0.5f) / H) + block.normal;
        KXUIFColor colour(ambient[0], ambient[1], ambient[2]);
        if (inCell) {
          KXUIFColor gathered;
          ComputeRadiosity(point, block.normal, gathered, RadiosityNormal);
          colour = KXUIFColor((gathered.r + ambient[0]) * 1.5f, (gathered.g + ambient[1]) * 1.5f,
                              (gathered.b + ambient[2]) * 1.5f);
        }
        piece.At(x, y) = colour;
      }
    }
  }
  (void)block.target->BitBlt(piece, block.left, block.top);
}

int KX3DRayRender::_Texel(int id, Ray const& ray, IntersectResult const& hit, float fu, float fv, KXUIColor& texel) {
  KXUIImageMipmap* mipmap = GetTexture(id);
  if (!mipmap || mipmap->levels.count == 0 || !mipmap->levels[0].Get()) return 1;
  Triangle const& t = octree.triangles[size_t(hit.triangle)];
  KXUIImageData const* level = mipmap->levels[0].Get();
  float const w = float(level->GetWidth()), h = float(level->GetHeight());
  // The footprint: texels per unit of length across the ray, along the
  // larger of the triangle's two edges.
  KXVector3 const d(ray.direction[0], ray.direction[1], ray.direction[2]);
  float m = 0;
  for (int e = 0; e < 2; ++e) {
    int const other = e == 0 ? t.j : t.k;
    KXVector3 const edge = octree.vertices[size_t(other)] - octree.vertices[size_t(t.i)];
    float const across = (edge - d * edge.Dot(d)).GetLength();
    float const du = (octree.uvs[size_t(2 * other)] - octree.uvs[size_t(2 * t.i)]) * w;
    float const dv = (octree.uvs[size_t(2 * other + 1)] - octree.uvs[size_t(2 * t.i + 1)]) * h;
    float const texels = std::sqrt(du * du + dv * dv);
    if (across > 0) m = std::max(m, texels / across);
  }
  int x = int(w * fu), y = int(h * fv);
  float limit = 2 / ((ray.distance + hit.t) * ray.spread);
  KXInteger index = 0;
  while (m > limit && index + 1 < mipmap->levels.count && mipmap->levels[index + 1].Get()) {
    limit *= 2;
    x /= 2;
    y /= 2;
    ++index;
  }
  level = mipmap->levels[index].Get();
  x = std::clamp(x, 0, int(level->GetWidth()) - 1);
  y = std::clamp(y, 0, int(level->GetHeight()) - 1);
  texel = level->At(x, y);
  return 0;
}

int KX3DRayRender::GetNormalAndTexture(Ray const& ray, IntersectResult const& hit, KXVector3& normal,
                                       KXUIFColor& colour, KXUIFColor* indirect, float& transparency,
                                       float& reflectivity, KXVector2& uv, TraceRayArgs* args) {
  Triangle const& t = octree.triangles[size_t(hit.triangle)];
  float const w0 = 1 - hit.u - hit.v;
  if (t.word & Flat) {
    normal = t.normal;
  } else {
    normal = octree.normals[size_t(t.i)] * w0 + octree.normals[size_t(t.j)] * hit.u +
             octree.normals[size_t(t.k)] * hit.v;
    if (normal.GetLength() > 0) normal.Normalize();
    else normal = t.normal;
  }
  uv = KXVector2(octree.uvs[size_t(2 * t.i)] * w0 + octree.uvs[size_t(2 * t.j)] * hit.u +
                     octree.uvs[size_t(2 * t.k)] * hit.v,
                 octree.uvs[size_t(2 * t.i + 1)] * w0 + octree.uvs[size_t(2 * t.j + 1)] * hit.u +
                     octree.uvs[size_t(2 * t.k + 1)] * hit.v);
  float const fu = uv.x - std::floor(uv.x), fv = uv.y - std::floor(uv.y);
  Material const& m = materials[t.word & MaterialMask];
  colour = KXUIFColor(1, 1, 1);
  transparency = 1;
  reflectivity = 1;
  if (m.texture >= 0) {
    KXUIColor texel;
    if (_Texel(m.texture, ray, hit, fu, fv, texel)) {
      colour = KXUIFColor();
    } else {
      uint32_t const a = (texel.value >> 24) & 255;
      if (a < 255) {
        if (m.opacity == 1 && a < 128) return 0;
        transparency = float(a) / 255;
      }
      colour = KXUIFColor(float((texel.value >> 16) & 255) / 255, float((texel.value >> 8) & 255) / 255,
                          float(texel.value & 255) / 255);
    }
  }
  if (m.reflectionMap >= 0) {
    KXUIColor texel;
    if (_Texel(m.reflectionMap, ray, hit, fu, fv, texel) == 0) reflectivity = float(texel.value & 255) / 255;
  }
  if (indirect) {
    if (!args || args->cachedTriangle != hit.triangle) {
      KXPoint3 const p(ray.origin[0] + hit.t * ray.direction[0], ray.origin[1] + hit.t * ray.direction[1],
                       ray.origin[2] + hit.t * ray.direction[2]);
      KXUIFColor gathered;
      ComputeRadiosity(p, normal, gathered);
      if (!args) {
        *indirect = gathered;
        return 1;
      }
      args->cachedTriangle = hit.triangle;
      args->cachedIndirect[0] = gathered.r;
      args->cachedIndirect[1] = gathered.g;
      args->cachedIndirect[2] = gathered.b;
    }
    *indirect = KXUIFColor(args->cachedIndirect[0], args->cachedIndirect[1], args->cachedIndirect[2]);
  }
  return 1;
}

void KX3DRayRender::_Environment(KXVector3 const& direction, int depth, float* colour) const {
  // Secondary rays would see the interior environment in scenes that ask
  // for it; scenes carry no such choice yet, so every ray sees the sky.
  (void)depth;
  KX3DCubeMap const& map = outsideSky;
  int face;
  float u, v;
  KX3DCubeMap::GetOnFace(direction, face, u, v);
  KXUIImageData const& image = map.faces[face];
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) {
    colour[0] = colour[1] = colour[2] = 1;
    return;
  }
  int const w = int(image.GetWidth()), h = int(image.GetHeight());
  float const x = (u * 0.5f + 0.5f) * float(w - 1), y = (v * 0.5f + 0.5f) * float(h - 1);
  int const x0 = std::clamp(int(std::floor(x)), 0, w - 1), y0 = std::clamp(int(std::floor(y)), 0, h - 1);
  int const x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  float const fx = std::clamp(x - float(x0), 0.0f, 1.0f), fy = std::clamp(y - float(y0), 0.0f, 1.0f);
  for (int c = 0; c < 3; ++c) {
    int const shift = 16 - 8 * c;
    auto byte = [&](int px, int py) { return float((image.At(px, py).value >> shift) & 255) / 255; };
    float const top = byte(x0, y0) * (1 - fx) + byte(x1, y0) * fx;
    float const bottom = byte(x0, y1) * (1 - fx) + byte(x1, y1) * fx;
    colour[c] = top * (1 - fy) + bottom * fy;
  }
}

int KX3DRayRender::TraceRay(TraceRayArgs& args) {
  args.colour[0] = args.colour[1] = args.colour[2] = 0;
  args.hitDistance = 0;
  Ray ray = *args.ray;
  unsigned localCounter = 0;
  unsigned& counter = args.sampleCounter ? *args.sampleCounter : localCounter;
  KXVector3 const s = sunDirections[0];
  KXVector3 const d(ray.direction[0], ray.direction[1], ray.direction[2]);
  int budget = args.budget;
  while (budget > 0) {
    IntersectResult hit;
    if (Intersect(ray, hit, 0)) break;
    args.hitDistance += hit.t;
    KXVector3 normal;
    KXUIFColor texture, indirect;
    float alpha, rho;
    KXVector2 uv;
    if (!GetNormalAndTexture(ray, hit, normal, texture, args.depth == 0 ? &indirect : nullptr, alpha, rho, uv,
                             &args)) {
      // A cut-out hole: go on behind it without using up the budget.
      for (int a = 0; a < 3; ++a) ray.origin[a] += (hit.t + 0.1f) * ray.direction[a];
      ray.distance += hit.t + 0.1f;
      continue;
    }
    Material const& m = materials[octree.triangles[size_t(hit.triangle)].word & MaterialMask];
    KXPoint3 const p(ray.origin[0] + hit.t * d.x, ray.origin[1] + hit.t * d.y, ray.origin[2] + hit.t * d.z);
    // The sun.
    float sun = 0;
    // In a visibility cell the sun shines in only through its openings.
    if (s.z < 0 && (!eyeCell.GetObject() || _SunThroughOpenings(p - s * 0.1f, s))) {
      KXPoint3 const towards = p - s * 0.1f;
      auto lit = [&](KXVector3 const& direction) {
        Ray shadow;
        shadow.origin[0] = towards.x, shadow.origin[1] = towards.y, shadow.origin[2] = towards.z;
        shadow.direction[0] = -direction.x, shadow.direction[1] = -direction.y, shadow.direction[2] = -direction.z;
        shadow.Init();
        IntersectResult blocked;
        blocked.anyHit = 1;
        return Intersect(shadow, blocked, 1) != 0;
      };
      if (softShadowSamples == 0 || args.depth > 0) {
        ++counter;
        float const j = -normal.Dot(s);
        sun = j > 0 && lit(s) ? j : 0;
      } else {
        float sum = 0;
        for (int i = 0; i < softShadowSamples; ++i) {
          KXVector3 const& direction = sunDirections[counter & 255];
          ++counter;
          float const j = -normal.Dot(direction);
          if (j > 0 && lit(direction)) sum += j;
        }
        sun = sum / float(softShadowSamples);
      }
    }
    float const diffuse[3] = {m.red * texture.r, m.green * texture.g, m.blue * texture.b};
    float const glow[3] = {m.glowRed, m.glowGreen, m.glowBlue};
    float const indirectLight[3] = {indirect.r, indirect.g, indirect.b};
    alpha *= m.opacity;
    for (int c = 0; c < 3; ++c)
      args.colour[c] = diffuse[c] * ambient[c] + diffuse[c] * sunColour[c] * sun + diffuse[c] * indirectLight[c] +
                       diffuse[c] * glow[c];
    auto child = [&](KXVector3 const& direction, TraceRayArgs& sub, Ray& subRay) {
      KXPoint3 const start = p + direction * 0.1f;
      subRay.origin[0] = start.x, subRay.origin[1] = start.y, subRay.origin[2] = start.z;
      subRay.direction[0] = direction.x, subRay.direction[1] = direction.y, subRay.direction[2] = direction.z;
      subRay.Init();
      subRay.spread = ray.spread;
      subRay.distance = ray.distance + hit.t;
      sub.ray = &subRay;
      sub.depth = args.depth + 1;
      sub.budget = budget - 1;
      sub.sampleCounter = &counter;
      sub.random = args.random;
      return TraceRay(sub);
    };
    if (alpha < 1 && budget > 0) {
      TraceRayArgs sub;
      Ray subRay;
      if (child(d, sub, subRay) == 0)
        for (int c = 0; c < 3; ++c) args.colour[c] = args.colour[c] * alpha + sub.colour[c] * (1 - alpha);
    }
    float const r = m.reflection * rho;
    if (!(r > 0)) return 0;
    if (m.roughness < 0.05f) {
      KXVector3 const mirror = d - normal * (2 * normal.Dot(d));
      TraceRayArgs sub;
      Ray subRay;
      if (child(mirror, sub, subRay) == 0)
        for (int c = 0; c < 3; ++c) args.colour[c] += m.opacity * r * sub.colour[c];
      return 0;
    }
    int const count = std::max(1, int(r * m.opacity * m.roughness * 30));
    float const weight = r * m.opacity / float(count);
    std::mt19937_64 own(seed ^ (uint64_t(hit.triangle) << 20) ^ counter);
    std::mt19937_64& random = args.random ? *args.random : own;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
      float const a = unit(random), b = unit(random), c = unit(random);
      KXVector3 n = normal + KXVector3(2 * c - 1, 2 * b - 1, 2 * a - 1) * (m.roughness * 0.25f);
      n.Normalize();
      KXVector3 const glossy = d - n * (2 * n.Dot(d));
      TraceRayArgs sub;
      Ray subRay;
      if (child(glossy, sub, subRay) == 0)
        for (int k = 0; k < 3; ++k) args.colour[k] += weight * sub.colour[k];
    }
    return 0;
  }
  if (background == BackgroundTransparent && args.depth == 0) return 1;
  if (s.z >= 0) return 0;
  _Environment(d, args.depth, args.colour);
  return 0;
}

void KX3DRayRender::Interrupt() {
  KXMainThreadUnsafeScope section;
  interrupted.store(1);
  KXCriticalSection::Scope lock(_queueLock);
  if (_renderQueue) (void)_renderQueue->Reset();
}

std::vector<KX3DRayRender::TileRect> KX3DRayRender::GetTiles(int width, int height) {
  std::vector<TileRect> tiles;
  for (int top = 0; top < height; top += kTileSize)
    for (int left = 0; left < width; left += kTileSize)
      tiles.push_back({left, top, std::min(kTileSize, width - left), std::min(kTileSize, height - top)});
  return tiles;
}

int KX3DRayRender::Render(KXUIHDRImage& image) {
  KXMainThreadUnsafeScope section;
  interrupted.store(0);
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.NoScene");
    return 1;
  }
  int64_t const bytes = int64_t(image.GetWidth()) * image.GetHeight() * (3 + image.GetLayerCount()) * 4;
  if (bytes > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << image.GetWidth() << image.GetHeight();
    return 1;
  }
  (void)image.Fill(KXUIFColor());
  _target = &image;
  std::vector<TileRect> const tiles = GetTiles(int(image.GetWidth()), int(image.GetHeight()));
  KXThreadQueue* queue = new KXThreadQueue(KXString(u"KX3DRayRender::RenderRect"), 0);
  {
    KXCriticalSection::Scope lock(_queueLock);
    _renderQueue = queue;
  }
  for (size_t i = 0; i < tiles.size(); ++i) {
    RenderRect* tile = new RenderRect;
    tile->left = tiles[i].left;
    tile->top = tiles[i].top;
    tile->width = tiles[i].width;
    tile->height = tiles[i].height;
    tile->imageWidth = int(image.GetWidth());
    tile->imageHeight = int(image.GetHeight());
    tile->index = int(i);
    (void)queue->AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_RenderThread), R<KXObject>(tile));
  }
  int const count = workers > 0 ? workers : std::max(1, KXThread::GetProcessorCount());
  int result = 0;
  if (queue->Start(count, KXThread::Low)) {
    // The tiles left are dropped; those the started workers hold finish
    // before the image is given back.
    result = 1;
    (void)queue->Reset();
  }
  (void)queue->Wait();
  (void)queue->Stop();
  {
    KXCriticalSection::Scope lock(_queueLock);
    _renderQueue = nullptr;
  }
  delete queue;
  _target = nullptr;
  return result;
}

void KX3DRayRender::_RenderThread(R<KXObject> const& argument) {
  RenderRect& tile = *static_cast<RenderRect*>(argument.Get());
  if (Render(tile) == 0) (void)_target->BitBlt(tile.image, tile.left, tile.top);
}

int KX3DRayRender::Render(RenderRect& tile) {
  // The scene reference is shared: it is read before the section is given up.
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.NoScene");
    return 1;
  }
  KXMainThreadSafeScope safe;
  float const W = float(tile.imageWidth), H = float(tile.imageHeight);
  KXVector3 d = viewpoint.sight;
  d.Normalize();
  float const fov = viewpoint.fov;
  float const k = std::tan(fov / 2) / (H / 2);
  KXVector3 r = d.Cross(viewpoint.up);
  r.Normalize();
  KXVector3 u = r.Cross(d);
  u.Normalize();
  r = r * k;
  u = u * k;
  if (tile.image.Create(tile.width, tile.height, 3)) return 1;
  int const n = std::max(1, antialiasing);
  float* const distance = tile.image.GetLayer(0);
  float* const coverage = tile.image.GetLayer(1);
  // The tile's own generator: the same seed gives the same picture whatever
  // the number of workers.
  std::mt19937_64 random(seed ^ (uint64_t(tile.index) + 1) * 0x9E3779B97F4A7C15ull);
  float const pi = 3.14159265358979f;
  for (int y = 0; y < tile.height; ++y) {
    for (int x = 0; x < tile.width && !interrupted.load(std::memory_order_relaxed); ++x) {
      float sum[3] = {0, 0, 0};
      int hits = 0;
      float nearest = -1;
      TraceRayArgs args;
      for (int i = 0; i < n; ++i) {
        float const Y = H / 2 - (float(y + tile.top) + (float(i) + 0.5f) / float(n));
        for (int j = 0; j < n; ++j) {
          float const X = float(x + tile.left) + (float(j) + 0.5f) / float(n) - W / 2;
          KXVector3 direction;
          if (projection == Conic) {
            direction = r * X + u * Y + d;
          } else {
            float const lambda = X * pi / (W / 2), beta = (fov / 2) * Y / (H / 2);
            direction = d * (std::cos(beta) * std::cos(lambda)) + u * (std::sin(beta) / k) +
                        r * (std::cos(beta) * std::sin(lambda) / k);
          }
          direction.Normalize();
          Ray ray;
          ray.origin[0] = viewpoint.eye.x, ray.origin[1] = viewpoint.eye.y, ray.origin[2] = viewpoint.eye.z;
          ray.direction[0] = direction.x, ray.direction[1] = direction.y, ray.direction[2] = direction.z;
          ray.spread = fov / H;
          ray.Init();
          unsigned counter = unsigned(random());
          args.ray = &ray;
          args.depth = 0;
          args.budget = 4;
          args.sampleCounter = &counter;
          args.random = &random;
          if (TraceRay(args) == 0) {
            for (int c = 0; c < 3; ++c) sum[c] += args.colour[c];
            if (hits == 0 || args.hitDistance < nearest) nearest = args.hitDistance;
            ++hits;
          }
        }
      }
      int const at = x + y * tile.width;
      if (hits > 0) {
        tile.image.At(x, y) = KXUIFColor(sum[0] / float(hits), sum[1] / float(hits), sum[2] / float(hits));
        distance[at] = nearest;
      } else {
        distance[at] = -1;
      }
      coverage[at] = float(hits) / float(n * n);
    }
  }
  return 0;
}

int KX3DRayRender::GenerateThumbnail(R<KX3DScene> const& scene, KXUIImageData& image) {
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GenerateThumbnail.NoScene");
    return 1;
  }
  KX3DRayRender tracer;
  tracer.SetBackground(BackgroundTransparent);
  if (tracer.SetScene(scene)) return 1;
  tracer.SetPhotonCount(100);
  tracer.SetAntialiasing(4);
  tracer.SetRadiosity(RadiosityPartial);
  if (tracer.SendPhotons()) return 1;
  KXUIHDRImage picture;
  int64_t const bytes = int64_t(image.GetWidth()) * image.GetHeight() * (3 + 2) * 4;
  if (bytes > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << image.GetWidth() << image.GetHeight();
    return 1;
  }
  if (picture.Create(image.GetWidth(), image.GetHeight(), 2) || tracer.Render(picture)) return 1;
  KXUIHDRImage::Effect effect;
  effect.exposure = 0.9f;
  (void)picture.Get(image, effect);
  float const* coverage = picture.GetLayer(1);
  for (KXInteger y = 0; y < image.GetHeight(); ++y)
    for (KXInteger x = 0; x < image.GetWidth(); ++x) {
      KXUIColor& pixel = image.At(x, y);
      uint32_t const alpha = uint32_t(int(coverage[x + y * image.GetWidth()] * 255));
      pixel.value = (pixel.value & 0x00FFFFFFu) | (alpha << 24);
    }
  return 0;
}
