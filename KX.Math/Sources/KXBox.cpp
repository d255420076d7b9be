#include "KXBox.h"

#include <cmath>

namespace {

KXFloat Coord(KXPoint3 const& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
KXFloat Coord(KXVector3 const& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Rays closer than this to parallel with an axis are treated as parallel, and
// this distance stands for infinity.
constexpr KXFloat kParallel = 1e-12f;
constexpr KXFloat kInfinity = 1e12f;

// The slab method shared by both LineIntersection overloads; inverse is null
// for the first one, which divides by the direction itself.
int Slab(KXBox const& box, KXPoint3 const& o, KXVector3 const& dir, KXVector3 const* inverse, KXFloat& distance) {
  if (o.x >= box.min.x && o.x <= box.max.x && o.y >= box.min.y && o.y <= box.max.y && o.z >= box.min.z &&
      o.z <= box.max.z) {
    distance = 0;
    return 0;
  }
  KXFloat const limit = distance;
  KXFloat entry = 0, exit = kInfinity;
  for (int a = 0; a < 3; ++a) {
    KXFloat const lo = Coord(box.min, a), hi = Coord(box.max, a), oa = Coord(o, a), da = Coord(dir, a);
    if (da >= -kParallel && da <= kParallel) {
      if (!(lo < oa && oa < hi)) return 1;
      continue;
    }
    KXFloat const nearPlane = da > 0 ? lo : hi, farPlane = da > 0 ? hi : lo;
    KXFloat tNear, tFar;
    if (inverse) {
      tNear = (nearPlane - oa) * Coord(*inverse, a);
      tFar = (farPlane - oa) * Coord(*inverse, a);
    } else {
      tNear = (nearPlane - oa) / da;
      tFar = (farPlane - oa) / da;
    }
    if (tFar < 0) return 1;  // beyond the far plane and moving away
    if (tNear > entry) {
      if (limit > 0 && tNear > limit) return 1;
      if (tNear > exit) return 1;
      if (!inverse && a == 0 && tNear > kInfinity) return 1;
      entry = tNear;
    }
    if (a == 0 && tFar > kInfinity) tFar = kInfinity;
    if (tFar < exit) {
      exit = tFar;
      if (entry > exit) return 1;
    }
  }
  distance = entry;
  return 0;
}

}  // namespace

int KXBox::Intersect(KXBox const& o) const {
  return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
         o.min.z <= max.z;
}

KXSphere KXBox::GetBS() const {
  if (IsEmpty()) return KXSphere(-1, KXPoint3());
  KXPoint3 centre((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
  return KXSphere((max - min).GetLength() / 2, centre);
}

int KXBox::LineIntersection(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance) const {
  return Slab(*this, origin, direction, nullptr, distance);
}

int KXBox::LineIntersection(KXPoint3 const& origin, KXVector3 const& direction, KXVector3 const& inverse,
                            KXFloat& distance) const {
  return Slab(*this, origin, direction, &inverse, distance);
}

int planeBoxOverlap(KXFloat const normal[3], KXFloat d, KXFloat const halfSize[3]) {
  KXFloat vmin[3], vmax[3];
  for (int q = 0; q < 3; ++q) {
    if (normal[q] > 0) {
      vmin[q] = -halfSize[q];
      vmax[q] = halfSize[q];
    } else {
      vmin[q] = halfSize[q];
      vmax[q] = -halfSize[q];
    }
  }
  if (normal[0] * vmin[0] + normal[1] * vmin[1] + normal[2] * vmin[2] + d > 0) return 0;
  if (normal[0] * vmax[0] + normal[1] * vmax[1] + normal[2] * vmax[2] + d >= 0) return 1;
  return 0;
}

int KXBox::TriangleIntersection(KXPoint3 const& p1, KXPoint3 const& p2, KXPoint3 const& p3) const {
  // Akenine-Möller's separating-axis test, with the box moved to the origin.
  KXPoint3 const centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f);
  KXFloat const h[3] = {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
  KXVector3 const v0 = p1 - centre, v1 = p2 - centre, v2 = p3 - centre;
  KXVector3 const e0 = v1 - v0, e1 = v2 - v1, e2 = v0 - v2;

  // Each cross-product axis is tested on the two vertices whose projections
  // differ (the third projects onto one of them).
  auto separated = [](KXFloat pa, KXFloat pb, KXFloat rad) {
    KXFloat lo = pa < pb ? pa : pb, hi = pa < pb ? pb : pa;
    return lo > rad || hi < -rad;
  };
  auto axisX = [&](KXFloat a, KXFloat b, KXFloat fa, KXFloat fb, KXVector3 const& va, KXVector3 const& vb) {
    return separated(a * va.y - b * va.z, a * vb.y - b * vb.z, fa * h[1] + fb * h[2]);
  };
  auto axisY = [&](KXFloat a, KXFloat b, KXFloat fa, KXFloat fb, KXVector3 const& va, KXVector3 const& vb) {
    return separated(-a * va.x + b * va.z, -a * vb.x + b * vb.z, fa * h[0] + fb * h[2]);
  };
  auto axisZ = [&](KXFloat a, KXFloat b, KXFloat fa, KXFloat fb, KXVector3 const& va, KXVector3 const& vb) {
    return separated(a * va.x - b * va.y, a * vb.x - b * vb.y, fa * h[0] + fb * h[1]);
  };

  KXFloat fx = std::fabs(e0.x), fy = std::fabs(e0.y), fz = std::fabs(e0.z);
  if (axisX(e0.z, e0.y, fz, fy, v0, v2)) return 1;
  if (axisY(e0.z, e0.x, fz, fx, v0, v2)) return 1;
  if (axisZ(e0.y, e0.x, fy, fx, v1, v2)) return 1;
  fx = std::fabs(e1.x), fy = std::fabs(e1.y), fz = std::fabs(e1.z);
  if (axisX(e1.z, e1.y, fz, fy, v0, v2)) return 1;
  if (axisY(e1.z, e1.x, fz, fx, v0, v2)) return 1;
  if (axisZ(e1.y, e1.x, fy, fx, v0, v1)) return 1;
  fx = std::fabs(e2.x), fy = std::fabs(e2.y), fz = std::fabs(e2.z);
  if (axisX(e2.z, e2.y, fz, fy, v0, v1)) return 1;
  if (axisY(e2.z, e2.x, fz, fx, v0, v1)) return 1;
  if (axisZ(e2.y, e2.x, fy, fx, v1, v2)) return 1;

  // The triangle's extent on each coordinate axis against the half sizes.
  auto outside = [](KXFloat a, KXFloat b, KXFloat c, KXFloat half) {
    KXFloat lo = a, hi = a;
    if (b < lo) lo = b;
    if (b > hi) hi = b;
    if (c < lo) lo = c;
    if (c > hi) hi = c;
    return lo > half || hi < -half;
  };
  if (outside(v0.x, v1.x, v2.x, h[0])) return 1;
  if (outside(v0.y, v1.y, v2.y, h[1])) return 1;
  if (outside(v0.z, v1.z, v2.z, h[2])) return 1;

  // The triangle's plane.
  KXVector3 const n = e0.Cross(e1);
  KXFloat const normal[3] = {n.x, n.y, n.z};
  KXFloat const d = -(n.x * v0.x + n.y * v0.y + n.z * v0.z);
  return planeBoxOverlap(normal, d, h) ? 0 : 1;
}
