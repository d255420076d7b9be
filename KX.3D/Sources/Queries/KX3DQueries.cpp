#include "KX3DQueries.h"

#include <algorithm>
#include <cmath>

#include "Scene/KX3DCast.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DObject.h"
#include "KX3DObjectPainted.h"
#include "KX3DPolyline.h"
#include "KXAxis.h"
#include "KXEventLog.h"

namespace {

// Geometries of more vertices than this take the ray into their own frame;
// smaller ones are carried out to the ray.
constexpr KXInteger kFewVertices = 10;

// The depth guard of one query: an occurrence holds 64 child indices, so the
// children of a group reached after 64 steps are left out, with one warning.
class Depth {
 public:
  /// Whether the children of a group at that depth may be visited.
  bool MayDescend(KXInteger depth) {
    if (depth < KX3DOccurence::kMaxDepth) return true;
    Warn();
    return false;
  }
  void Warn() {
    if (_warned) return;
    _warned = true;
    KXEventLog entry(KXString(u"KX3DQueries"), KXString(u"A scene graph deeper than 64 levels was cut short"));
    entry.level = KXEventLog::Warning;
  }

 private:
  bool _warned = false;
};

// The scratch meshes of the queries, one per operation, kept for the life of
// the process so that a query allocates nothing once they have grown.
KX3DGeometryVisu& Scratch(int which) {
  static KX3DGeometryVisu meshes[5];
  return meshes[which];
}
enum { kBoxMesh, kBox2Mesh, kRectMesh, kPlaneMesh, kHitMesh };

// Stands for the material of objects without one when a shader is asked.
KX3DMaterial const& DefaultMaterial() {
  static KX3DMaterial const material;
  return material;
}

void Extend(KXRect& rect, KXFloat x, KXFloat y) {
  if (rect.IsEmpty()) {
    rect = KXRect(x, y, x, y);
    return;
  }
  rect.left = std::min(rect.left, x);
  rect.top = std::min(rect.top, y);
  rect.right = std::max(rect.right, x);
  rect.bottom = std::max(rect.bottom, y);
}

bool Inside(KXBox const& box, KXPoint3 const& p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
         p.z <= box.max.z;
}

bool Inside(KXRect const& rect, KXFloat x, KXFloat y) {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// The transform of child reference r of a group placed by transform.
KXTransform3 ChildTransform(KX3DReference const& r, KXTransform3 const& transform) {
  KXTransform3 t = transform;
  r.AddTransfo(t);
  return t;
}

// The ray's parameter at the plane of the triangle with edges e1 and e2 from
// a (normal n, dn = direction·n not 0), and whether it lies on the triangle
// (edges included) at a parameter not below 0 nor beyond a positive limit.
int RayTriangle(KXPoint3 const& origin, KXVector3 const& direction, KXFloat limit, KXPoint3 const& a,
                KXVector3 const& e1, KXVector3 const& e2, KXVector3 const& n, KXFloat dn, KXFloat& t) {
  t = -n.Dot(origin - a) / dn;
  if (!(t >= 0) || (limit > 0 && t > limit)) return 1;
  KXVector3 const w = (origin + direction * t) - a;
  KXFloat const d00 = e1.Dot(e1), d01 = e1.Dot(e2), d11 = e2.Dot(e2);
  KXFloat const d = d01 * d01 - d00 * d11;
  if (d == 0) return 1;
  KXFloat const e1w = e1.Dot(w), e2w = e2.Dot(w);
  KXFloat const s = (d01 * e2w - d11 * e1w) / d;
  if (!(s >= 0 && s <= 1)) return 1;
  KXFloat const r = (d01 * e1w - d00 * e2w) / d;
  return r >= 0 && s + r <= 1 ? 0 : 1;
}

// Walks the graph below the object and hands every vertex position of its
// geometries, carried into the walk's frame, to point. skip(object,
// transform) leaves an object out with its subtree; with others set, the
// points of polylines and the box corners of other objects count as well.
template <class Skip, class Point>
void PointWalk(KX3DObject* object, KXTransform3 const& transform, KXInteger depth, Depth& guard, KX3DGeometryVisu& mesh,
               Skip const& skip, Point const& point, bool others) {
  if (!object || skip(*object, transform)) return;
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    (void)group->Fill();
    if (!guard.MayDescend(depth)) return;
    for (KXInteger i = 0; i < group->children.count; ++i) {
      KX3DReference const& child = group->children[i];
      PointWalk(child.object.Get(), ChildTransform(child, transform), depth + 1, guard, mesh, skip, point, others);
    }
  } else if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
    if (geometry->Get(mesh, KX3DGeometry::Positions)) return;
    for (KX3DGeometryVisu::Vertex const& v : mesh.vertices) point(transform * v.position);
  } else if (!others) {
    return;
  } else if (object->GetType().Is(KX3DPolyline::GetClassType())) {
    for (KXPoint3 const& p : static_cast<KX3DPolyline*>(object)->points) point(transform * p);
  } else {
    KXBox box;
    if (object->GetBox(box) != 0) return;
    for (int corner = 0; corner < 8; ++corner)
      point(transform * KXPoint3(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                 corner & 4 ? box.max.z : box.min.z));
  }
}

// Whether the object is left out of a box: its sphere was never computed, or
// lies inside the box already.
bool OutOfBox(KX3DObject const& object, KXTransform3 const& transform, KXBox const& box) {
  if (object.sphere.radius < 0) return true;
  if (box.IsEmpty()) return false;
  KXSphere const s = transform * object.sphere;
  KXVector3 const r(s.radius, s.radius, s.radius);
  return Inside(box, s.centre - r) && Inside(box, s.centre + r);
}

// The triangles of one geometry against the ray (root frame). The ray is
// taken into the geometry when it has many vertices; a few vertices are
// carried out instead, as is any geometry under a flattening transform.
int HitGeometry(KX3DGeometry& geometry, KXPoint3 const& origin, KXVector3 const& direction,
                KXTransform3 const& transform, int solid, KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                KX3DOccurence const& path) {
  KX3DGeometryVisu& mesh = Scratch(kHitMesh);
  if (geometry.Get(mesh, KX3DGeometry::NoNormals)) return 1;
  KXInteger const count = mesh.vertices.count;
  KXPoint3 o = origin;
  KXVector3 d = direction;
  bool local = false;
  if (count > kFewVertices) {
    // A transform that flattens the geometry has no inverse: its vertices
    // are carried out instead (and its triangles, flattened, are not hit).
    KXFloat const det = transform.GetDet3();
    KXTransform3 inverse;
    if (det != 0 && std::isfinite(1 / det) && transform.GetInverse3(inverse) == 0) {
      o = inverse * origin;
      d = inverse * direction;
      local = true;
    }
  }
  int result = 1;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i0, i1, i2;
  while (mesh.GetNextTriangle(it, i0, i1, i2)) {
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
    KXPoint3 p0 = mesh.vertices[i0].position, p1 = mesh.vertices[i1].position, p2 = mesh.vertices[i2].position;
    KXVector3 const own = (p1 - p0).Cross(p2 - p0);  // the normal in the geometry's frame
    if (!local) {
      p0 = transform * p0;
      p1 = transform * p1;
      p2 = transform * p2;
    }
    KXVector3 const e1 = p1 - p0, e2 = p2 - p0;
    KXVector3 const n = local ? own : e1.Cross(e2);
    if (n.GetSquareLength() < 1e-16f) continue;
    KXFloat const dn = d.Dot(n);
    if (solid ? dn >= 0 : dn == 0) continue;
    KXFloat t;
    if (RayTriangle(o, d, distance, p0, e1, e2, n, dn, t)) continue;
    distance = t;
    normal = own;
    hit = path;
    result = 0;
  }
  return result;
}

int HitWalk(KX3DObject* object, KXPoint3 const& origin, KXVector3 const& direction, KXTransform3 const& transform,
            KXFloat& distance, KXVector3& normal, KX3DOccurence& hit, KX3DOccurence& path, int useSpheres,
            int fillGroups, KX3DMaterialShader* shader, Depth& guard) {
  if (!object) return 1;
  KXUInteger flags = object->flags;
  R<KX3DMaterial> material = object->material;
  if (shader) {
    R<KX3DMaterial> shadedMaterial = material;
    KXUInteger shadedFlags = flags;
    KX3DMaterial const& given = material ? *material.Get() : DefaultMaterial();
    int const code =
        shader->_Transform(given, flags, R<KX3DObject>(object), transform, path, shadedMaterial, shadedFlags);
    if (code == KX3DMaterialShader::Skip) return 1;
    if (code == KX3DMaterialShader::Use || code == KX3DMaterialShader::UseAndForce) shader = nullptr;
    material = shadedMaterial;
    flags = shadedFlags;
  }
  KXUInteger const visiblePickable = KX3DObject::Visible | KX3DObject::Pick;
  if ((flags & visiblePickable) != visiblePickable) return 1;
  if (material && material->opacity <= 0) return 1;
  if (useSpheres) {
    KXFloat sphereDistance;
    if ((transform * object->sphere).Intersect(origin, direction, sphereDistance)) return 1;
    if (distance > 0 && distance < sphereDistance) return 1;
  }
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    if (fillGroups) (void)group->FillSynchro();
    int result = 1;
    for (KXInteger i = 0; i < group->children.count; ++i) {
      KX3DReference const child = group->children[i];
      if (path.Push(i)) {  // a path holds 64 steps: what lies deeper is left out
        guard.Warn();
        break;
      }
      if (HitWalk(child.object.Get(), origin, direction, ChildTransform(child, transform), distance, normal, hit, path,
                  useSpheres, fillGroups, shader, guard) == 0) {
        normal = child.transform * normal;
        result = 0;
      }
      path.Pop();
    }
    return result;
  }
  if (KX3DGeometry* geometry = KX3DAsGeometry(object))
    return HitGeometry(*geometry, origin, direction, transform, (object->flags & KX3DObject::Solid) != 0, distance,
                       normal, hit, path);
  if (object->GetType().Is(KX3DObjectPainted::GetClassType())) {
    KXVector3 painted(0, 0, 0);
    if (static_cast<KX3DObjectPainted*>(object)->Intersect(origin, direction, distance, painted)) return 1;
    normal = painted;
    hit = path;
    return 0;
  }
  return 1;
}

}  // namespace

int GetViewportPlanes(KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXPlane& top, KXPlane& bottom,
                      KXPlane& left, KXPlane& right) {
  KXTransform3 view, inverse;
  (void)viewpoint.GetTransfo(view, 0);  // on failure the identity frame stands, the error recorded
  view.GetIsoInverse(inverse);
  KXVector3 const x(inverse.m[0], inverse.m[1], inverse.m[2]);
  KXVector3 const y(inverse.m[4], inverse.m[5], inverse.m[6]);
  KXVector3 const z(inverse.m[8], inverse.m[9], inverse.m[10]);
  KXFloat const h = viewport.bottom - viewport.top;
  KXFloat const w = viewport.right - viewport.left;
  KXFloat const k = -2 * std::tan(viewpoint.fov / 2) / h;
  KXFloat const sv = k * h / 2;
  KXFloat const sh = k * w / 2;
  KXVector3 normals[4] = {-y + z * sv, y + z * sv, x + z * sh, -x + z * sh};
  KXPlane* planes[4] = {&top, &bottom, &left, &right};
  for (int i = 0; i < 4; ++i) {
    normals[i].Normalize();
    *planes[i] = KXPlane::Create(viewpoint.eye, normals[i]);
  }
  return 0;
}

int KX3DQueries::Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance, KXVector3& normal,
                           KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c) {
  KXVector3 const e1 = b - a, e2 = c - a;
  KXVector3 const n = e1.Cross(e2);
  KXFloat const dn = direction.Dot(n);
  if (dn == 0) return 1;
  KXFloat t;
  if (RayTriangle(origin, direction, distance, a, e1, e2, n, dn, t)) return 1;
  normal = n;
  distance = t;
  return 0;
}

KXFloat KX3DQueries::GetSurface(KX3DGeometryVisu const& mesh) {
  KXFloat sum = 0;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int a, b, c;
  while (mesh.GetNextTriangle(it, a, b, c)) {
    KXPoint3 const& p0 = mesh.vertices[a].position;
    sum += (mesh.vertices[b].position - p0).Cross(mesh.vertices[c].position - p0).GetLength();
  }
  return sum * 0.5f;
}

KXPoint3 KX3DQueries::GetWeightCenter(KX3DGeometryVisu const& mesh) {
  KXVector3 q(0, 0, 0);
  KXFloat s = 0;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int a, b, c;
  while (mesh.GetNextTriangle(it, a, b, c)) {
    KXPoint3 const& p0 = mesh.vertices[a].position;
    KXPoint3 const& p1 = mesh.vertices[b].position;
    KXPoint3 const& p2 = mesh.vertices[c].position;
    KXFloat const area = (p1 - p0).Cross(p2 - p0).GetLength();
    q += ((p0 - KXPoint3::Origin) + (p1 - KXPoint3::Origin) + (p2 - KXPoint3::Origin)) * area;
    s += area;
  }
  s *= 3;
  if (!(s > 0)) return KXPoint3(0, 0, 0);
  return KXPoint3::Origin + q / s;
}

int KX3DQueries::ComputeBox(R<KX3DObject> const& object, KXTransform3 const& transform, KXBox& box) {
  Depth guard;
  PointWalk(
      object.Get(), transform, 0, guard, Scratch(kBoxMesh),
      [&](KX3DObject const& o, KXTransform3 const& t) { return OutOfBox(o, t, box); },
      [&](KXPoint3 const& p) { box.Extend(p); }, false);
  return 0;
}

int KX3DQueries::ComputeBox2(R<KX3DObject> const& object, KXTransform3 const& transform, KXBox& box, KXBox const& clip,
                             KX3DGeometryVisu& mesh) {
  KX3DGeometry* o = KX3DAsGeometry(object.Get());
  if (!o || OutOfBox(*o, transform, box)) return 0;
  KX3DGeometryVisu& scratch = Scratch(kBox2Mesh);
  if (o->Get(scratch, KX3DGeometry::All)) return 0;
  mesh.vertices = scratch.vertices;
  mesh.uv1 = scratch.uv1;
  KXInteger const count = scratch.vertices.count;
  KX3DGeometryVisu::Iterator it = scratch.GetIterator();
  int i0, i1, i2;
  while (scratch.GetNextTriangle(it, i0, i1, i2)) {
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
    KXPoint3 const p0 = transform * scratch.vertices[i0].position;
    KXPoint3 const p1 = transform * scratch.vertices[i1].position;
    KXPoint3 const p2 = transform * scratch.vertices[i2].position;
    if (clip.TriangleIntersection(p0, p1, p2) != 0) continue;
    box.Extend(p0);
    box.Extend(p1);
    box.Extend(p2);
    mesh.vertices[i0].position = p0;
    mesh.vertices[i1].position = p1;
    mesh.vertices[i2].position = p2;
    mesh.indices.Add(i0);
    mesh.indices.Add(i1);
    mesh.indices.Add(i2);
    ++mesh.triangleCount;
  }
  return 0;
}

int KX3DQueries::ComputeRect(R<KX3DObject> const& object, KXTransform3 const& transform, KXVector3 const& u,
                             KXVector3 const& v, KXRect& rect) {
  Depth guard;
  // Left out: an object without a sphere, and one whose sphere's square on
  // the two axes lies inside the rectangle already.
  auto skip = [&](KX3DObject const& o, KXTransform3 const& t) {
    if (o.sphere.radius < 0) return true;
    if (rect.IsEmpty()) return false;
    KXSphere const s = t * o.sphere;
    KXVector3 const c = s.centre - KXPoint3::Origin;
    return Inside(rect, u.Dot(c) - s.radius, v.Dot(c) - s.radius) &&
           Inside(rect, u.Dot(c) + s.radius, v.Dot(c) + s.radius);
  };
  PointWalk(
      object.Get(), transform, 0, guard, Scratch(kRectMesh), skip,
      [&](KXPoint3 const& p) { Extend(rect, u.Dot(p - KXPoint3::Origin), v.Dot(p - KXPoint3::Origin)); }, false);
  return 0;
}

int KX3DQueries::Intersect(R<KX3DObject> const& object, KXPoint3 const& origin, KXVector3 const& direction,
                           KXTransform3 const& transform, KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                           KX3DOccurence& path, int useSpheres, int fillGroups, R<KX3DMaterialShader> const& shader) {
  Depth guard;
  return HitWalk(object.Get(), origin, direction, transform, distance, normal, hit, path, useSpheres, fillGroups,
                 shader.Get(), guard);
}

int KX3DQueries::Intersect(R<KX3DObject> const& root, KXPoint3 const& origin, KXVector3 const& direction,
                           KXFloat& distance, KX3DOccurence& hit, R<KX3DMaterialShader> const& shader) {
  distance = -1;
  KX3DOccurence path = KX3DOccurence::Get(root);
  KXVector3 normal;
  return Intersect(root, origin, direction, KXTransform3(), distance, normal, hit, path, 1, 0, shader);
}

int KX3DQueries::IntersectWithDirection(R<KX3DObject> const& root, KXPoint3 const& origin, KXVector3 const& direction,
                                        KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                                        R<KX3DMaterialShader> const& shader) {
  distance = -1;
  KX3DOccurence path = KX3DOccurence::Get(root);
  return Intersect(root, origin, direction, KXTransform3(), distance, normal, hit, path, 1, 1, shader);
}

int KX3DQueries::IntersectWithDirection(KX3DOccurence const& start, KXPoint3 const& origin, KXVector3 const& direction,
                                        KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                                        R<KX3DMaterialShader> const& shader) {
  distance = -1;
  KX3DOccurence path = start;
  KXTransform3 transform;
  start.GetTransfo(transform);
  return Intersect(start.GetLeaf(), origin, direction, transform, distance, normal, hit, path, 1, 1, shader);
}

int KX3DQueries::Reframe(int& first, KXPlane planes[4], R<KX3DObject> const& object, KXTransform3 const& transform) {
  Depth guard;
  // Each point moves every plane it lies behind onto itself; the first
  // point of a fresh walk sets all four.
  auto push = [&](KXPoint3 const& p) {
    for (int k = 0; k < 4; ++k) {
      KXFloat const d = planes[k].GetValue(p);
      if (first || d < 0) planes[k].d -= d;
    }
    first = 0;
  };
  PointWalk(
      object.Get(), transform, 0, guard, Scratch(kPlaneMesh),
      [](KX3DObject const&, KXTransform3 const&) { return false; }, push, true);
  return 0;
}

int KX3DQueries::Reframe(KX3DViewpoint& viewpoint, KX3DViewport const& viewport, R<KX3DObject> const& object,
                         KXTransform3 const& transform) {
  KX3DViewpoint narrowed = viewpoint;
  narrowed.fov *= 0.9f;
  KXPlane planes[4];
  (void)GetViewportPlanes(narrowed, viewport, planes[0], planes[1], planes[2], planes[3]);
  int first = 1;
  if (Reframe(first, planes, object, transform)) return 1;
  KXAxis vertical, horizontal;
  vertical.Intersection(planes[0], planes[1]);
  horizontal.Intersection(planes[2], planes[3]);
  vertical.direction.Normalize();
  horizontal.direction.Normalize();
  KXPoint3 const o1 = vertical.point, o2 = horizontal.point;
  KXVector3 const d1 = vertical.direction, d2 = horizontal.direction;
  KXPoint3 const p1 = o1 + d1 * (o2 - o1).Dot(d1);
  KXPoint3 const p2 = o2 + d2 * (o1 - o2).Dot(d2);
  viewpoint.eye = (p2 - p1).Dot(viewpoint.sight) > 0 ? p1 : p2;
  return 0;
}
