#pragma once
// KXDAxes3: a frame of the modelling side: an origin and its Y and Z axes
// (unit vectors); the X axis is Y × Z.

#include "KXDPoint3.h"

class KXDTransform3;

class KXDAxes3 {
 public:
  KXDPoint3 origin;
  KXDVector3 y{0, 1, 0};
  KXDVector3 z{0, 0, 1};

  constexpr KXDAxes3() = default;
  constexpr KXDAxes3(KXDPoint3 const& o, KXDVector3 const& ay, KXDVector3 const& az) : origin(o), y(ay), z(az) {}

  KXDVector3 GetX() const { return y.Cross(z); }
  /// The transform with rows Y × Z, Y, Z and the origin as translation.
  KXDTransform3 GetTransform() const;
  /// 1 when the origin, Y and Z are within 1e−6 of (0, 0, 0), (0, 1, 0) and
  /// (0, 0, 1), coordinate by coordinate.
  int IsIdentity() const;
  /// The transform that carries a point attached to the first frame to the
  /// same place relative to the second: from's transform inverted, times to's.
  /// 0; or 1 with "GetInverse3.Null" when the first frame is singular, out
  /// then being to's transform.
  [[nodiscard]] static int GetTransform(KXDAxes3 const& from, KXDAxes3 const& to, KXDTransform3& out);
};
