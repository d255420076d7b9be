// The software painter's drawing: one scene pass into a rasterizer (the
// environment, the scene's buckets, painted objects, extra objects, the
// selection outlines), the geometry path from vertices to screen triangles
// (shading, clipping planes, the near-plane split, back-face culling), the
// immediate slots, and Draw3D with its fast frame and its quality frames
// with jittered samples and sun shadows.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"
#include "KX3DPainterSoft.h"
#include "KX3DRTRadiosity.h"
#include "KX3DRasterizerDepth.h"
#include "KX3DRasterizerShadow.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DSceneIndex.h"
#include "KX3DSceneLocation.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXSelectionSet.h"

namespace {

// One software Draw3D at a time in the process: the selection outlines share
// one edge table, and quality frames are memory-heavy.
std::recursive_mutex& DrawLock() {
  static std::recursive_mutex* const lock = new std::recursive_mutex;
  return *lock;
}

// Holds the Draw3D lock. A drawing thread gives the main-thread section up
// while it rasterizes and takes it back while holding this lock, so the lock
// is never waited for while the main-thread section is held: a thread that
// finds it taken lets the section go until the lock is free.
class DrawScope {
 public:
  DrawScope() {
    while (!DrawLock().try_lock()) {
      KXMainThreadSafeScope waiting;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  ~DrawScope() { DrawLock().unlock(); }
  DrawScope(DrawScope const&) = delete;
  DrawScope& operator=(DrawScope const&) = delete;
};

// The field of view of the sun's viewpoint: nearly parallel rays once the
// viewpoint is reframed on the scene.
constexpr KXFloat kSunFOV = 0.01f;
constexpr int kSunMapSize = 1024;
constexpr uint32_t kOutlineColour = 0xFFFFCC66u;

// The shared edge table of the selection outlines: per edge (its two end
// positions, ordered) the number of front- and back-facing triangles.
struct EdgeKey {
  KXFloat v[6];
  bool operator<(EdgeKey const& o) const { return std::lexicographical_compare(v, v + 6, o.v, o.v + 6); }
};
struct EdgeUse {
  int front = 0, back = 0;
};
std::map<EdgeKey, EdgeUse>& EdgeTable() {
  static std::map<EdgeKey, EdgeUse>* const table = new std::map<EdgeKey, EdgeUse>;
  return *table;
}
EdgeKey MakeEdge(KXPoint3 const& p, KXPoint3 const& q) {
  bool const pFirst = std::lexicographical_compare(&p.x, &p.x + 3, &q.x, &q.x + 3);
  KXPoint3 const& a = pFirst ? p : q;
  KXPoint3 const& b = pFirst ? q : p;
  return EdgeKey{{a.x, a.y, a.z, b.x, b.y, b.z}};
}

KXVector3 Normalised(KXVector3 v) {
  KXFloat const n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0 ? KXVector3(v.x / n, v.y / n, v.z / n) : v;
}
KXFloat Dot(KXVector3 const& a, KXVector3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KXVector3 Cross(KXVector3 const& a, KXVector3 const& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
KXVector3 Minus(KXPoint3 const& a, KXPoint3 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// What the pass of the extra objects gives: drawn, stopped by an interrupt,
// or not drawn for want of a depth buffer.
constexpr int kExtraDrawn = 0;
constexpr int kExtraStopped = 1;
constexpr int kExtraNoDepth = 2;

void SetDepthRange(KX3DRasterizer& r, KXFloat zNear, KXFloat zFar) {
  r.near = zNear;
  r.far = zFar;
  r.nearTimesFar = zNear * zFar;
  r.farMinusNear = zFar - zNear;
}

// The viewport moved by a sub-pixel offset.
KX3DViewport Shifted(KX3DViewport viewport, KXFloat dx, KXFloat dy) {
  viewport.left += dx;
  viewport.right += dx;
  viewport.top += dy;
  viewport.bottom += dy;
  return viewport;
}

uint32_t LightChannel(uint32_t colour, int shift, KXFloat sun, KXFloat ambient, KXFloat w) {
  uint32_t const c = (colour >> shift) & 0xFF;
  long const v = (long(256 * w * sun + 256 * ambient) * long(c)) >> 8;
  return uint32_t(std::clamp(v, 0L, 255L)) << shift;
}

}  // namespace

// ---- Material, depth mode, radiosity.

int KX3DPainterSoft::SetMaterial(R<KX3DMaterial> const& material) {
  _material = material;
  KX3DMaterial* m = material.Get();
  if (!m || !_rasterizer) return 0;
  KX3DRasterizer& r = *_rasterizer;
  if (r.blendMode != 1) r.blendMode = (m->opacity < 1 || r.zMode != 0) ? 0 : 2;
  _colour = KXUIColor::FromHSL(m->opacity, m->hue, m->saturation, m->diffusion).value;
  uint32_t const g = uint32_t(std::clamp(int(m->reflection * 255 * m->opacity), 0, 255));
  r.reflectionColour = 0xFF000000u + g * 0x010101u;
  _cubeMapHold = R<KX3DCubeMap>();
  r.cubeMap = nullptr;
  if (m->reflection > 0) {
    KX3DEnvironment::MapSpec const spec =
        KX3DEnvironment::Instance().GetReflectionMap(R<KX3DGeometry>(), material, _reflectionsAllowed);
    if (!spec.name.IsEmpty()) {
      _cubeMapHold = GetCubeMap(spec.name);
      r.cubeMap = _cubeMapHold.Get();
    }
  }
  if (!r.cubeMap) {
    // Without an environment to reflect, the reflection brightens the
    // surface by half its grey.
    uint32_t const half = g / 2;
    uint32_t c = _colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) c |= std::min(((_colour >> shift) & 0xFF) + half, 255u) << shift;
    _colour = c;
  }
  _texture1Hold = GetTextureMipMap(m->texture);
  r.mipmapTexture1 = _texture1Hold.Get();
  r.texture1 = nullptr;
  _texture2Hold = m->lightMap.Get() ? GetTextureMipMap(m->lightMap) : R<KXUIImageMipmap>();
  r.mipmapTexture2 = _texture2Hold.Get();
  r.texture2 = nullptr;
  _radiosityTexture = nullptr;
  return 0;
}

KX3DPainter::ZMode KX3DPainterSoft::SetZMode(ZMode mode) {
  if (!_rasterizer) return ZTestWrite;
  KX3DRasterizer& r = *_rasterizer;
  ZMode const before = ZMode(r.zMode);
  r.zMode = mode;
  if (KX3DMaterial* m = _material.Get(); m && r.blendMode != 1) r.blendMode = (m->opacity < 1 || r.zMode != 0) ? 0 : 2;
  return before;
}

int KX3DPainterSoft::SetRadiosity(R<KX3DTexture> const& texture, KXTransform3 const& transform) {
  _texture2Hold = texture.Get() ? GetTextureMipMap(texture) : R<KXUIImageMipmap>();
  if (_rasterizer) {
    _rasterizer->mipmapTexture2 = _texture2Hold.Get();
    _rasterizer->texture2 = nullptr;
  }
  _radiosityTransform = transform;
  _radiosityTexture = texture;
  return 0;
}

// ---- Vertices.

KX3DRasterizer::Vertex KX3DPainterSoft::VertexShader(unsigned flags, uint32_t colour, KXTransform3 const& projection,
                                                     KXTransform3 const& view, KXTransform3 const& model,
                                                     KX3DGeometryVisu::Vertex const& vertex, KXPoint2 const* uv1,
                                                     KXPoint2 const* uv2, KXPoint3 const& eye) const {
  KX3DRasterizer::Vertex out;
  KXPoint3 const world = model * vertex.position;
  KXPoint3 const p = projection.Projection(view * world);
  out.x = p.x;
  out.y = p.y;
  out.z = 1 - p.z;
  out.colour = colour;
  KXVector3 n{0, 0, 0};
  bool const lit = _lightningMode == Lit;
  if (lit || (flags & 2)) n = Normalised(model * vertex.normal);
  if (lit) {
    KXFloat const w = std::max(0.0f, -Dot(_sunDirection, n));
    if ((flags & 1) && !uv2) {
      out.colour = (colour & 0xFF000000u) | LightChannel(colour, 16, _sunColor.x, _ambientColor.x, w) |
                   LightChannel(colour, 8, _sunColor.y, _ambientColor.y, w) |
                   LightChannel(colour, 0, _sunColor.z, _ambientColor.z, w);
    } else {
      KX3DMaterial const* m = _material.Get();
      out.light = (m && (m->flags & 1)) ? 255 : w * 255;
    }
  } else {
    out.light = 255;
  }
  if (flags & 4) {
    bool const radiosity = _radiosityTexture.Get() != nullptr;
    if (uv1 || uv2 || radiosity) {
      KXFloat const d = _rasterizer ? _rasterizer->EyeDepth(out.z) : 1;
      if (uv1) {
        out.s1 = uv1->x / d;
        out.t1 = uv1->y / d;
      }
      if (radiosity) {
        KXTransform3 const& t = _radiosityTransform;
        // The first two rows applied to (W, 1).
        out.s2 = (t.m[0] * world.x + t.m[1] * world.y + t.m[2] * world.z + t.m[3]) / d;
        out.t2 = (t.m[4] * world.x + t.m[5] * world.y + t.m[6] * world.z + t.m[7]) / d;
      } else if (uv2) {
        out.s2 = uv2->x / d;
        out.t2 = uv2->y / d;
      }
    }
  }
  if (flags & 2) {
    KXVector3 const v = Normalised(Minus(world, eye));
    KXFloat const k = 2 * Dot(n, v);
    out.rx = v.x - k * n.x;
    out.ry = v.y - k * n.y;
    out.rz = v.z - k * n.z;
  }
  return out;
}

void KX3DPainterSoft::SplitEdge(KXPlane const& plane, WorldVertex const& p, WorldVertex const& q, WorldVertex& out) {
  KXFloat const dp = plane.a * p.position.x + plane.b * p.position.y + plane.c * p.position.z + plane.d;
  KXFloat const dq = plane.a * q.position.x + plane.b * q.position.y + plane.c * q.position.z + plane.d;
  KXFloat const den = dq - dp;
  auto mix = [&](KXFloat a, KXFloat b) { return (dq * a - dp * b) / den; };
  out.position = KXPoint3(mix(p.position.x, q.position.x), mix(p.position.y, q.position.y),
                          mix(p.position.z, q.position.z));
  out.normal = Normalised(KXVector3(mix(p.normal.x, q.normal.x), mix(p.normal.y, q.normal.y),
                                    mix(p.normal.z, q.normal.z)));
  out.uv1 = KXPoint2(mix(p.uv1.x, q.uv1.x), mix(p.uv1.y, q.uv1.y));
  out.uv2 = KXPoint2(mix(p.uv2.x, q.uv2.x), mix(p.uv2.y, q.uv2.y));
}

void KX3DPainterSoft::SplitTriangle(KXPlane const& plane, WorldVertex const& a, WorldVertex const& b,
                                    WorldVertex const& c, KXTList<WorldVertex>& out) {
  WorldVertex const* v[3] = {&a, &b, &c};
  bool kept[3];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    KXPoint3 const& p = v[i]->position;
    kept[i] = plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d <= 0;
    count += kept[i];
  }
  if (count == 0) return;
  if (count == 3) {
    out.Add(a);
    out.Add(b);
    out.Add(c);
    return;
  }
  // Rotate so that the odd vertex (the kept one, or the dropped one) is
  // first; the winding stays.
  int first = 0;
  for (int i = 0; i < 3; ++i)
    if (kept[i] == (count == 1)) first = i;
  WorldVertex const& p0 = *v[first];
  WorldVertex const& p1 = *v[(first + 1) % 3];
  WorldVertex const& p2 = *v[(first + 2) % 3];
  WorldVertex e01, e02;
  SplitEdge(plane, p0, p1, e01);
  SplitEdge(plane, p0, p2, e02);
  if (count == 1) {
    out.Add(p0);
    out.Add(e01);
    out.Add(e02);
  } else {
    out.Add(e01);
    out.Add(p1);
    out.Add(p2);
    out.Add(e01);
    out.Add(p2);
    out.Add(e02);
  }
}

// ---- One geometry.

int KX3DPainterSoft::Draw3DGeometryVisu(R<KX3DGeometryVisu> const& cached, bool cull) {
  return Draw3DGeometryVisu(nullptr, cached, cull);
}

// Per-vertex scratch of the geometry path, kept per thread so that large
// meshes never land on the stack: the screen vertices, their clip codes
// (bit 0 before the near plane, bit 1 beyond the far one, bit k + 2 on the
// cut side of clipping plane k) and texture coordinates.
struct KX3DPainterSoft::VertexScratch {
  std::vector<KX3DRasterizer::Vertex> screen;
  std::vector<uint64_t> clip;
  std::vector<KXVector2> uv1, uv2;
  bool have1 = false, have2 = false;
};

KX3DPainterSoft::VertexScratch& KX3DPainterSoft::_ThreadScratch() {
  thread_local VertexScratch scratch;
  return scratch;
}

int KX3DPainterSoft::Draw3DGeometryVisu(KX3DGeometryVisu const* direct, R<KX3DGeometryVisu> const& cached, bool cull) {
  if (!_material.Get() || !_rasterizer) return 0;
  KX3DRasterizer& r = *_rasterizer;
  bool const mirrored = cull && _model.GetDet3() < 0;
  // The main-thread section goes, then the painter's section is taken (never
  // the other way round, or a main thread flushing would wait for this thread
  // while it waits for the main thread). A flush that came in between may
  // have deleted the cached drawable form or the material's images: they are
  // read again under the lock, through references that a deletion empties.
  KXMainThreadSafeScope unlocked;
  KXCriticalSection::Scope lock(_section);
  KX3DGeometryVisu const* const found = direct ? direct : cached.Get();
  if (!found) return 0;
  KX3DGeometryVisu const& visu = *found;
  r.mipmapTexture1 = _texture1Hold.Get();
  r.mipmapTexture2 = _texture2Hold.Get();
  r.cubeMap = _cubeMapHold.Get();

  VertexScratch& s = _ThreadScratch();
  int const n = int(visu.vertices.GetCount());
  int const planes = _ShadeVertices(visu, s);
  uint64_t const mask = (uint64_t(1) << (planes + 2)) - 1;
  // The near plane in world space, its normal pointing back to the eye.
  KXPoint3 const eye = _drawingViewpoint.eye;
  KXVector3 const sight = Normalised(_drawingViewpoint.sight);
  KXPoint3 const nearPoint(eye.x + r.near * sight.x, eye.y + r.near * sight.y, eye.z + r.near * sight.z);
  KXPlane const nearPlane = KXPlane::Create(nearPoint, KXVector3(-sight.x, -sight.y, -sight.z));

  KX3DGeometryVisu::Iterator it = visu.GetIterator();
  int ia = 0, ib = 0, ic = 0;
  KXTList<WorldVertex> split;
  while (visu.GetNextTriangle(it, ia, ib, ic)) {
    if (_interrupt.load()) break;
    if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
    uint64_t const ca = s.clip[size_t(ia)], cb = s.clip[size_t(ib)], cc = s.clip[size_t(ic)];
    if (ca & cb & cc & mask) continue;
    if ((ca | cb | cc) & 1) {
      int const idx[3] = {ia, ib, ic};
      _DrawNearSplit(visu, s, idx, nearPlane, split, cull, mirrored);
      continue;
    }
    _EmitTriangle(s.screen[size_t(ia)], s.screen[size_t(ib)], s.screen[size_t(ic)], cull, mirrored);
  }
  return 0;
}

int KX3DPainterSoft::_ShadeVertices(KX3DGeometryVisu const& visu, VertexScratch& s) {
  // Each vertex's texture coordinates, screen vertex and clip code; returns
  // the number of clipping planes coded.
  KX3DRasterizer& r = *_rasterizer;
  int const n = int(visu.vertices.GetCount());
  s.screen.resize(size_t(n));
  s.clip.resize(size_t(n));
  bool const tex1 = r.mipmapTexture1 || r.texture1;
  bool const tex2 = r.mipmapTexture2 || r.texture2;
  KX3DMaterial const* m = _material.Get();
  s.have1 = s.have2 = false;
  if (tex1 && n > 0) {
    s.uv1.assign(size_t(n), KXVector2(0, 0));
    s.have1 = m->textureOperator.GetTextureCoord(visu, 0, s.uv1.data()) == 0;
  }
  if (tex2 && n > 0 && !_radiosityTexture.Get()) {
    s.uv2.assign(size_t(n), KXVector2(0, 0));
    s.have2 = m->lightMapOperator.GetTextureCoord(visu, 1, s.uv2.data()) == 0;
  }
  int const planes = std::min(int(_clipping.GetCount()), 32);
  KXPoint3 const eye = _drawingViewpoint.eye;
  for (int i = 0; i < n; ++i) {
    KX3DGeometryVisu::Vertex const& vertex = visu.vertices[i];
    KXPoint2 const t1 = s.have1 ? KXPoint2(s.uv1[size_t(i)].x, s.uv1[size_t(i)].y) : KXPoint2();
    KXPoint2 const t2 = s.have2 ? KXPoint2(s.uv2[size_t(i)].x, s.uv2[size_t(i)].y) : KXPoint2();
    s.screen[size_t(i)] = VertexShader(unsigned(_passFlags), _colour, _projection, _view3, _model, vertex,
                                       s.have1 ? &t1 : nullptr, s.have2 ? &t2 : nullptr, eye);
    KX3DRasterizer::Vertex const& sv = s.screen[size_t(i)];
    uint64_t code = 0;
    if (sv.z < 0) code |= 1;
    if (sv.z > 1) code |= 2;
    if (planes) {
      KXPoint3 const w = _model * vertex.position;
      for (int k = 0; k < planes; ++k) {
        KXPlane const& pl = _clipping[k];
        if (pl.a * w.x + pl.b * w.y + pl.c * w.z + pl.d < 0) code |= uint64_t(1) << (k + 2);
      }
    }
    s.clip[size_t(i)] = code;
  }
  return planes;
}

void KX3DPainterSoft::_EmitTriangle(KX3DRasterizer::Vertex const& a, KX3DRasterizer::Vertex const& b,
                                    KX3DRasterizer::Vertex const& c, bool cull, bool mirrored) {
  if (cull) {
    KXFloat const area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (mirrored ? area < 0 : area > 0) return;
  }
  _rasterizer->Triangle(a, b, c);
}

void KX3DPainterSoft::_DrawNearSplit(KX3DGeometryVisu const& visu, VertexScratch const& s, int const* idx,
                                     KXPlane const& nearPlane, KXTList<WorldVertex>& split, bool cull,
                                     bool mirrored) {
  // A triangle that crosses the near plane: its part beyond it, cut in world
  // space, shaded again.
  WorldVertex w[3];
  for (int k = 0; k < 3; ++k) {
    KX3DGeometryVisu::Vertex const& v = visu.vertices[idx[k]];
    w[k].position = _model * v.position;
    w[k].normal = _model * v.normal;
    if (s.have1) w[k].uv1 = KXPoint2(s.uv1[size_t(idx[k])].x, s.uv1[size_t(idx[k])].y);
    if (s.have2) w[k].uv2 = KXPoint2(s.uv2[size_t(idx[k])].x, s.uv2[size_t(idx[k])].y);
  }
  split.RemoveAll();
  SplitTriangle(nearPlane, w[0], w[1], w[2], split);
  KXTransform3 const identity;
  KXPoint3 const eye = _drawingViewpoint.eye;
  for (KXInteger k = 0; k + 2 < split.GetCount(); k += 3) {
    KX3DRasterizer::Vertex sv[3];
    for (int j = 0; j < 3; ++j) {
      WorldVertex const& wv = split[k + j];
      KX3DGeometryVisu::Vertex v;
      v.position = wv.position;
      v.normal = wv.normal;
      sv[j] = VertexShader(unsigned(_passFlags), _colour, _projection, _view3, identity, v,
                           s.have1 ? &wv.uv1 : nullptr, s.have2 ? &wv.uv2 : nullptr, eye);
    }
    _EmitTriangle(sv[0], sv[1], sv[2], cull, mirrored);
  }
}

int KX3DPainterSoft::Draw3DObject(R<KX3DObject> const& object, R<KX3DMaterial> const& material) {
  KX3DObject* o = object.Get();
  if (!o || !(o->flags & KX3DObject::Visible)) return 0;
  if (KX3DGeometry* g = dynamic_cast<KX3DGeometry*>(o)) {
    R<KX3DGeometryVisu> const visu = GetGeometry(R<KX3DGeometry>(g));
    (void)SetMaterial(material.Get() ? material : o->material);
    return Draw3DGeometryVisu(visu, (o->flags & KX3DObject::Solid) && !(_passFlags & 8)) ? 1 : 0;
  }
  if (KX3DObjectPainted* painted = dynamic_cast<KX3DObjectPainted*>(o)) {
    (void)SetMaterial(o->material);
    (void)painted->Paint(*this);
    return 0;
  }
  if (KX3DGroup* group = dynamic_cast<KX3DGroup*>(o)) {
    for (KX3DReference const& child : group->children) {
      KXTransform3 const saved = _model;
      child.AddTransfo(_model);
      (void)Draw3DObject(child.object, R<KX3DMaterial>());
      _model = saved;
    }
  }
  return 0;
}

// ---- The pass.

int KX3DPainterSoft::DrawBucket(KX3DSceneIndex const& index, int bucket, bool radiosity, bool ownReflection,
                                bool cullAllowed) {
  KX3DRasterizer& r = *_rasterizer;
  for (KX3DSceneIndex::Occurence const& occ : index.layers[bucket]) {
    if (_interrupt.load()) return 1;
    KX3DGeometry* g = occ.geometry.Get();
    if (!g || !(g->flags & KX3DObject::Visible) || !occ.material.Get()) continue;
    bool const cull = cullAllowed && (g->flags & KX3DObject::Solid) && !(_passFlags & 8);
    R<KX3DGeometryVisu> const visu = GetGeometry(occ.geometry);
    _model = occ.transform;
    (void)SetMaterial(occ.material);
    _lightningMode = Lit;
    if (radiosity && (bucket & 8)) {
      R<KX3DTexture> result;
      if (GetTransformedRadiosity(occ.radiosityTexture, occ.radiosityValue, result) == 0 && result.Get()) {
        (void)SetRadiosity(result, occ.radiosityTransform);
        _lightningMode = Unlit;
      } else {
        KXError::GetLastError().Clear();
      }
    }
    KX3DCubeMap* const materialCube = r.cubeMap;
    R<KX3DCubeMap> const materialHold = _cubeMapHold;
    if (ownReflection && materialCube) {
      KX3DEnvironment::MapSpec const spec =
          KX3DEnvironment::Instance().GetReflectionMap(occ.geometry, occ.material, _reflectionsAllowed);
      _cubeMapHold = spec.name.IsEmpty() ? R<KX3DCubeMap>() : GetCubeMap(spec.name);
      r.cubeMap = _cubeMapHold.Get();
    }
    (void)Draw3DGeometryVisu(visu, cull);
    r.cubeMap = materialCube;
    _cubeMapHold = materialHold;
  }
  return 0;
}

int KX3DPainterSoft::DrawRasterize(KX3DRasterizer& r, int flags, KX3DSceneIndex const& index,
                                   KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXFloat zNear,
                                   KXFloat zFar, KX3DScene* scene, KX3DSceneIndex const* extra) {
  _rasterizer = &r;
  _passFlags = flags;
  _lightningMode = Lit;
  _model = KXTransform3();
  r.zMode = 0;
  struct Clear {
    KX3DPainterSoft* p;
    ~Clear() { p->_rasterizer = nullptr; }
  } const clearAtEnd{this};

  // 1. The environment, without clipping planes.
  if (scene) _DrawEnvironment(r, *scene, viewpoint, viewport);

  // 2. The scene's view.
  _drawingViewpoint = viewpoint;
  if (_drawingViewpoint.GetTransfo(_view3, 0)) return 1;
  (void)_drawingViewpoint.GetScreenProjection(viewport, zNear, zFar, _projection);
  SetDepthRange(r, zNear, zFar);

  bool const depthOnly = (flags & 8) != 0;
  for (int bucket = 0; bucket < KX3DSceneIndex::kLayerCount; ++bucket) {
    if (bucket & 16) {
      if (depthOnly) continue;
      r.zMode = 1;
    } else {
      r.zMode = 0;
    }
    if (DrawBucket(index, bucket, true, true, true)) return 0;
  }
  _DrawPainted(r, index, 2);

  // 3. Extra objects, over the scene: their own depth buffer.
  if (extra) {
    int const drawn = _DrawExtra(r, *extra);
    if (drawn != kExtraDrawn) return drawn == kExtraNoDepth ? 1 : 0;
  }

  // 4. Outlines of the selected occurrences.
  if (KXUIImageData* colour = r.colourBuffer.Get(); colour && colour->GetPixels()) {
    for (KX3DSceneIndex::Occurence const& occ : index.selected) DrawOutline(*colour, occ);
  }
  return 0;
}

void KX3DPainterSoft::_DrawEnvironment(KX3DRasterizer& r, KX3DScene& scene, KX3DViewpoint const& viewpoint,
                                       KX3DViewport const& viewport) {
  // The far environment is seen from the origin, the near one from the eye;
  // both turn with the north, and no clipping plane cuts them.
  KXTList<KXPlane> planes;
  planes.Add(_clipping);
  _clipping.RemoveAll();
  KX3DSceneLocation const* location =
      scene.location.Get() ? scene.location.Get() : &KX3DSceneLocation::_DefaultLocation;
  KXTransform3 turn;
  (void)KXTransform3::GetRotation(KXVector3(0, 0, 1), location->north, turn);
  auto drawEnvironment = [&](KX3DObject* object, bool atOrigin) {
    if (!object) return;
    _drawingViewpoint = viewpoint;
    if (atOrigin) _drawingViewpoint.eye = KXPoint3(0, 0, 0);
    KXFloat n = 0, f = 0;
    (void)_drawingViewpoint.GetZNearZFar(object->sphere, n, f);
    (void)_drawingViewpoint.GetScreenProjection(viewport, n, f, _projection);
    if (_drawingViewpoint.GetTransfo(_view3, 0)) KXError::GetLastError().Clear();
    _model = turn;
    SetDepthRange(r, n, f);
    (void)Draw3DObject(R<KX3DObject>(object), R<KX3DMaterial>());
    _model = KXTransform3();
  };
  drawEnvironment(_envFar.Get(), true);
  drawEnvironment(_envNear.Get(), false);
  _clipping.Add(planes);
}

void KX3DPainterSoft::_DrawPainted(KX3DRasterizer& r, KX3DSceneIndex const& from, int zMode) {
  for (KX3DSceneIndex::PaintedOccurence const& entry : from.painted) {
    KX3DObjectPainted* object = entry.object.Get();
    if (!object) continue;
    _material = entry.material;
    _model = entry.transform;
    _lightningMode = Lit;
    r.zMode = zMode;
    (void)object->Paint(*this);
  }
  _model = KXTransform3();
}

int KX3DPainterSoft::_DrawExtra(KX3DRasterizer& r, KX3DSceneIndex const& extra) {
  // The opaque buckets, the painted objects, then the translucent buckets,
  // over a depth buffer of their own.
  KXUIImageData ownDepth;
  KXUIImageData* sceneDepth = r.depthBuffer.Get();
  if (sceneDepth) {
    if (ownDepth.Create(sceneDepth->GetWidth(), sceneDepth->GetHeight())) return kExtraNoDepth;
    (void)ownDepth.Fill(KXUIColor(0));
  }
  r.depthBuffer = sceneDepth ? R<KXUIImageData>(&ownDepth) : R<KXUIImageData>();
  bool stopped = false;
  for (int bucket = 0; bucket < KX3DSceneIndex::kLayerCount && !stopped; ++bucket) {
    if (bucket & 16) continue;
    r.zMode = 0;
    stopped = DrawBucket(extra, bucket, false, false, true) != 0;
  }
  if (!stopped) _DrawPainted(r, extra, 0);
  for (int bucket = 16; bucket < KX3DSceneIndex::kLayerCount && !stopped; ++bucket) {
    r.zMode = 1;
    stopped = DrawBucket(extra, bucket, false, false, true) != 0;
  }
  r.depthBuffer = R<KXUIImageData>(sceneDepth);
  return stopped ? kExtraStopped : kExtraDrawn;
}

void KX3DPainterSoft::DrawOutline(KXUIImageData& colour, KX3DSceneIndex::Occurence const& occ) {
  R<KX3DGeometryVisu> const visu = GetGeometry(occ.geometry);
  if (!visu.Get()) return;
  std::map<EdgeKey, EdgeUse>& table = EdgeTable();
  table.clear();
  KXTransform3 const& t = occ.transform;
  KXPoint3 const eye = _drawingViewpoint.eye;
  KX3DGeometryVisu::Iterator it = visu->GetIterator();
  int idx[3];
  int const n = int(visu->vertices.GetCount());
  while (visu->GetNextTriangle(it, idx[0], idx[1], idx[2])) {
    if (std::any_of(idx, idx + 3, [&](int i) { return i < 0 || i >= n; })) continue;
    KXPoint3 const& p0 = visu->vertices[idx[0]].position;
    KXPoint3 const& p1 = visu->vertices[idx[1]].position;
    KXPoint3 const& p2 = visu->vertices[idx[2]].position;
    KXVector3 const normal = t * Cross(Minus(p1, p0), Minus(p2, p0));
    bool const front = Dot(normal, Minus(t * p0, eye)) > 0;
    KXPoint3 const* p[3] = {&p0, &p1, &p2};
    for (int k = 0; k < 3; ++k) {
      EdgeUse& use = table[MakeEdge(*p[k], *p[(k + 1) % 3])];
      (front ? use.front : use.back)++;
    }
  }
  for (auto const& [edge, use] : table) {
    bool const border = use.front + use.back == 1;
    bool const silhouette = use.front > 0 && use.back > 0;
    if (!border && !silhouette) continue;
    KX3DGeometryVisu::Vertex a, b;
    a.position = KXPoint3(edge.v[0], edge.v[1], edge.v[2]);
    b.position = KXPoint3(edge.v[3], edge.v[4], edge.v[5]);
    KX3DRasterizer::Vertex const sa = VertexShader(0, 0, _projection, _view3, t, a, nullptr, nullptr, eye);
    KX3DRasterizer::Vertex const sb = VertexShader(0, 0, _projection, _view3, t, b, nullptr, nullptr, eye);
    if (!(sa.z >= 0 && sa.z <= 1 && sb.z >= 0 && sb.z <= 1)) continue;
    KXPoint2 const line[2] = {KXPoint2(sa.x, sa.y), KXPoint2(sb.x, sb.y)};
    colour.DrawLineAA(KXUIColor(kOutlineColour), line, 2);
  }
  table.clear();
}

// ---- Immediate slots.

int KX3DPainterSoft::Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) {
  if (!_rasterizer) return 0;
  KXTransform3 const saved = _model;
  if (transform) _model = *transform;
  int const result = Draw3DGeometryVisu(&geometry, R<KX3DGeometryVisu>(), false);
  _model = saved;
  return result;
}

int KX3DPainterSoft::Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) {
  if (!geometry.Get()) return 0;
  KX3DGeometryVisu visu;
  if (geometry->Get(visu, KX3DGeometry::All)) return 1;
  return Draw3DGeometryOnce(visu, transform);
}

int KX3DPainterSoft::Draw3DFan(TexturedVertex const* vertices, int triangleCount, KXTransform3 const* transform) {
  if (!vertices || triangleCount <= 0) return 0;
  KX3DGeometryVisu visu;
  int const n = triangleCount + 2;
  for (int i = 0; i < n; ++i) {
    KX3DGeometryVisu::Vertex v;
    v.position = KXPoint3(vertices[i].x, vertices[i].y, vertices[i].z);
    v.normal = KXVector3(vertices[i].nx, vertices[i].ny, vertices[i].nz);
    visu.vertices.Add(v);
    visu.uv1.Add(KXPoint2(vertices[i].u, vertices[i].v));
    visu.indices.Add(i);
  }
  visu.fanLengths.Add(n);
  return Draw3DGeometryOnce(visu, transform);
}

int KX3DPainterSoft::Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) {
  if (count <= 0 || !points || !_rasterizer) return 0;
  KXUIImageData* colour = _rasterizer->colourBuffer.Get();
  if (!colour || !colour->GetPixels()) return 0;
  std::vector<KXPoint2> screen(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    KX3DGeometryVisu::Vertex v;
    v.position = transform ? *transform * points[i] : points[i];
    KX3DRasterizer::Vertex const s =
        VertexShader(0, 0, _projection, _view3, _model, v, nullptr, nullptr, _drawingViewpoint.eye);
    screen[size_t(i)] = KXPoint2(s.x, s.y);
  }
  KX3DMaterial const* m = _material.Get();
  KXUIColor const c = m ? KXUIColor::FromHSL(m->opacity, m->hue, m->saturation, m->diffusion) : KXUIColor(0xFFFF0000u);
  colour->DrawLineAA(c, screen.data(), count);
  return 0;
}

KXPoint2 KX3DPainterSoft::Project(KXPoint3 const& point, KXFloat* depth) const {
  KXPoint3 const p = _projection.Projection(_view3 * point);
  if (depth) *depth = p.z;
  return KXPoint2(p.x, p.y);
}

// ---- Frames.

int KX3DPainterSoft::Draw3D(int quality, R<KX3DScene> const& sceneRef, KXTList<R<KX3DObject>> const& objects,
                            KXFloat, R<KXObject> const& cell) {
  if (_interrupt.exchange(0)) return 1;
  DrawScope const drawing;
  _performance = 0;
  KX3DScene* scene = sceneRef.Get();
  if (!scene || !scene->GetObject().Get()) return 0;
  _reflectionsAllowed = !cell.GetObject() && scene->sceneKind != 2;
  KX3DViewpoint const viewpoint = scene->viewpoint;
  R<KX3DCellManager> const cells = _culling == CullCells ? scene->cellManager : R<KX3DCellManager>();
  KX3DViewport const viewport = _viewport;
  KXSelectionSet emptySelection;
  KXSelectionSet const& selection = _selectionSet.Get() ? *_selectionSet : emptySelection;

  KX3DSceneIndex index;
  (void)index.Filter(scene->GetObject(), scene->temporaryObjects, cells, scene->radiosity, viewpoint, viewpoint,
                     viewport, KXTList<KXPlane>(), selection, nullptr, _materialShader, DrawPassCamera);
  KXFloat zNear = 0, zFar = 0;
  if (viewpoint.GetZNearZFar(index.sphere, zNear, zFar)) return 1;
  if (zNear > zFar) return 0;

  KXTDictionary<R<KXObject>, R<KX3DObject>> extraObjects;
  for (R<KX3DObject> const& o : objects) extraObjects.Set(R<KXObject>(o.Get()), o);
  KX3DSceneIndex extra;
  (void)extra.Filter(R<KX3DObject>(), extraObjects, cells, scene->radiosity, viewpoint, viewpoint, viewport,
                     KXTList<KXPlane>(), selection, nullptr, _materialShader, DrawPassCamera);

  KX3DRasterizer& screen = *_screen;
  screen.SetContrastColorRamp(_parameters.contrast);
  screen.near = zNear;
  screen.far = zFar;
  screen.nearTimesFar = zNear * zFar;
  screen.farMinusNear = zFar - zNear;
  int const width = int(_surfaceWidth), height = int(_surfaceHeight);

  if (quality <= 0) {
    _performance = 100;
    if (screen.Create(width, height)) return 1;
    (void)_colourBuffer.Fill(_background);
    (void)DrawRasterize(screen, 7, index, viewpoint, viewport, zNear, zFar, scene, &extra);
    return 0;
  }
  return DrawQuality(quality, *scene, index, extra, viewpoint, viewport, zNear, zFar, cell.GetObject() != nullptr);
}

void KX3DPainterSoft::SampleOffset(int quality, int sample, KXFloat& dx, KXFloat& dy) {
  int const g = sample / quality, h = sample % quality;
  dx = KXFloat(g) / KXFloat(quality);
  dy = KXFloat(h) / KXFloat(quality);
}

// What every sample of a quality frame shares, and what the passes of the
// sample in hand leave for its shading.
struct KX3DPainterSoft::QualityFrame {
  int width = 0, height = 0;
  bool shadows = false;
  bool inCell = false;
  KX3DViewpoint viewpoint;
  // The sun's viewpoint, reframed on the scene, and what it sees.
  KX3DViewpoint sun;
  KX3DSceneIndex sunIndex;
  // The sample's colours (with the sunlit fraction in alpha when shadows are
  // drawn) and the sun's depth map, then the sums of the samples' channels.
  KXUIImageData passColour;
  KXUIImageData sunMap;
  std::vector<uint16_t> sums;
  // The sample's viewport, and the sun's projection, direction and depth
  // range (with the terms that turn map depths into distances).
  KX3DViewport viewport;
  KXTransform3 sunTransform;
  KXVector3 sunDir{0, 0, 0};
  KXFloat sunNear = 0, sunFar = 0, sunNF = 0, sunFN = 0;
};

int KX3DPainterSoft::DrawQuality(int q, KX3DScene& scene, KX3DSceneIndex const& index, KX3DSceneIndex const& extra,
                                 KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXFloat zNear,
                                 KXFloat zFar, bool inCell) {
  int const width = int(_surfaceWidth), height = int(_surfaceHeight);
  _lastSampleOffsets.RemoveAll();
  if (width < 1 || height < 1) return 0;
  QualityFrame frame;
  frame.width = width;
  frame.height = height;
  frame.shadows = _shadowMode == ShadowOn;
  frame.inCell = inCell;
  frame.viewpoint = viewpoint;
  frame.sun = viewpoint;
  frame.sun.fov = kSunFOV;
  frame.sun.SetSight(_sunDirection);
  frame.sun.up = std::fabs(Normalised(_sunDirection).z) > 0.99f ? KXVector3(0, 1, 0) : KXVector3(0, 0, 1);
  frame.sun.eye = index.sphere.centre;
  frame.sun.Reframe(index.sphere);
  frame.sums.assign(size_t(width) * size_t(height) * 3, 0);
  KXSelectionSet noSelection;
  (void)frame.sunIndex.Filter(scene.GetObject(), scene.temporaryObjects, R<KX3DCellManager>(), scene.radiosity,
                              viewpoint, frame.sun, viewport, KXTList<KXPlane>(), noSelection, nullptr,
                              _materialShader, DrawPassSunCasters);

  for (int sample = 0; sample < q * q; ++sample) {
    if (_interrupt.exchange(0)) return 1;
    KXFloat dx = 0, dy = 0;
    SampleOffset(q, sample, dx, dy);
    _lastSampleOffsets.Add(KXPoint2(dx, dy));
    frame.viewport = Shifted(viewport, dx, dy);
    if (_DrawSamplePasses(frame, scene, index, extra, zNear, zFar, dx, dy) || _ShadeSample(frame, sample)) return 1;
  }
  if (_screen->Create(width, height)) return 1;
  uint32_t const n = uint32_t(q * q);
  KXUIColor* out = _colourBuffer.GetPixels();
  for (size_t i = 0, count = size_t(width) * size_t(height); i < count; ++i) {
    uint16_t const* acc = frame.sums.data() + i * 3;
    out[i].value = 0xFF000000u + ((acc[0] / n) << 16) + ((acc[1] / n) << 8) + acc[2] / n;
  }
  return 0;
}

int KX3DPainterSoft::_DrawSamplePasses(QualityFrame& frame, KX3DScene& scene, KX3DSceneIndex const& index,
                                       KX3DSceneIndex const& extra, KXFloat zNear, KXFloat zFar, KXFloat dx,
                                       KXFloat dy) {
  // Without shadows, the lit colours. With them, the colours with the
  // fraction of the sun each surface faces, then the sun's depth map.
  KX3DViewpoint const& viewpoint = frame.viewpoint;
  if (!frame.shadows) {
    KX3DRasterizerRendering pass{R<KXUIImageData>(&frame.passColour), R<KXUIImageData>(&_depthBuffer)};
    if (pass.Create(frame.width, frame.height)) return 1;
    (void)frame.passColour.Fill(_background);
    (void)DrawRasterize(pass, 7, index, viewpoint, frame.viewport, zNear, zFar, &scene, &extra);
    return 0;
  }
  frame.sunTransform = KXTransform3();
  frame.sunNear = frame.sunFar = 0;
  KX3DRasterizerShadow pass{R<KXUIImageData>(&frame.passColour), R<KXUIImageData>(&_depthBuffer)};
  if (pass.Create(frame.width, frame.height)) return 1;
  (void)frame.passColour.Fill(KXUIColor(_background.value & 0x00FFFFFFu));
  (void)DrawRasterize(pass, 6, index, viewpoint, frame.viewport, zNear, zFar, &scene, &extra);
  if (_interrupt.exchange(0)) return 1;
  KX3DRasterizerDepth depth{R<KXUIImageData>(), R<KXUIImageData>(&frame.sunMap)};
  if (depth.Create(kSunMapSize, kSunMapSize)) return 1;
  KX3DViewport const sunViewport{KXFloat(kSunMapSize), KXFloat(kSunMapSize), dx, dy, KXFloat(kSunMapSize) + dx,
                                 KXFloat(kSunMapSize) + dy};
  KXSphere const& rootSphere = scene.GetObject()->sphere;
  (void)frame.sun.GetZNearZFar(rootSphere.radius > 0 ? rootSphere : index.sphere, frame.sunNear, frame.sunFar);
  (void)DrawRasterize(depth, 8, frame.sunIndex, frame.sun, sunViewport, frame.sunNear, frame.sunFar, nullptr,
                      nullptr);
  frame.sunTransform = _view3 * _projection;
  frame.sunNF = frame.sunNear * frame.sunFar;
  frame.sunFN = frame.sunFar - frame.sunNear;
  frame.sunDir = Normalised(_sunDirection);
  return 0;
}

int KX3DPainterSoft::_ShadeSample(QualityFrame& frame, int sample) {
  // Eye rays of the pixels: square pixels, the height serving both axes.
  KX3DViewpoint const& viewpoint = frame.viewpoint;
  KX3DViewport const& sampleViewport = frame.viewport;
  int const width = frame.width;
  KXVector3 const D = Normalised(viewpoint.sight);
  KXVector3 const Rv = Normalised(Cross(D, viewpoint.up));
  KXVector3 const U = Cross(Rv, D);
  KXFloat const T = std::tan(viewpoint.fov / 2);
  KXFloat const H = sampleViewport.bottom - sampleViewport.top;
  KXFloat const cx = (sampleViewport.left + sampleViewport.right) / 2;
  KXFloat const cy = (sampleViewport.top + sampleViewport.bottom) / 2;
  KXVector3 const step(Rv.x * 2 * T / H, Rv.y * 2 * T / H, Rv.z * 2 * T / H);

  KXMainThreadSafeScope unlocked;
  for (int k = 0; k < frame.height; ++k) {
    if (_interrupt.exchange(0)) return 1;
    KXFloat const a = T * (-2 / H) * cx, b = T * (-2 / H) * (KXFloat(k) - cy);
    KXVector3 ray(D.x + Rv.x * a + U.x * b, D.y + Rv.y * a + U.y * b, D.z + Rv.z * a + U.z * b);
    KXUIColor const* pc = frame.passColour.GetPixels() + size_t(k) * size_t(width);
    KXUIColor const* pz = _depthBuffer.GetPixels() + size_t(k) * size_t(width);
    uint16_t* acc = frame.sums.data() + size_t(k) * size_t(width) * 3;
    for (int x = 0; x < width; ++x, ray.x += step.x, ray.y += step.y, ray.z += step.z, acc += 3) {
      uint32_t c = pc[x].value;
      if (frame.shadows) c = _screen->Ramp(_SunShade(frame, c, std::bit_cast<float>(pz[x].value), ray)) | 0xFF000000u;
      uint16_t const r = uint16_t((c >> 16) & 0xFF), g = uint16_t((c >> 8) & 0xFF), bl = uint16_t(c & 0xFF);
      if (sample == 0) {
        acc[0] = r;
        acc[1] = g;
        acc[2] = bl;
      } else {
        acc[0] = uint16_t(acc[0] + r);
        acc[1] = uint16_t(acc[1] + g);
        acc[2] = uint16_t(acc[2] + bl);
      }
    }
  }
  return 0;
}

uint32_t KX3DPainterSoft::_SunShade(QualityFrame const& frame, uint32_t c, KXFloat z, KXVector3 const& ray) const {
  // The pixel's point P, at depth z along its eye ray, is lit when it lies
  // no farther from the sun than the depth map's surface there (with a
  // margin); the sunlit fraction in alpha then weighs the sun's light.
  uint32_t const f = c >> 24;
  if (z == 0 || f >= 255) return c;
  KX3DViewpoint const& viewpoint = frame.viewpoint;
  auto sunDepth = [&](KXFloat zs) { return -frame.sunNF / ((1 - zs) * frame.sunFN - frame.sunFar); };
  KXFloat const d = _screen->EyeDepth(z);
  KXPoint3 const P(viewpoint.eye.x + d * ray.x, viewpoint.eye.y + d * ray.y, viewpoint.eye.z + d * ray.z);
  KXFloat const ld = Dot(Minus(P, frame.sun.eye), frame.sunDir);
  KXPoint3 const sp = frame.sunTransform.Projection(P);
  bool lit = false;
  if (sp.x >= 0 && sp.x < kSunMapSize - 1 && sp.y >= 0 && sp.y < kSunMapSize - 1) {
    int const i = int(sp.x), j = int(sp.y);
    auto mapAt = [&](int u, int v) { return sunDepth(std::bit_cast<float>(frame.sunMap.At(u, v).value)); };
    KXFloat const d00 = mapAt(i, j), d10 = mapAt(i + 1, j), d01 = mapAt(i, j + 1);
    lit = ld <= d00 + (sp.x - KXFloat(i)) * (d10 - d00) + (sp.y - KXFloat(j)) * (d01 - d00) + 10;
  }
  KXFloat const factor = frame.inCell ? (lit ? 3.0f : 1.0f) : (lit ? 1.0f : 0.33f);
  return (c & 0xFF000000u) | LightChannel(c, 16, factor * _sunColor.x * KXFloat(f) / 256, _ambientColor.x, 1) |
         LightChannel(c, 8, factor * _sunColor.y * KXFloat(f) / 256, _ambientColor.y, 1) |
         LightChannel(c, 0, factor * _sunColor.z * KXFloat(f) / 256, _ambientColor.z, 1);
}
