#pragma once
// KXPathServices: tests on plan polylines given as lists of KXDPoint2. A
// closed polyline repeats its first point at the end; two points are the same
// when they differ by less than 0.1 mm in x and in y. Tests return 1 for true
// and 0 for false.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXTList.h"

class KXPathServices {
 public:
  /// 1 when the polyline has at least 4 points and its last point is the
  /// same as its first.
  static int IsClosed(KXTList<KXDPoint2> const& polyline);
  /// Appends the points in reverse order to out (not cleared first).
  static void Invert(KXTList<KXDPoint2> const& polyline, KXTList<KXDPoint2>& out);
  /// Reverses the list in place.
  static void Invert(KXTList<KXDPoint2>& polyline);
  /// The extents along the unit direction d (u = p·d) and across it
  /// (v = p·(−d.y, d.x)): min receives the smallest u and v, max the largest;
  /// an empty polyline leaves (1e20, 1e20) and (−1e20, −1e20).
  static void GetMinMax(KXTList<KXDPoint2> const& polyline, KXDVector2 const& d, KXDPoint2& min, KXDPoint2& max);
  /// 1 when the point is inside the polygon's points first … last − 1 by the
  /// sum of winding angles, or within 0.1 of one of them, or (only when
  /// onBorder is given) on an edge. first = −1 means 0 and last = −1 the
  /// count. *onBorder, when given, is set to 1 when the point lies within 0.1
  /// of a point after the first or on an edge, else 0.
  static int IsInside(KXTList<KXDPoint2> const& polygon, KXDPoint2 const& point, int first = -1, int last = -1,
                      int* onBorder = nullptr);
  /// 1 when every point of the other polyline is inside (as above); 0 for an
  /// empty other polyline.
  static int IsInside(KXTList<KXDPoint2> const& polygon, KXTList<KXDPoint2> const& other, int first = -1,
                      int last = -1);
  /// 1 when the point is inside the planar 3D polygon seen along the normal.
  static int IsInside(KXTList<KXDPoint3> const& polygon, KXDPoint3 const& point, KXDVector3 const& normal);
  /// 1 when an edge of the polyline crosses the segment p1 p2 strictly after
  /// p1 and before p2; the crossing is written when crossing is not null.
  static int Intersect(KXTList<KXDPoint2> const& polyline, KXDPoint2 const& p1, KXDPoint2 const& p2,
                       KXDPoint2* crossing = nullptr);
  /// 1 when some segment of the other polyline crosses the first as above.
  static int Intersect(KXTList<KXDPoint2> const& polyline, KXTList<KXDPoint2> const& other);
  /// The signed angle the polygon subtends at its first point: positive for a
  /// counter-clockwise polygon, negative for a clockwise one, 0 with fewer
  /// than 3 points.
  static KXDouble GetOrientation(KXTList<KXDPoint2> const& polygon);
  /// The same kind of sum, one point shorter; appends to indices (when not
  /// null) the points at which the fan turns left by about a right angle.
  static KXDouble GetOrientation(KXTList<KXDPoint2> const& polygon, KXTList<KXInteger>* indices);

 private:
  static KXDouble _Fan(KXTList<KXDPoint2> const& polygon, KXInteger end, KXTList<KXInteger>* indices, bool withList);
};
