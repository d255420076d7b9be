#pragma once
// KXSphere: a bounding sphere of the 3D side in single precision. A negative
// radius (−1 by convention) means an empty or not yet computed sphere.

#include "KXPoint3.h"

class KXSphere {
 public:
  KXFloat radius = -1;
  KXPoint3 centre;

  constexpr KXSphere() = default;
  constexpr KXSphere(KXFloat r, KXPoint3 const& c) : radius(r), centre(c) {}

  bool IsEmpty() const { return radius < 0; }

  /// Grows this sphere to enclose the other; an empty other changes nothing
  /// and an empty this becomes a copy of the other.
  KXSphere& operator+=(KXSphere const& other);
  /// Ray against sphere: 0 for a hit, with the distance in units of the
  /// direction's length (0 when the origin is inside); 1 for a miss (empty
  /// sphere, zero direction, no root or both roots behind the origin).
  [[nodiscard]] int Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance) const;
};
