#pragma once
// KXDPoint2: a 2D position of the modelling side in double precision
// (millimetres). The difference of two points is a KXDVector2.

#include "KXDVector2.h"

class KXDPoint2 {
 public:
  KXDouble x = 0;
  KXDouble y = 0;

  constexpr KXDPoint2() = default;
  constexpr KXDPoint2(KXDouble ax, KXDouble ay) : x(ax), y(ay) {}

  KXDVector2 operator-(KXDPoint2 const& o) const { return {x - o.x, y - o.y}; }
  KXDPoint2 operator+(KXDVector2 const& v) const { return {x + v.x, y + v.y}; }
  KXDPoint2 operator-(KXDVector2 const& v) const { return {x - v.x, y - v.y}; }
  KXDPoint2& operator+=(KXDVector2 const& v) { x += v.x; y += v.y; return *this; }
  KXDPoint2& operator-=(KXDVector2 const& v) { x -= v.x; y -= v.y; return *this; }
  bool operator==(KXDPoint2 const& o) const { return x == o.x && y == o.y; }
  bool operator!=(KXDPoint2 const& o) const { return !(*this == o); }

  /// (0, 0).
  static KXDPoint2 const Origin;
};

inline KXDPoint2 const KXDPoint2::Origin{};
