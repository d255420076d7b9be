#include "KX3DQueries.h"

#include <cmath>

namespace {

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
