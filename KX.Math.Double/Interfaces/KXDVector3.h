#pragma once
// KXDVector3: a 3D direction or displacement of the modelling side in double
// precision. The cross product is right-handed.

#include <cmath>

#include "KXString.h"
#include "KXTypes.h"

class KXDVector3 {
 public:
  KXDouble x = 0;
  KXDouble y = 0;
  KXDouble z = 0;

  constexpr KXDVector3() = default;
  constexpr KXDVector3(KXDouble ax, KXDouble ay, KXDouble az) : x(ax), y(ay), z(az) {}

  KXDVector3 operator+(KXDVector3 const& o) const { return {x + o.x, y + o.y, z + o.z}; }
  KXDVector3 operator-(KXDVector3 const& o) const { return {x - o.x, y - o.y, z - o.z}; }
  KXDVector3 operator-() const { return {-x, -y, -z}; }
  KXDVector3 operator*(KXDouble f) const { return {x * f, y * f, z * f}; }
  KXDVector3 operator/(KXDouble f) const { return {x / f, y / f, z / f}; }
  KXDVector3& operator+=(KXDVector3 const& o) { x += o.x; y += o.y; z += o.z; return *this; }
  KXDVector3& operator-=(KXDVector3 const& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  KXDVector3& operator*=(KXDouble f) { x *= f; y *= f; z *= f; return *this; }
  /// Divides each coordinate; a zero divisor is not tested.
  KXDVector3& operator/=(KXDouble f) { x /= f; y /= f; z /= f; return *this; }
  bool operator==(KXDVector3 const& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(KXDVector3 const& o) const { return !(*this == o); }

  /// The dot product.
  KXDouble Dot(KXDVector3 const& o) const { return x * o.x + y * o.y + z * o.z; }
  /// The cross product this × o.
  KXDVector3 Cross(KXDVector3 const& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  KXDouble GetSquareLength() const { return x * x + y * y + z * z; }
  KXDouble GetLength() const { return std::sqrt(GetSquareLength()); }

  /// Divides by the length; a zero vector is not tested.
  void Normalize() { *this /= GetLength(); }
  /// A normalised copy, or (1, 0, 0) when the length is below 1e−5.
  KXDVector3 SafeNormalized() const;
  /// Normalises, then snaps to a coordinate axis when a coordinate lies beyond
  /// ±0.999999999999 (x tested first, then y, then z).
  void NormalizeAndAjust();
  /// The unsigned angle between unit vectors in [0, π].
  KXDouble GetAbsoluteAngle(KXDVector3 const& other) const;
  /// The angle from this unit vector to the other in [0, 2π), counter-clockwise
  /// seen from the tip of the reference normal.
  KXDouble GetAngle_0_2PI(KXDVector3 const& other, KXDVector3 const& normal) const;
  /// 1 when |this × other|² < 1e−5·|this|²·|other|², else 0.
  int IsColinear(KXDVector3 const& other) const;
  /// Two directions perpendicular to the direction, not normalised:
  /// dirX = (y, −x, 0) and dirY = direction × dirX; near the Z axis (|x| and
  /// |y| at most 0.1) dirX = (±1, 0, 0) by the sign of z and dirY = (0, 1, 0).
  static void GetDirXAndDirY(KXDVector3 const& direction, KXDVector3& dirX, KXDVector3& dirY);
  /// "( x , y , z )" with each coordinate as KXString::Format writes a double.
  KXString GetDescription() const;
};

inline KXDVector3 operator*(KXDouble f, KXDVector3 const& v) { return v * f; }
