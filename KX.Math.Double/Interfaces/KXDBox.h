#pragma once
// KXDBox: an axis-aligned box of the modelling side in double precision.
// Empty when min.x > max.x; a new box is empty, (1, 1, 1) to (−1, −1, −1).
// Overlap tests allow the model's proximity of 0.1 mm.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXSphere.h"

class KXDBox {
 public:
  KXDPoint3 min{1, 1, 1};
  KXDPoint3 max{-1, -1, -1};

  constexpr KXDBox() = default;
  constexpr KXDBox(KXDPoint3 const& lo, KXDPoint3 const& hi) : min(lo), max(hi) {}

  bool IsEmpty() const { return min.x > max.x; }

  /// Grows the box to hold the point; an empty box becomes the point.
  KXDBox& operator+=(KXDPoint3 const& p);
  /// Grows the box to hold the other box's corners unless the other is empty.
  KXDBox& operator+=(KXDBox const& other);
  /// 1 unless on some axis one box lies more than 0.1 beyond the other.
  int Intersect(KXDBox const& other) const;
  /// The same on X and Y only.
  int Intersect2D(KXDBox const& other) const;
  /// The single-precision bounding sphere: centre the middle, radius half the
  /// diagonal; an empty box gives radius −1.
  KXSphere GetBS() const;
  /// 1 when the 2D ray meets the XY rectangle ahead of the origin; invX and
  /// invY are 1/direction.x and 1/direction.y.
  int Intersect2DRay(KXDPoint2 const& origin, KXDVector2 const& direction, KXDouble invX, KXDouble invY) const;
  /// 1 when the parameters t at which origin + t·direction lies inside the XY
  /// rectangle overlap the open interval (from, to).
  int Intersect2DLine(KXDPoint2 const& origin, KXDVector2 const& direction, int from, int to) const;
  /// 1 when the point lies inside the box, or when the plane through the point
  /// with that normal separates the corners of the box grown by 1e−5.
  int Intersect(KXDPoint3 const& point, KXDVector3 const& normal) const;
};
