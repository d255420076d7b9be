#pragma once
// KXDPoint3: a 3D position of the modelling side in double precision
// (millimetres). The difference of two points is a KXDVector3.

#include "KXDVector3.h"

class KXDPoint3 {
 public:
  KXDouble x = 0;
  KXDouble y = 0;
  KXDouble z = 0;

  constexpr KXDPoint3() = default;
  constexpr KXDPoint3(KXDouble ax, KXDouble ay, KXDouble az) : x(ax), y(ay), z(az) {}

  KXDVector3 operator-(KXDPoint3 const& o) const { return {x - o.x, y - o.y, z - o.z}; }
  KXDPoint3 operator+(KXDVector3 const& v) const { return {x + v.x, y + v.y, z + v.z}; }
  KXDPoint3 operator-(KXDVector3 const& v) const { return {x - v.x, y - v.y, z - v.z}; }
  KXDPoint3& operator+=(KXDVector3 const& v) { x += v.x; y += v.y; z += v.z; return *this; }
  KXDPoint3& operator-=(KXDVector3 const& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  /// Divides each coordinate.
  KXDPoint3& operator/=(KXDouble f) { x /= f; y /= f; z /= f; return *this; }
  bool operator==(KXDPoint3 const& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(KXDPoint3 const& o) const { return !(*this == o); }

  /// "( x , y , z )" as KXDVector3::GetDescription.
  KXString GetDescription() const { return KXDVector3(x, y, z).GetDescription(); }

  /// (0, 0, 0).
  static KXDPoint3 const Origin;
};

inline KXDPoint3 const KXDPoint3::Origin{};
