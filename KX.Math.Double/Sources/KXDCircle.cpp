#include "KXDCircle.h"

#include <cmath>

#include "KXDMath.h"

int KXDCircle::IsValid() const {
  // Compared as doubles: a cast of a huge or not-a-number coordinate to an
  // integer would be undefined. NaN fails every comparison.
  auto inRange = [](KXDouble v) {
    KXDouble t = std::trunc(v);
    return t >= -1e9 && t <= 1e9;
  };
  return inRange(centre.x) && inRange(centre.y) && radius >= 0.1;
}

int KXDCircle::IsInside(KXDPoint2 const& point) const {
  return radius * radius > (point - centre).GetSquareLength();
}

int KXDCircle::Intersect(KXDCircle const& other) const {
  return radius + other.radius > (other.centre - centre).GetLength();
}

int KXDCircle::Intersect(KXDCircle const& other, KXDPoint2& p1, KXDPoint2& p2) const {
  KXDouble const r1 = radius, r2 = other.radius;
  KXDouble const dx = other.centre.x - centre.x, dy = other.centre.y - centre.y;
  KXDouble const k = dx * dx + dy * dy + r1 * r1 - r2 * r2;
  if (std::fabs(2 * dy) <= 1e-5) {
    if (std::fabs(2 * dx) <= 1e-5) return 0;  // concentric
    KXDouble const x = k / (2 * dx);
    KXDouble const h2 = r2 * r2 - (x - dx) * (x - dx);
    if (h2 < 0) return 0;
    KXDouble const h = std::sqrt(h2);
    p1 = KXDPoint2(centre.x + x, centre.y + h);
    p2 = KXDPoint2(centre.x + x, centre.y - h);
    return 2;
  }
  KXDouble x1 = 0, x2 = 0;
  int n = KXDMath::Solve(4 * dx * dx + 4 * dy * dy, -4 * dx * k, k * k - 4 * dy * dy * r1 * r1, x1, x2);
  if (n >= 1) p1 = KXDPoint2(centre.x + x1, centre.y + (k - 2 * dx * x1) / (2 * dy));
  if (n == 2) p2 = KXDPoint2(centre.x + x2, centre.y + (k - 2 * dx * x2) / (2 * dy));
  return n;
}
