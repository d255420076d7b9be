#pragma once
// KXVector3: a 3D direction or displacement in single precision (the 3D
// scene, rendering, picking). The cross product is right-handed.

#include <cmath>

#include "KXTypes.h"

class KXVector3 {
 public:
  KXFloat x = 0;
  KXFloat y = 0;
  KXFloat z = 0;

  constexpr KXVector3() = default;
  constexpr KXVector3(KXFloat ax, KXFloat ay, KXFloat az) : x(ax), y(ay), z(az) {}

  KXVector3 operator+(KXVector3 const& o) const { return {x + o.x, y + o.y, z + o.z}; }
  KXVector3 operator-(KXVector3 const& o) const { return {x - o.x, y - o.y, z - o.z}; }
  KXVector3 operator-() const { return {-x, -y, -z}; }
  KXVector3 operator*(KXFloat f) const { return {x * f, y * f, z * f}; }
  KXVector3 operator/(KXFloat f) const { return {x / f, y / f, z / f}; }
  KXVector3& operator+=(KXVector3 const& o) { x += o.x; y += o.y; z += o.z; return *this; }
  KXVector3& operator-=(KXVector3 const& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  KXVector3& operator*=(KXFloat f) { x *= f; y *= f; z *= f; return *this; }
  /// Divides each coordinate; a zero divisor is not tested.
  KXVector3& operator/=(KXFloat f) { x /= f; y /= f; z /= f; return *this; }
  bool operator==(KXVector3 const& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(KXVector3 const& o) const { return !(*this == o); }

  /// The dot product.
  KXFloat Dot(KXVector3 const& o) const { return x * o.x + y * o.y + z * o.z; }
  /// The cross product this × o.
  KXVector3 Cross(KXVector3 const& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  KXFloat GetSquareLength() const { return x * x + y * y + z * z; }
  KXFloat GetLength() const { return std::sqrt(GetSquareLength()); }

  /// Scales to unit length (multiplies by 1/length); a zero vector is not tested.
  void Normalize() {
    KXFloat inv = 1.0f / GetLength();
    x *= inv;
    y *= inv;
    z *= inv;
  }
};

inline KXVector3 operator*(KXFloat f, KXVector3 const& v) { return v * f; }
