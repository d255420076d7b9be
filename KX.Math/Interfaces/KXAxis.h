#pragma once
// KXAxis: a line of the 3D side, a point and a direction that is not
// normalised, in single precision.

#include "KXPlane.h"
#include "KXPoint3.h"

class KXAxis {
 public:
  KXPoint3 point;
  KXVector3 direction;

  constexpr KXAxis() = default;
  constexpr KXAxis(KXPoint3 const& p, KXVector3 const& v) : point(p), direction(v) {}

  /// Makes this axis the intersection line of two planes: direction n1 × n2
  /// and a point on both planes. Parallel planes (|n1 × n2|² below 1e−12)
  /// leave the point at the origin and the tiny cross product as direction.
  void Intersection(KXPlane const& first, KXPlane const& second);
};
