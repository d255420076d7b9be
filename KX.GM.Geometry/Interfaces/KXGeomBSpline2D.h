#pragma once
// KXGeomBSpline2D: the kernel's non-rational B-spline curve in the (u, v)
// parameter plane of its support surface (the item's support; without one
// the plane coordinates are model coordinates with z = 0). It stands for
// straight segments (type 12), full circles (13) and ellipses (14), in the
// quadratic form of the 3D curve, and free-form curves (19). Edges carry
// such curves on their faces' surfaces; the kernel XML holds them.
//
// Parameters are knot values (for circles and ellipses the angle in radians
// from the X axis towards the Y axis, 0 to 2π). Evaluation holds no state,
// so any number of curves may be evaluated at once.

#include "KXDBox.h"
#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXDTransform2.h"
#include "KXGeomCurve2D.h"
#include "KXString.h"
#include "KXTList.h"

class KXGeomLine2D;
class KXGeomSurf;
class KXXmlDom;

class KXGeomBSpline2D : public KXGeomCurve2D {
  KX_DECLARE_TYPE()

 public:
  /// What the curve stands for; written as the XML attribute "TypeBS".
  enum Kind { KindNone = 0, KindFree = 1, KindSegment = 2, KindCircle = 3, KindEllipse = 4 };

  /// An empty curve: kind 0, tag −1, type 19.
  KXGeomBSpline2D();
  /// A free-form curve (kind 1) of copies of the lists on the surface.
  KXGeomBSpline2D(KXTList<KXDPoint2> const& points, KXTList<double> const& knots, R<KXGeomSurf> const& surface);
  /// A copy of the other's item data (support included), lists, kind and
  /// circle data.
  explicit KXGeomBSpline2D(R<KXGeomBSpline2D> const& other);
  ~KXGeomBSpline2D() override;

  /// Inserts a knot at the index (0 to the count); kind 1, type 19. 0 when
  /// the list grew by one; 1 for an index outside the list
  /// ("AddKnot.InvalidIndex").
  [[nodiscard]] int AddKnot(double value, int index);
  /// Inserts a control point; as AddKnot ("AddControlPoint.InvalidIndex").
  [[nodiscard]] int AddControlPoint(KXDPoint2 point, int index);
  /// Kind 0 and both lists emptied; with reset non-zero the item is cleared
  /// too (tag −999, type −1, no support), otherwise only the support is
  /// dropped.
  void ClearBSpline2D(int reset);
  /// Appends the points and knots, sets the surface, kind 1, type 19.
  void SetInfo(KXTList<KXDPoint2> const& points, KXTList<double> const& knots, R<KXGeomSurf> const& surface);

  /// The segment a-b of degree 1 (kind 2, type 12). 1, with the lists empty,
  /// when the points are closer than 0.1 in both coordinates. The surface is
  /// set either way.
  [[nodiscard]] int CreateFromSegment(KXDPoint2 a, KXDPoint2 b, R<KXGeomSurf> const& surface);
  /// The quadratic circle (kind 3, type 13, even when it fails). 1, with the
  /// lists empty, for a radius below 1e−10.
  [[nodiscard]] int CreateFromCircle(KXDPoint2 centre, KXDVector2 xAxis, KXDVector2 yAxis, double radius,
                                     R<KXGeomSurf> const& surface);
  /// The quadratic ellipse (kind 4, type 14). 1, with the lists empty and
  /// kind and type unchanged, for a radius below 1e−10.
  [[nodiscard]] int CreateFromEllipse(KXDPoint2 centre, KXDVector2 xAxis, KXDVector2 yAxis, double radX, double radY,
                                      R<KXGeomSurf> const& surface);
  /// The cubic through the points with the given unit tangents, one piece
  /// per pair of points, the handles a factor (0.01 to 0.5) of the chords
  /// long. 1 with "CreateFromPointsAndDirs2D.BadInputs" when the counts
  /// differ or there are fewer than two points.
  [[nodiscard]] int CreateFromPointsAndDirs2D(KXTList<KXDPoint2> const& points, KXTList<KXDVector2> const& dirs,
                                              double factor);
  /// Replaces the knots by a uniform vector of the degree from 0 to 1 (kind
  /// 1, type 19); nothing when it already has that many knots or the degree
  /// does not fit the control points.
  void ModifyDegree(int degree);

  /// Replaces the list's content with the knots.
  void GetKnots(KXTList<double>& knots) const;
  /// Appends the control points.
  void GetControlPoints(KXTList<KXDPoint2>& points) const;
  /// Appends the control points mapped through the surface.
  void GetControlPoints3D(KXTList<KXDPoint3>& points) const;
  /// The first and last control point; untouched with fewer than two.
  void GetExtremities(KXDPoint2& first, KXDPoint2& last) const;
  /// RadX, centre and axes, whatever the kind.
  void GetCircle2D(double& radius, KXDPoint2& centre, KXDVector2& xAxis, KXDVector2& yAxis) const;
  /// Both radii, centre and axes, whatever the kind.
  void GetCanonic2D(double& radX, double& radY, KXDPoint2& centre, KXDVector2& xAxis, KXDVector2& yAxis) const;
  /// The first and last knot; untouched without knots.
  void GetLimits(double& lo, double& hi) const;

  /// The point at the knot value t: the first control point up to the first
  /// knot + 1e−10, the last one from the last knot − 1e−10, (−999, −999)
  /// where the span leaves the control polygon. The point is left as it was
  /// on a curve without knots or control points. No validity check; 0.
  int FastGetPoint(double t, KXDPoint2& point) const;
  int GetPoint(double t, KXDPoint2& point) const { return FastGetPoint(t, point); }
  int Get2DPosition(double t, KXDPoint2& point) const { return FastGetPoint(t, point); }
  /// The point and the unit tangent at t (from points 1e−5 on either side,
  /// one-sided at the ends), and when asked a unit normal: the tangent turned
  /// a quarter turn counter-clockwise, negated when its angle to the first
  /// half-chord is below the single-precision π/2, which for any but the
  /// sharpest bends leaves the tangent turned clockwise. 1 when the tangent could be normalised (squared length at
  /// least 1e−10), else 0 with the tangent as found.
  int Get2DDerivative(double t, KXDPoint2& point, KXDVector2& tangent, KXDVector2* normal) const;
  /// The distance from m to the line through a and b in the plane, and of
  /// their images through the surface.
  double GetSag(KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) const;
  double GetSag3D(KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) const;
  /// Points along [t0, t1] (clamped to the knots): a uniform pass of step
  /// tol (a quarter of the range in modes 1 and 11), then, in every mode but
  /// 0, midpoints where the sag (in space in mode 11) exceeds tol. params is
  /// emptied and receives the parameters (none in mode 0); points are
  /// appended. Nothing for an invalid curve, a range below 1e−5 or a step ≤ 0.
  void GetPoints(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint2>& points, double t0,
                 double t1) const;
  /// GetPoints in mode + 10, the points mapped through the surface and
  /// appended.
  void GetPoints3D(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint3>& points, double t0,
                   double t1) const;
  /// The plane box: of the points at t0 and t1 for a segment, of the centre
  /// widened by the (larger) radius for a circle or an ellipse, of the
  /// control points for a free form; z 0.
  void Get2DBox(double t0, double t1, KXDBox& box) const;
  /// 1 when the ends meet in model space (within 1e−5); lo and hi receive
  /// the knot range.
  int IsClosed3D(double& lo, double& hi) const;
  /// Always 0 with "IsEqual.NotYetImplemented".
  int IsEqual(R<KXGeomBSpline2D> const& other) const;
  /// Moves the curve in the plane; the radii take the axes' scales and the
  /// axes become unit. 0.
  [[nodiscard]] int Transform2D(KXDTransform2 const& t);
  /// 0 when the lists make a curve; otherwise 1 with "IsValid.*" recorded
  /// (appended and every check made when append is non-zero).
  [[nodiscard]] int IsValid(short append) const;
  /// " [ BS_C2D_4 : Plane_1 ,center(1,1) ,X(2,0) ,Y(0,2) => circ ] ".
  void GetDescription(KXString& out) const;
  /// Sets the curve's XML attributes on the element: "TypeBS", then the two
  /// points of a segment, the centre, radii and axes of a circle or an
  /// ellipse, or "Knots" and "ContPts". 0.
  [[nodiscard]] int StreamGeomData(KXXmlDom& element) const;

  // Projection and intersection in the plane.

  /// The parameter of a unit direction in the circle's or ellipse's frame.
  double GetAngle(KXDVector2 const& direction) const;
  /// Local search, from t0, of the parameter nearest to q; p and t receive
  /// the point and its parameter. Returns the squared distance.
  double RefinePointOn(KXDPoint2 const& q, double t0, KXDPoint2& p, double& t, double step, double tol) const;
  /// The parameter of q's projection on a circle, an ellipse or a free form:
  /// 1, or 0 (t = 0) at a circle's centre and, with
  /// "ProjectOn.NotYetImplemented", for a segment or a curve without samples.
  [[nodiscard]] int ProjectOn(KXDPoint2 const& q, double& t) const;
  /// The projected point on a circle or an ellipse: ProjectOn's result;
  /// 0 with "Project.NotYetImplemented" for other kinds.
  [[nodiscard]] int Project(KXDPoint2 const& q, KXDPoint2& p) const;
  /// The distance from q to a circle; −999 with
  /// "Distance2D.NotYetImplemented" for other kinds.
  double Distance2D(KXDPoint2 const& q) const;
  /// Appends the crossings with the line whose parameter on this curve lies
  /// within [t0, t1] (± 1e−5, clamped); returns their number.
  int IntersectLine2D(double t0, double t1, R<KXGeomLine2D> const& line, KXTList<double>& paramsOnThis,
                      KXTList<double>& paramsOnLine, KXTList<short>& codes) const;
  /// Appends the crossings, contacts and overlap ends of two circles;
  /// returns their number (0 unless both are circles).
  int IntersectCircleXCircle(R<KXGeomBSpline2D> const& other, KXTList<double>& paramsOnThis,
                             KXTList<double>& paramsOnOther, KXTList<short>& codes) const;
  /// Appends the intersections with another curve whose parameter on this
  /// curve lies within [t0, t1], refined; returns their number. Only two
  /// circles are intersected; 0 with "IntersectBSpline2D.InvalidInput" for
  /// a null curve.
  int IntersectBSpline2D(double t0, double t1, R<KXGeomBSpline2D> const& other, KXTList<double>& paramsOnThis,
                         KXTList<double>& paramsOnOther, KXTList<short>& codes) const;

  /// The fields, in declaration order.
  int kind = KindNone;
  KXTList<KXDPoint2> controlPoints;
  KXTList<double> knots;
  double radX = 0;
  double radY = 0;
  KXDPoint2 centre;
  KXDVector2 xAxis;
  KXDVector2 yAxis;

 private:
  /// The surface's point at (u, v), or (u, v, 0) without a surface.
  KXDPoint3 MapToSpace(KXDPoint2 const& uv) const;
  /// GetPoints with the parameters recorded in every mode.
  void Sample(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint2>& points, double t0, double t1) const;
  /// The free-form projection: the nearest sample, then the local search.
  int ProjectOnFreeForm(KXDPoint2 const& q, double& t) const;
};
