#pragma once
// KXPoint2: a 2D position in single precision. The difference of two points
// is a KXVector2; a point minus KXPoint2::Origin has the same coordinates.

#include "KXVector2.h"

class KXPoint2 {
 public:
  KXFloat x = 0;
  KXFloat y = 0;

  constexpr KXPoint2() = default;
  constexpr KXPoint2(KXFloat ax, KXFloat ay) : x(ax), y(ay) {}

  KXVector2 operator-(KXPoint2 const& o) const { return {x - o.x, y - o.y}; }
  KXPoint2 operator+(KXVector2 const& v) const { return {x + v.x, y + v.y}; }
  KXPoint2 operator-(KXVector2 const& v) const { return {x - v.x, y - v.y}; }
  KXPoint2& operator+=(KXVector2 const& v) { x += v.x; y += v.y; return *this; }
  KXPoint2& operator-=(KXVector2 const& v) { x -= v.x; y -= v.y; return *this; }
  bool operator==(KXPoint2 const& o) const { return x == o.x && y == o.y; }
  bool operator!=(KXPoint2 const& o) const { return !(*this == o); }

  /// (0, 0).
  static KXPoint2 const Origin;
};

inline KXPoint2 const KXPoint2::Origin{};
