#include "KXDMath.h"

#include <cmath>

#include "KXDLine2.h"
#include "KXDLine3.h"
#include "KXUnits.h"

KXDouble KXDMath::Random() { return static_cast<KXDouble>(KXUIntegerRandom()) / 4294967295.0; }

int KXDMath::Solve(KXDouble a, KXDouble b, KXDouble c, KXDouble& x1, KXDouble& x2) {
  KXDouble delta = b * b - 4 * a * c;
  if (delta < 0) return 0;
  if (delta >= 1e-5) {
    KXDouble root = std::sqrt(delta);
    x1 = (root - b) * 0.5 / a;
    x2 = (-b - root) * 0.5 / a;
    return 2;
  }
  x1 = -b * 0.5 / a;
  return 1;
}

int KXDMath::Intersect(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3, KXDPoint3 const& origin,
                       KXDVector3 const& direction, KXDouble& distance, KXDVector3& normal, int forwardOnly) {
  KXDVector3 const u = p2 - p1, v = p3 - p1;
  KXDVector3 const n = u.Cross(v);
  if (n.GetSquareLength() < 1e-8) return 1;  // degenerate triangle
  KXDouble const d = direction.Dot(n);
  if (d == 0) return 1;  // parallel
  KXDouble const t = -n.Dot(origin - p1) / d;
  if (forwardOnly && t < 0) return 1;
  if (distance > 0 && t > distance) return 1;
  KXDVector3 const w = (origin + direction * t) - p1;
  KXDouble const uv = u.Dot(v), uu = u.Dot(u), vv = v.Dot(v), wu = w.Dot(u), wv = w.Dot(v);
  KXDouble const h = uv * uv - uu * vv;
  KXDouble const s = (uv * wv - vv * wu) / h;
  if (s < 0 || s > 1) return 1;
  KXDouble const r = (uv * wu - uu * wv) / h;
  if (r < 0 || s + r > 1) return 1;
  normal = n;
  distance = t;
  return 0;
}

KXDouble KXDMath::GetSurface(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3) {
  KXDouble const base2 = (p2 - p1).GetSquareLength();
  if (base2 < 1e-10) return 0;
  return KXDLine3(p1, p2).Distance(p3) * std::sqrt(base2) * 0.5;
}

KXDouble KXDMath::GetSurface(KXDPoint2 const& p1, KXDPoint2 const& p2, KXDPoint2 const& p3) {
  return std::fabs(KXDLine2(p1, p2).GetValue(p3)) * (p2 - p1).GetLength() * 0.5 * 1e-6;
}

KXDouble KXDMath::GetAngle(KXDPoint2 const& p1, KXDPoint2 const& p2, KXDPoint2 const& p3) {
  KXDVector2 a = p2 - p1, b = p3 - p2;
  a.Normalize();
  b.Normalize();
  return a.GetAngle(b);
}
