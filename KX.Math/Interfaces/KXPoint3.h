#pragma once
// KXPoint3: a 3D position in single precision. The difference of two points
// is a KXVector3; a point minus KXPoint3::Origin has the same coordinates.

#include "KXVector3.h"

class KXPoint3 {
 public:
  KXFloat x = 0;
  KXFloat y = 0;
  KXFloat z = 0;

  constexpr KXPoint3() = default;
  constexpr KXPoint3(KXFloat ax, KXFloat ay, KXFloat az) : x(ax), y(ay), z(az) {}

  KXVector3 operator-(KXPoint3 const& o) const { return {x - o.x, y - o.y, z - o.z}; }
  KXPoint3 operator+(KXVector3 const& v) const { return {x + v.x, y + v.y, z + v.z}; }
  KXPoint3 operator-(KXVector3 const& v) const { return {x - v.x, y - v.y, z - v.z}; }
  KXPoint3& operator+=(KXVector3 const& v) { x += v.x; y += v.y; z += v.z; return *this; }
  KXPoint3& operator-=(KXVector3 const& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  bool operator==(KXPoint3 const& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(KXPoint3 const& o) const { return !(*this == o); }

  /// (0, 0, 0).
  static KXPoint3 const Origin;
};

inline KXPoint3 const KXPoint3::Origin{};
