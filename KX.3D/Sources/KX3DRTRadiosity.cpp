#include "KX3DRTRadiosity.h"

#include <cmath>

#include "KX3DGeometryVisu.h"
#include "KX3DTexture.h"
#include "KXPlane.h"

KX_DEFINE_TYPE(KX3DRTRadiosity, KXObject)

KX3DRTRadiosity::~KX3DRTRadiosity() = default;

int KX3DRTRadiosity::GetRadiosity(KX3DOccurence const& /*face*/, R<KX3DTexture>& texture, KXTransform3& transform,
                                  KXFloat& scale) {
  texture = nullptr;
  transform = KXTransform3();
  scale = 1;
  return 0;
}

int KX3DRTRadiosity::GetRectangle(KX3DGeometryVisu const& mesh, KXTransform3 const& transform,
                                  KXTransform3& rectangle) {
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i0, i1, i2;
  KXInteger const n = mesh.vertices.GetCount();
  if (!mesh.GetNextTriangle(it, i0, i1, i2) || i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n)
    return 1;
  KXPoint3 const p0 = transform * mesh.vertices[i0].position;
  KXPoint3 const p1 = transform * mesh.vertices[i1].position;
  KXPoint3 const p2 = transform * mesh.vertices[i2].position;
  KXVector3 normal = (p1 - p0).Cross(p2 - p0);
  normal.Normalize();
  KXPlane const plane = KXPlane::Create(p0, normal);
  KXVector3 const reference =
      std::fabs(normal.x) < 1e-12f && std::fabs(normal.y) < 1e-12f ? KXVector3(1, 0, 0) : KXVector3(0, 0, 1);
  KXVector3 a1 = normal.Cross(reference);
  a1.Normalize();
  KXVector3 const a2 = normal.Cross(a1);
  KXFloat sMin = 0, sMax = 0, tMin = 0, tMax = 0;
  for (KX3DGeometryVisu::Vertex const& v : mesh.vertices) {
    KXPoint3 const w = transform * v.position;
    if (!(std::fabs(plane.GetValue(w)) <= 0.3f)) return 1;
    KXFloat const s = a1.Dot(w - p0), t = a2.Dot(w - p0);
    sMin = std::fmin(sMin, s);
    sMax = std::fmax(sMax, s);
    tMin = std::fmin(tMin, t);
    tMax = std::fmax(tMax, t);
  }
  if (!(sMax > sMin) || !(tMax > tMin)) return 1;
  KXVector3 const u = a1 * (sMax - sMin), v = a2 * (tMax - tMin);
  KXPoint3 const o = p0 + a1 * sMin + a2 * tMin;
  KXFloat const rows[4][3] = {{u.x, u.y, u.z}, {v.x, v.y, v.z}, {normal.x, normal.y, normal.z}, {o.x, o.y, o.z}};
  rectangle = KXTransform3();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) rectangle(r, c) = rows[r][c];
  return 0;
}
