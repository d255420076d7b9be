#pragma once
// KXGeomLine2D: an unbounded straight line in the (u, v) parameters of its
// support surface, p(t) = o + t·d with d unit: the curve of the straight edges
// that lie on a surface. [tMin, tMax] is the stretch of the line inside the
// support's parameter rectangle: [-1e9, 1e9] without support or on a plane,
// empty (1e9, -1e9) when the line misses the rectangle or was cleared.
//
// Crossings with other lines and rays go through the slope form of GetInfo
// (v = slope·u + intercept, a slope of 1e10 marking the vertical line
// u = intercept), and two lines closer than 0.1 count as one.

#include "KXGeomCurve2D.h"

class KXGeomBSpline2D;

class KXGeomLine2D : public KXGeomCurve2D {
  KX_DECLARE_TYPE()

 public:
  /// Code 11, o = (0, 0), d = (1, 0), no support, [-1e9, 1e9].
  KXGeomLine2D();
  /// Code 11, SetInfo(p1, p2, surface).
  KXGeomLine2D(KXDPoint2 const& p1, KXDPoint2 const& p2, R<KXGeomSurf> const& surface);
  /// Code 11, SetInfo(origin, direction, surface).
  KXGeomLine2D(KXDPoint2 const& origin, KXDVector2 const& direction, R<KXGeomSurf> const& surface);
  /// The source's item data, o, d and limits.
  explicit KXGeomLine2D(R<KXGeomLine2D> const& src);

  /// Support = surface, o = origin, d = direction made unit and snapped onto
  /// an axis within 1e-12; the limits on the support are computed again.
  void SetInfo(KXDPoint2 const& origin, KXDVector2 const& direction, R<KXGeomSurf> const& surface);
  /// The same with o = p1 and d along p2 − p1.
  void SetInfo(KXDPoint2 const& p1, KXDPoint2 const& p2, R<KXGeomSurf> const& surface);
  /// o = origin, then the limits are computed again.
  void SetStart(KXDPoint2 const& origin);
  /// The stretch of the line inside the support's parameter rectangle.
  void ComputeLimitsOnSupport();
  void GetLimitsOnSupport(double& tmin, double& tmax) const {
    tmin = _tMin;
    tmax = _tMax;
  }
  KXDPoint2 const& GetOrigin() const { return _origin; }
  KXDVector2 const& GetDirection() const { return _direction; }

  /// The slope form v = slope·u + intercept; a vertical line gives slope
  /// 1e10 and intercept o.x, a horizontal one slope 0 and intercept o.y.
  void GetInfo(double& slope, double& intercept) const {
    slope = _slope;
    intercept = _intercept;
  }
  void Get2DPosition(double t, KXDPoint2& out) const { out = _origin + _direction * t; }
  void Get2DPosition(double t, double& u, double& v) const {
    u = _origin.x + t * _direction.x;
    v = _origin.y + t * _direction.y;
  }
  /// point = p(t), first = d, second (when given) = 0.
  void Get2DDerivative(double t, KXDPoint2& point, KXDVector2& first, KXDVector2* second) const;
  /// The box of p(t1) and p(t2) (z = 0) widened by 0.1 on every side.
  void Get2DBox(double t1, double t2, KXDBox& box) const;
  double ProjectOn(KXDPoint2 const& p) const { return (p - _origin).Dot(_direction); }
  /// foot = the projection of p. Returns 1.
  int Project(KXDPoint2 const& p, KXDPoint2& foot) const;
  /// The distance from p to the line.
  double Distance2D(KXDPoint2 const& p) const { return std::fabs((_origin - p).Cross(_direction)); }
  /// The angle to the u axis in [0, π/2].
  double GetAngleToX() const;
  /// o as a point, d as a vector (not made unit again); the limits stay.
  /// Returns 0.
  int Transform2D(KXDTransform2 const& t);

  /// 0 not parallel; 1 parallel apart, 10 the same line within 0.1 (negative
  /// when the directions are opposite).
  int IsParallel(R<KXGeomLine2D> const& other) const;
  /// 1 the same line, -1 the same line reversed, 0 otherwise.
  int IsEqual(R<KXGeomLine2D> const& other) const;
  /// Appends the crossing with another line, this line's parameter bounded by
  /// a and b (kind 0, kept within 0.01 of the bounds and clamped into them),
  /// or, for the same line, both ends of [a, b] with kinds 1 and -1. Returns
  /// 0, 1 or 2.
  int IntersectLine2D(double a, double b, R<KXGeomLine2D> const& other, KXTList<double>& tThis, KXTList<double>& tOther,
                      KXTList<short>& kinds) const;
  /// Appends the crossing with the ray p + s·w when s ≥ -1e-5: returns 1; 0
  /// when it misses; -1 when the ray lies on the line.
  int IntersectRay(KXDPoint2 const& p, KXDVector2 const& w, KXTList<double>& tLine, KXTList<double>& tRay) const;

  /// Appends the crossings with a 2D B-spline, this line's parameter bounded
  /// by a and b: this line's parameter, the curve's and a kind (0 a crossing
  /// or contact, 1 an end of a stretch along the line). On a surface closed
  /// in u or v the line is also tried one period away (its own parameters
  /// then). Returns how many.
  int IntersectBSpline2D(double a, double b, R<KXGeomBSpline2D> const& curve, KXTList<double>& tLine,
                         KXTList<double>& tCurve, KXTList<short>& kinds) const;
  /// The crossings with a circle (code 13), exact, then refined; a crossing
  /// at the circle's seam is given at both 0 and 2π. A range [lo, hi] of
  /// zero length crosses nothing.
  int IntersectBSpline2D_Circ(double lo, double hi, R<KXGeomBSpline2D> const& circle, KXTList<double>& tLine,
                              KXTList<double>& tCurve, KXTList<short>& kinds) const;
  /// The crossings with any other 2D B-spline, from a sampling of the whole
  /// curve (sag 0.1 on a plane, 0.001 elsewhere), in increasing curve
  /// parameter; a stretch along the line gives its two ends (kind 1).
  int IntersectBSpline2D_2(double lo, double hi, R<KXGeomBSpline2D> const& curve, KXTList<double>& tLine,
                           KXTList<double>& tCurve, KXTList<short>& kinds) const;

  /// The distance from b to the straight line through a and c (0 when a and
  /// c are closer than 1e-10).
  static double GetSag(KXDPoint2 const& a, KXDPoint2 const& b, KXDPoint2 const& c);
  /// The same measured in space between the support's points (GetSag
  /// without support).
  double GetSag3D(KXDPoint2 const& a, KXDPoint2 const& b, KXDPoint2 const& c) const;
  /// Samples [from, to] within the limits: ten steps when refine is 1, else
  /// steps of sag, refined where the sag in space exceeds sag when refine is
  /// not 0. Empties params; the samples go to the start of points. Nothing
  /// for a step that is not positive or a range that needs more than 99,999
  /// samples.
  void GetPoints(double sag, int refine, KXTList<double>& params, KXTList<KXDPoint2>& points, double from,
                 double to) const;
  /// The samples of GetPoints in space; without support the points at
  /// -10000 and 10000.
  void GetPoints3D(double sag, int refine, KXTList<double>& params, KXTList<KXDPoint3>& points, double from,
                   double to) const;
  /// 1 with the limits when the line closes in space on a closed surface.
  int IsClosed3D(double& t1, double& t2) const;
  /// 0, or 1 with "IsValid.WrongSupportDimension",
  /// "IsValid.StartPt2DOutOfBSplineSurf", "IsValid.StartPt2DOutOfInfinite" or
  /// "IsValid.Dir2DNotNormalized".
  [[nodiscard]] int IsValid(short append) const;
  /// Empties the limits; a non-zero reset puts the item in the cleared
  /// state, zero drops the support.
  void ClearLine2D(int reset);
  /// "PtO" and "vDir". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ Line2D_5 : Plane_1 start(u,v) ,dir(u,v) ] ".
  void GetDescription(KXString& out) const;

  /// The crossing of two lines in slope form (a slope of 1e9 or more marks
  /// the vertical line u = intercept); the lines must not be parallel.
  static KXDPoint2 _Crossing(double slope1, double intercept1, double slope2, double intercept2) {
    if (slope1 >= 1e9) return {intercept1, slope2 * intercept1 + intercept2};
    if (slope2 >= 1e9) return {intercept2, slope1 * intercept2 + intercept1};
    double const x = (intercept2 - intercept1) / (slope1 - slope2);
    return {x, slope1 * x + intercept1};
  }

 private:
  KXDPoint2 _origin;
  KXDVector2 _direction{1, 0};
  double _tMin = -1e9;
  double _tMax = 1e9;
  // The slope form of o and d, kept with them: crossings of lines and rays
  // are the kernel's inner loops, and its divisions their cost.
  double _slope = 0;
  double _intercept = 0;

  void _UpdateSlopeForm();
};
