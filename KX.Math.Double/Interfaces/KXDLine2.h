#pragma once
// KXDLine2: the implicit 2D line a·x + b·y + c = 0 with (a, b) a unit normal,
// in double precision. The line's direction is (b, −a); the value
// a·x + b·y + c of a point is its signed distance to the line.

#include "KXDPoint2.h"
#include "KXTList.h"

class KXDLine2 {
 public:
  KXDouble a = 0;
  KXDouble b = 0;
  KXDouble c = 0;

  constexpr KXDLine2() = default;
  /// The line through p1 and p2 (SetInfo with the direction p2 − p1).
  KXDLine2(KXDPoint2 const& p1, KXDPoint2 const& p2) { SetInfo(p1, p2 - p1); }
  KXDLine2(KXDouble x1, KXDouble y1, KXDouble x2, KXDouble y2) : KXDLine2(KXDPoint2(x1, y1), KXDPoint2(x2, y2)) {}

  /// The line through the point along the direction: the normal is
  /// (−d.y, d.x)/|d|, or (0, 1) when |d| ≤ 1e−5; c = −(normal · point).
  void SetInfo(KXDPoint2 const& point, KXDVector2 const& direction);
  /// The signed distance a·x + b·y + c of a point.
  KXDouble GetValue(KXDPoint2 const& p) const { return a * p.x + b * p.y + c; }
  KXDVector2 GetDirection() const { return {b, -a}; }

  /// Intersects the ray p + t·v with the line, s being the line's value at p:
  /// 1 with the crossing q and dist = |q − p|; 0 when the ray is parallel
  /// (|n·v| ≤ 0.001).
  int Intersect(KXDPoint2 const& p, KXDVector2 const& v, KXDouble s, KXDPoint2& q, KXDouble& dist) const;
  /// The crossing with another line: 1 with the point and the distance from
  /// this line's point at x = 0 (or y = 0); 0 when parallel or degenerate.
  int Intersect(KXDLine2 const& other, KXDPoint2& q, KXDouble& dist) const;
  /// The points where the line meets a circle: 0, 1 (p1 only) or 2.
  int IntersectWithCircle(KXDPoint2 const& centre, KXDouble radius, KXDPoint2& p1, KXDPoint2& p2) const;
  /// Appends where the line meets the border lines of the box, each accepted
  /// with a margin of 1e−5 (a corner can be added twice).
  void IntersectBox(KXDouble minX, KXDouble minY, KXDouble maxX, KXDouble maxY, KXTList<KXDPoint2>& points) const;
};
