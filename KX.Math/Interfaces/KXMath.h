#pragma once
// KXMath: static helpers of the single-precision side: random numbers, a
// frame around a direction, point in polygon and quadratic roots.

#include "KXPoint2.h"
#include "KXTList.h"
#include "KXVector3.h"

class KXMath {
 public:
  /// A float in [0, 1) from the process-wide generator: its top 24 bits times
  /// 2^−24, so that the value is exact and never rounds up to 1.
  static KXFloat Random();
  /// Two unit directions perpendicular to the direction: dirX = direction ×
  /// (0, 0, 1) and dirY = direction × dirX; near the Z axis (|x| and |y| at
  /// most 0.1) dirX = (±1, 0, 0) by the sign of z and dirY = (0, 1, 0).
  static void GetDirXAndDirY(KXVector3 const& direction, KXVector3& dirX, KXVector3& dirY);
  /// 1 when the point is inside the polygon (closed by repeating its first
  /// point) by the sum of winding angles, or within 0.1 of a vertex, or on an
  /// edge; 0 otherwise and for fewer than 3 points.
  static int IsInside(KXTList<KXPoint2> const& polygon, KXPoint2 const& point);
  /// Number of real roots of a·x² + b·x + c = 0: 0 (Δ < 0), 1 (0 ≤ Δ < 1e−5,
  /// x1 = −b/2a, x2 untouched) or 2. a = 0 is not supported.
  static int Solve(KXFloat a, KXFloat b, KXFloat c, KXFloat& x1, KXFloat& x2);
};
