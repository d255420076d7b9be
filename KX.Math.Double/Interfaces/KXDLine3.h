#pragma once
// KXDLine3: a 3D line of the modelling side built from two points: an origin,
// a unit direction and the length between the two points.

#include "KXDPoint3.h"

class KXDLine3 {
 public:
  KXDPoint3 origin;
  KXDVector3 direction;
  KXDouble length = 0;

  constexpr KXDLine3() = default;
  /// Origin p1, direction (p2 − p1)/|p2 − p1|, length |p2 − p1|; p1 = p2 is
  /// not supported.
  KXDLine3(KXDPoint3 const& p1, KXDPoint3 const& p2);

  /// The foot of the point on the line, its parameter t along the direction
  /// and the distance from the point to the foot.
  void Project(KXDPoint3 const& point, KXDPoint3& foot, KXDouble& t, KXDouble& dist) const;
  /// The distance from the point to the line; 0 when the point's component
  /// across the line is shorter than 1e−5.
  KXDouble Distance(KXDPoint3 const& point) const;
};
