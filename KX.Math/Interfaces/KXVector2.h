#pragma once
// KXVector2: a 2D direction or displacement in single precision, as used by
// widget layout and 2D drawing. Angles are radians, positive counter-clockwise.

#include <cmath>

#include "KXTypes.h"

class KXVector2 {
 public:
  KXFloat x = 0;
  KXFloat y = 0;

  constexpr KXVector2() = default;
  constexpr KXVector2(KXFloat ax, KXFloat ay) : x(ax), y(ay) {}

  KXVector2 operator+(KXVector2 const& o) const { return {x + o.x, y + o.y}; }
  KXVector2 operator-(KXVector2 const& o) const { return {x - o.x, y - o.y}; }
  KXVector2 operator-() const { return {-x, -y}; }
  KXVector2 operator*(KXFloat f) const { return {x * f, y * f}; }
  KXVector2 operator/(KXFloat f) const { return {x / f, y / f}; }
  KXVector2& operator+=(KXVector2 const& o) { x += o.x; y += o.y; return *this; }
  KXVector2& operator-=(KXVector2 const& o) { x -= o.x; y -= o.y; return *this; }
  KXVector2& operator*=(KXFloat f) { x *= f; y *= f; return *this; }
  KXVector2& operator/=(KXFloat f) { x /= f; y /= f; return *this; }
  bool operator==(KXVector2 const& o) const { return x == o.x && y == o.y; }
  bool operator!=(KXVector2 const& o) const { return !(*this == o); }

  /// The dot product.
  KXFloat Dot(KXVector2 const& o) const { return x * o.x + y * o.y; }
  /// x·o.y − y·o.x: positive when o lies counter-clockwise from this vector.
  KXFloat Cross(KXVector2 const& o) const { return x * o.y - y * o.x; }
  KXFloat GetSquareLength() const { return x * x + y * y; }
  KXFloat GetLength() const { return std::sqrt(GetSquareLength()); }

  /// Scales to unit length (multiplies by 1/length); a zero vector is not tested.
  void Normalize() {
    KXFloat inv = 1.0f / GetLength();
    x *= inv;
    y *= inv;
  }

  /// (cos a, sin a).
  static KXVector2 FromAngle(KXFloat a);
  /// The polar angle in (−π, π]; a vector with x exactly 0 gives +π/2 when
  /// y > 0 and −π/2 otherwise (the null vector included).
  KXFloat GetAngle() const;
  /// Signed angle from this unit vector to another unit vector, in (−π, π],
  /// positive counter-clockwise. A dot product at or below −1 gives π only
  /// when it lies within 0.1 of −1, else 0.
  KXFloat GetAngle(KXVector2 const& other) const;
};

inline KXVector2 operator*(KXFloat f, KXVector2 const& v) { return v * f; }
