#include "KXDBox.h"

#include <cmath>

namespace {
constexpr KXDouble kProximity = 0.1;
constexpr KXDouble kSmall = 1e-5;

// Whether the other interval lies more than the proximity beyond this one.
bool Apart(KXDouble lo, KXDouble hi, KXDouble otherLo, KXDouble otherHi) {
  return otherLo > hi + kProximity || otherHi < lo - kProximity;
}
}  // namespace

KXDBox& KXDBox::operator+=(KXDPoint3 const& p) {
  if (IsEmpty()) {
    min = max = p;
    return *this;
  }
  if (p.x < min.x) min.x = p.x;
  else if (p.x > max.x) max.x = p.x;
  if (p.y < min.y) min.y = p.y;
  else if (p.y > max.y) max.y = p.y;
  if (p.z < min.z) min.z = p.z;
  else if (p.z > max.z) max.z = p.z;
  return *this;
}

KXDBox& KXDBox::operator+=(KXDBox const& other) {
  if (other.IsEmpty()) return *this;
  *this += other.min;
  *this += other.max;
  return *this;
}

int KXDBox::Intersect(KXDBox const& o) const {
  return !Apart(min.x, max.x, o.min.x, o.max.x) && !Apart(min.y, max.y, o.min.y, o.max.y) &&
         !Apart(min.z, max.z, o.min.z, o.max.z);
}

int KXDBox::Intersect2D(KXDBox const& o) const {
  return !Apart(min.x, max.x, o.min.x, o.max.x) && !Apart(min.y, max.y, o.min.y, o.max.y);
}

KXSphere KXDBox::GetBS() const {
  if (IsEmpty()) return KXSphere(-1, KXPoint3());
  KXPoint3 centre(static_cast<KXFloat>((min.x + max.x) / 2), static_cast<KXFloat>((min.y + max.y) / 2),
                  static_cast<KXFloat>((min.z + max.z) / 2));
  return KXSphere(static_cast<KXFloat>((max - min).GetLength() / 2), centre);
}

int KXDBox::Intersect2DRay(KXDPoint2 const& o, KXDVector2 const& direction, KXDouble invX, KXDouble invY) const {
  KXDouble tmin, tmax;
  bool xParallel = false;
  if (direction.x >= kSmall) {
    tmin = (min.x - o.x) * invX;
    tmax = (max.x - o.x) * invX;
  } else if (direction.x <= -kSmall) {
    tmin = (max.x - o.x) * invX;
    tmax = (min.x - o.x) * invX;
  } else {
    if (o.x < min.x - kSmall || o.x > max.x + kSmall) return 0;
    tmin = -1e9;
    tmax = 1e9;
    xParallel = true;
  }
  KXDouble tymin, tymax;
  if (direction.y >= kSmall) {
    tymin = (min.y - o.y) * invY;
    tymax = (max.y - o.y) * invY;
  } else if (direction.y <= -kSmall) {
    tymin = (max.y - o.y) * invY;
    tymax = (min.y - o.y) * invY;
  } else {
    if (o.y < min.y - kSmall || o.y > max.y + kSmall) return 0;
    if (tmin >= 1e9) return 0;
    return tmax > 0;
  }
  if (!xParallel && (tmin > tymax || tmax < tymin)) return 0;
  if (tymin > tmin) tmin = tymin;
  if (tymax < tmax) tmax = tymax;
  if (tmin >= 1e9) return 0;
  return tmax > 0;
}

int KXDBox::Intersect2DLine(KXDPoint2 const& o, KXDVector2 const& direction, int from, int to) const {
  auto inverse = [](KXDouble v) { return v >= -kSmall && v <= kSmall ? 1e10 : 1 / v; };
  KXDouble const invX = inverse(direction.x), invY = inverse(direction.y);
  KXDouble tx1 = (min.x - o.x) * invX, tx2 = (max.x - o.x) * invX;
  KXDouble ty1 = (min.y - o.y) * invY, ty2 = (max.y - o.y) * invY;
  KXDouble lo = std::fmax(std::fmin(tx1, tx2), std::fmin(ty1, ty2));
  KXDouble hi = std::fmin(std::fmax(tx1, tx2), std::fmax(ty1, ty2));
  if (lo > hi) return 0;
  return lo < to && hi > from;
}

int KXDBox::Intersect(KXDPoint3 const& point, KXDVector3 const& normal) const {
  if (point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
      point.z <= max.z)
    return 1;
  KXDPoint3 const lo(min.x - kSmall, min.y - kSmall, min.z - kSmall);
  KXDPoint3 const hi(max.x + kSmall, max.y + kSmall, max.z + kSmall);
  int positive = 0;
  for (int i = 0; i < 8; ++i) {
    KXDPoint3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    if (normal.Dot(corner - point) >= 0) ++positive;
  }
  return positive != 0 && positive != 8;
}
