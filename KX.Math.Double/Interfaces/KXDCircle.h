#pragma once
// KXDCircle: a circle of the plan in double precision, radius first.

#include "KXDPoint2.h"

class KXDCircle {
 public:
  KXDouble radius = 0;
  KXDPoint2 centre;

  constexpr KXDCircle() = default;
  constexpr KXDCircle(KXDouble r, KXDPoint2 const& c) : radius(r), centre(c) {}

  /// 1 when both centre coordinates, truncated, lie within ±1e9 and the radius
  /// is at least 0.1; 0 otherwise, and for coordinates that are not numbers.
  int IsValid() const;
  /// 1 when radius² > |point − centre|² (strict).
  int IsInside(KXDPoint2 const& point) const;
  /// 1 when r1 + r2 exceeds the distance of the centres (strict).
  int Intersect(KXDCircle const& other) const;
  /// The intersection points of the two circles: 0, 1 (p1 only) or 2;
  /// concentric circles give 0.
  int Intersect(KXDCircle const& other, KXDPoint2& p1, KXDPoint2& p2) const;
};
