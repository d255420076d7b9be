#include "KXDLine2.h"

#include "KXDMath.h"

void KXDLine2::SetInfo(KXDPoint2 const& point, KXDVector2 const& direction) {
  KXDouble l = direction.GetLength();
  if (l > 1e-5) {
    a = -direction.y / l;
    b = direction.x / l;
  } else {
    a = 0;
    b = 1;
  }
  c = -(a * point.x + b * point.y);
}

int KXDLine2::Intersect(KXDPoint2 const& p, KXDVector2 const& v, KXDouble s, KXDPoint2& q, KXDouble& dist) const {
  KXDouble nv = a * v.x + b * v.y;
  if (std::fabs(-nv) <= 0.001) return 0;  // parallel
  q = KXDPoint2(p.x - s * a, p.y - s * b);
  KXDouble along = v.x * b - v.y * a;
  if (std::fabs(along) >= 1e-5) {
    KXDouble t = -along * s / nv;
    q.x += b * t;
    q.y += -a * t;
  }
  dist = (q - p).GetLength();
  return 1;
}

int KXDLine2::Intersect(KXDLine2 const& other, KXDPoint2& q, KXDouble& dist) const {
  KXDPoint2 p;
  if (std::fabs(b) >= 1e-5) p = KXDPoint2(0, -c / b);
  else if (std::fabs(a) >= 1e-5) p = KXDPoint2(-c / a, 0);
  else return 0;
  return other.Intersect(p, GetDirection(), other.GetValue(p), q, dist);
}

int KXDLine2::IntersectWithCircle(KXDPoint2 const& centre, KXDouble r, KXDPoint2& p1, KXDPoint2& p2) const {
  if (std::fabs(b) > 1e-5) {
    KXDouble m = -a / b, k = -c / b, ky = k - centre.y;
    KXDouble x1 = 0, x2 = 0;
    int n = KXDMath::Solve(m * m + 1, 2 * (m * ky - centre.x), centre.x * centre.x + ky * ky - r * r, x1, x2);
    if (n >= 1) p1 = KXDPoint2(x1, m * x1 + k);
    if (n == 2) p2 = KXDPoint2(x2, m * x2 + k);
    return n;
  }
  KXDouble x = -c / a, e = x - centre.x;
  if (r < std::fabs(e)) return 0;
  // Tangent on either side of the centre: one point.
  if (std::fabs(std::fabs(e) - r) < 1e-5) {
    p1 = KXDPoint2(x, centre.y);
    return 1;
  }
  KXDouble h = std::sqrt(r * r - e * e);
  p1 = KXDPoint2(x, centre.y + h);
  p2 = KXDPoint2(x, centre.y - h);
  return 2;
}

void KXDLine2::IntersectBox(KXDouble minX, KXDouble minY, KXDouble maxX, KXDouble maxY,
                            KXTList<KXDPoint2>& points) const {
  constexpr KXDouble kMargin = 1e-5;
  auto within = [](KXDouble v, KXDouble lo, KXDouble hi) { return v >= lo - kMargin && v <= hi + kMargin; };
  if (std::fabs(b) < kMargin) {  // vertical
    KXDouble x = -c / a;
    if (within(x, minX, maxX)) {
      points.Add(KXDPoint2(x, minY));
      points.Add(KXDPoint2(x, maxY));
    }
    return;
  }
  if (std::fabs(a) < kMargin) {  // horizontal
    KXDouble y = -c / b;
    if (within(y, minY, maxY)) {
      points.Add(KXDPoint2(minX, y));
      points.Add(KXDPoint2(maxX, y));
    }
    return;
  }
  for (KXDouble x : {minX, maxX}) {
    KXDouble y = -(a * x + c) / b;
    if (within(y, minY, maxY)) points.Add(KXDPoint2(x, y));
  }
  for (KXDouble y : {minY, maxY}) {
    KXDouble x = -(b * y + c) / a;
    if (within(x, minX, maxX)) points.Add(KXDPoint2(x, y));
  }
}
