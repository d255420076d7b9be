#pragma once
// KXGeomBSpline: the kernel's non-rational B-spline curve in model space.
// Above all the full circles and ellipses from which the B-spline surfaces
// build their cylinders, cones, spheres and tori (a quadratic polygon of 17
// control points and 20 knots from 0 to 2π, the parameter being the angle
// from the X axis); a free-form curve is assembled knot by knot and point by
// point. Type codes 29 (free form), 23 (circle), 24 (ellipse); the kernel's
// curve and item operations reach it through those codes.
//
// Parameters are knot values everywhere except in GetPoint and
// Get3DPosition, which take a fraction of the knot range (0 at the first
// knot, 1 at the last). The curve is never written to the kernel XML.

#include "KXDBox.h"
#include "KXDPoint3.h"
#include "KXDTransform3.h"
#include "KXGeomCurve3D.h"
#include "KXString.h"
#include "KXTList.h"

class KXXmlDom;

class KXGeomBSpline : public KXGeomCurve3D {
  KX_DECLARE_TYPE()

 public:
  /// What the curve stands for; drives the description.
  enum Kind { KindNone = 0, KindFree = 1, KindLine = 2, KindCircle = 3, KindEllipse = 4 };

  /// An empty curve: kind 0, tag −1, type 29.
  KXGeomBSpline();
  /// A copy of the other's item data, lists, kind and circle data.
  explicit KXGeomBSpline(R<KXGeomBSpline> const& other);
  ~KXGeomBSpline() override;

  /// Inserts a knot at the index (0 to the count); kind 1, type 29. 0 when
  /// the list grew by one; 1 for an index outside the list
  /// ("AddKnot.InvalidIndex").
  [[nodiscard]] int AddKnot(double value, int index);
  /// Inserts a control point at the index; as AddKnot
  /// ("AddControlPoint.InvalidIndex").
  [[nodiscard]] int AddControlPoint(KXDPoint3 const& point, int index);
  /// Kind 0 and both lists emptied; with reset non-zero the item is cleared
  /// too (tag −999, type −1).
  void ClearBSpline(int reset);

  /// The quadratic ellipse of centre, axes (stored as given) and radii:
  /// kind 4, type 24. 1 when a radius is below 1e−10: the lists are then
  /// empty and kind, type and circle data as they were.
  [[nodiscard]] int CreateFromEllipse(KXDPoint3 centre, KXDVector3 xAxis, KXDVector3 yAxis, double radX, double radY);
  /// The ellipse form with both radii equal: kind 3, type 23; 1 as
  /// CreateFromEllipse, changing nothing more.
  [[nodiscard]] int CreateFromCircle(KXDPoint3 centre, KXDVector3 xAxis, KXDVector3 yAxis, double radius);

  /// Replaces the list's content with the knots, or the control points.
  void GetKnots(KXTList<double>& knots) const;
  void GetControlPoints(KXTList<KXDPoint3>& points) const;
  /// The first and last knot; untouched without knots.
  void GetLimits(double& lo, double& hi) const;
  /// 1 when the last control point lies within 1e−5 of the first; lo and hi
  /// receive the knot range. 0 with fewer than two control points.
  int IsClosed(double& lo, double& hi) const;

  /// The point at the fraction x (clamped to 0..1) of the knot range: the
  /// first control point up to 1e−10, the last from 0.9999999999. 1 when
  /// the curve is invalid (its validity error recorded, the point untouched).
  [[nodiscard]] int GetPoint(double x, KXDPoint3& point) const;
  /// The same as GetPoint.
  [[nodiscard]] int Get3DPosition(double x, KXDPoint3& point) const;
  /// The point and the unit tangent at the knot value t (the tangent from
  /// points 1e−5 on either side, one-sided at the ends; left unnormalised
  /// when shorter than 1e−5). The third argument is not written.
  void GetDerivative(double t, KXDPoint3& point, KXDVector3& tangent, KXDVector3* second) const;
  /// Points along [t0, t1] (clamped to the knots) for tessellation: a
  /// uniform pass of step tol (a quarter of the range in mode 1), then in
  /// every mode but 0 midpoints where the sag exceeds tol. params is emptied
  /// and receives the parameters (none in mode 0); points are appended.
  /// Nothing for an invalid curve, a range below 1e−5 or a step ≤ 0.
  void GetPoints(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint3>& points, double t0,
                 double t1) const;
  /// The distance from m to the line through a and b (0 for a chord below 1e−10).
  double GetSag(KXDPoint3 const& a, KXDPoint3 const& m, KXDPoint3 const& b) const;
  /// Always the empty box.
  void Get3DBox(double t0, double t1, KXDBox& box) const;
  /// Moves the curve; the radii take the axes' scales and the axes become unit.
  [[nodiscard]] int Transform3D(KXDTransform3 const& t);
  /// 0 when the lists make a curve; otherwise 1 with "IsValid.*" recorded
  /// (appended and every check made when append is non-zero).
  [[nodiscard]] int IsValid(short append) const;
  /// " [ BS_12 : Deg=2 ,NbPts=17 ,NbK=20 ,center(...) ... => circ ] ".
  void GetDescription(KXString& out) const;
  /// Writes nothing and returns 1: the curve has no XML form.
  [[nodiscard]] int StreamGeomData(KXXmlDom& element) const;

  /// The fields, in declaration order.
  int kind = KindNone;
  KXTList<KXDPoint3> controlPoints;
  KXTList<double> knots;
  double radX = 0;
  double radY = 0;
  KXDPoint3 centre;
  KXDVector3 xAxis;
  KXDVector3 yAxis;

 private:
  /// The point at the knot value t with exact ends, for a valid curve.
  void EvaluateAt(double t, KXDPoint3& point) const;
};
