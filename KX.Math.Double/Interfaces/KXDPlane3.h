#pragma once
// KXDPlane3: the plane a·x + b·y + c·z + d = 0 of the modelling side in double
// precision, with a unit normal (a, b, c), so that the signed value of a point
// is its signed distance to the plane.

#include "KXDPoint3.h"
#include "KXDVector3.h"

class KXDPlane3 {
 public:
  KXDouble a = 0;
  KXDouble b = 0;
  KXDouble c = 0;
  KXDouble d = 0;
  /// The plane record's last value; both constructors set it to 1.
  KXDouble w = 0;

  constexpr KXDPlane3() = default;
  /// The plane through the point with the normal made unit
  /// (KXDVector3::SafeNormalized: (1, 0, 0) for a normal below 1e−5).
  KXDPlane3(KXDVector3 const& normal, KXDPoint3 const& point);
  /// The plane through three points, with the normal (p2 − p1) × (p3 − p2)
  /// made unit; (1, 0, 0) when the squared cross product is at most
  /// 1e−10·|p2 − p1|²·|p3 − p2|² (points in a line or coincident).
  KXDPlane3(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3);

  KXDVector3 GetNormal() const { return {a, b, c}; }
  /// The signed distance a·px + b·py + c·pz + d.
  KXDouble GetValue(KXDPoint3 const& p) const { return a * p.x + b * p.y + c * p.z + d; }
};
