#pragma once
// KXBox: an axis-aligned box of the 3D side in single precision, with the
// picking tests against rays and triangles. Empty when min.x > max.x; a new
// box is empty, (1, 1, 1) to (−1, −1, −1).

#include <cmath>

#include "KXPoint3.h"
#include "KXSphere.h"

class KXBox {
 public:
  KXPoint3 min{1, 1, 1};
  KXPoint3 max{-1, -1, -1};

  constexpr KXBox() = default;
  constexpr KXBox(KXPoint3 const& lo, KXPoint3 const& hi) : min(lo), max(hi) {}

  bool IsEmpty() const { return min.x > max.x; }
  /// Grows the box to hold the point: an empty box becomes the point itself.
  void Extend(KXPoint3 const& p) {
    if (IsEmpty()) {
      min = max = p;
      return;
    }
    min = KXPoint3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
    max = KXPoint3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
  }

  /// 1 when the boxes overlap on all three axes, closed intervals (touching
  /// counts), no tolerance; 0 otherwise.
  int Intersect(KXBox const& other) const;
  /// The bounding sphere: centre at the middle, radius half the diagonal; an
  /// empty box gives radius −1 and centre (0, 0, 0).
  KXSphere GetBS() const;
  /// Ray against box (slab method): 0 for a hit, with distance set to the entry
  /// distance (0 when the origin is inside); 1 for a miss, distance unchanged.
  /// A positive distance on entry is the largest distance that counts.
  [[nodiscard]] int LineIntersection(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance) const;
  /// The same with the reciprocals of the direction's components given by the
  /// caller (for many boxes against one ray).
  [[nodiscard]] int LineIntersection(KXPoint3 const& origin, KXVector3 const& direction, KXVector3 const& inverse,
                                     KXFloat& distance) const;
  /// Separating-axis triangle–box test: 0 when the triangle and the box
  /// overlap, 1 when they do not.
  [[nodiscard]] int TriangleIntersection(KXPoint3 const& p1, KXPoint3 const& p2, KXPoint3 const& p3) const;
};

/// 1 when the plane normal·x + d = 0 cuts the box centred at the origin with
/// the given half sizes, 0 otherwise.
int planeBoxOverlap(KXFloat const normal[3], KXFloat d, KXFloat const halfSize[3]);
