#pragma once
// KXPlane: the plane a·x + b·y + c·z + d = 0 in single precision. The normal
// (a, b, c) is not normalised; the signed value of a point is a·px + b·py +
// c·pz + d.

#include "KXPoint3.h"

class KXPlane {
 public:
  KXFloat a = 0;
  KXFloat b = 0;
  KXFloat c = 0;
  KXFloat d = 0;

  constexpr KXPlane() = default;
  constexpr KXPlane(KXFloat aa, KXFloat ab, KXFloat ac, KXFloat ad) : a(aa), b(ab), c(ac), d(ad) {}

  /// The plane with that normal through the point: d = −(normal · point).
  static KXPlane Create(KXPoint3 const& point, KXVector3 const& normal);

  KXVector3 GetNormal() const { return {a, b, c}; }
  /// The signed value a·px + b·py + c·pz + d of a point.
  KXFloat GetValue(KXPoint3 const& p) const { return a * p.x + b * p.y + c * p.z + d; }

  /// The point where the line through p1 and p2 (not the segment) meets the
  /// plane: p1 or p2 when it lies on the plane, KXPoint3::Origin when the line
  /// is parallel to the plane.
  KXPoint3 Intersect(KXPoint3 const& p1, KXPoint3 const& p2) const;
  /// Cuts the triangle p1 p2 p3 with the plane: 0 when all three vertices lie
  /// strictly on one side; otherwise 1 with q1 and q2 on the two edges that
  /// leave the vertex lying alone on its side.
  int Intersect(KXPoint3 const& p1, KXPoint3 const& p2, KXPoint3 const& p3, KXPoint3& q1, KXPoint3& q2) const;
};
