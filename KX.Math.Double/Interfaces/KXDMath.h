#pragma once
// KXDMath: static helpers of the double-precision side: random numbers,
// quadratic roots, ray against triangle, triangle areas and turn angles.

#include "KXDPoint2.h"
#include "KXDPoint3.h"

class KXDMath {
 public:
  /// A double in [0, 1]: the process-wide generator's draw / 4294967295.
  static KXDouble Random();
  /// Number of real roots of a·x² + b·x + c = 0: 0 (Δ < 0), 1 (0 ≤ Δ < 1e−5,
  /// x1 = −b/2a, x2 untouched) or 2. a = 0 is not supported.
  static int Solve(KXDouble a, KXDouble b, KXDouble c, KXDouble& x1, KXDouble& x2);
  /// Ray against the triangle p1 p2 p3: 0 for a hit, with distance = t and
  /// normal = (p2 − p1) × (p3 − p1) (not normalised); 1 for a miss (degenerate
  /// triangle, parallel ray, behind the origin with forwardOnly, beyond a
  /// positive distance given on entry, outside the triangle).
  [[nodiscard]] static int Intersect(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3,
                                     KXDPoint3 const& origin, KXDVector3 const& direction, KXDouble& distance,
                                     KXDVector3& normal, int forwardOnly);
  /// The area of a 3D triangle, 0 when |p2 − p1|² < 1e−10.
  static KXDouble GetSurface(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3);
  /// The area of a plan triangle in square metres (the points in millimetres).
  static KXDouble GetSurface(KXDPoint2 const& p1, KXDPoint2 const& p2, KXDPoint2 const& p3);
  /// The signed turn at p2: the angle from unit(p2 − p1) to unit(p3 − p2).
  static KXDouble GetAngle(KXDPoint2 const& p1, KXDPoint2 const& p2, KXDPoint2 const& p3);
};
