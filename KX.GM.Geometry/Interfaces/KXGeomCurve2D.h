#pragma once
// KXGeomCurve2D: the base of the curves drawn in the (u, v) parameter plane
// of a surface, the item's support: the 2D line (KXGeomLine2D) and the 2D
// B-spline. It gives the 2D point and derivatives, lifts them to space through
// the surface, projects points, intersects two 2D curves or a curve and a ray,
// and refines an approximate crossing of two 2D curves.

#include "KXDBox.h"
#include "KXGeomCurve.h"

class KXGeomSurf;

class KXGeomCurve2D : public KXGeomCurve {
  KX_DECLARE_TYPE()

 public:
  /// Code 10.
  KXGeomCurve2D();
  /// The source's code and support.
  explicit KXGeomCurve2D(R<KXGeomCurve2D> const& src);

  /// The support when it is a surface, else null.
  R<KXGeomSurf> GetSurface() const;
  /// The support as a surface, without a reference (null when none).
  KXGeomSurf* GetSurfaceItem() const;
  /// Makes s the support (moves one use count).
  void SetSurface(R<KXGeomSurf> const& s);

  /// The 2D point; (t, 0) for codes without a curve of their own.
  void Get2DPosition(double t, KXDPoint2& p) const;
  /// The 2D point and derivatives; codes without a curve of their own give
  /// (t, 0), (1, 0) and (0, 1).
  void Get2DDerivative(double t, KXDPoint2& p, KXDVector2& d1, KXDVector2* d2) const;
  /// The point in space through the surface; (u, v, 0) without a surface.
  void Get3DPosition(double t, KXDPoint3& p) const;
  /// Point and derivatives in space through the surface.
  void GetDerivative(double t, KXDPoint3& p, KXDVector3& d1, KXDVector3* d2) const;
  /// The 2D box of [t1, t2].
  void Get2DBox(double t1, double t2, KXDBox& box) const;
  /// The box in space of [t1, t2] through the surface; without a surface the
  /// box is left as given.
  void Get3DBox(double t1, double t2, KXDBox& box) const;
  /// Whether the parameter speed is known (1) and its value: a change dt of
  /// the parameter moves the 2D point by speed × dt.
  int GetSpeed2D(double& speed) const;
  /// The speed in space: 1.0 but for the generators of a cylinder.
  double GetSpeed() const;
  /// Whether the curve is a straight line in space.
  int IsLine3D() const;

  /// 1 with t the parameter of the projection; 0 with
  /// "ProjectOn.Curve2DTypeError" for codes without a curve.
  [[nodiscard]] int ProjectOn(KXDPoint2 const& p, double& t) const;
  /// 1 with the foot of the projection; 0 with "Project.Curve2DTypeError".
  [[nodiscard]] int Project(KXDPoint2 const& p, KXDPoint2& q) const;
  /// The distance of p to the curve; -999 with "Distance2D.Curve2DTypeError".
  double Distance2D(KXDPoint2 const& p) const;
  /// 1 with its limits when the curve closes in space, else 0; 0 with
  /// "IsClosed3D.Curve2DTypeError" for codes without a curve.
  int IsClosed3D(double& tmin, double& tmax) const;
  /// 1 same curve, -1 same curve reversed, 0 different.
  int IsEqual(R<KXGeomCurve2D> const& other) const;
  /// Appends the crossings with another 2D curve (this curve's parameter
  /// bounded by tmin and tmax): this curve's parameter, the other's and a
  /// kind, in the same position of the three lists. Returns how many.
  int Intersect(double tmin, double tmax, R<KXGeomCurve2D> const& other, KXTList<double>& tThis,
                KXTList<double>& tOther, KXTList<short>& kinds) const;
  /// Appends the crossings with the ray origin + s·dir (s ≥ -1e-5): the
  /// curve's parameter and s. Returns how many, or -1 when the ray lies on a
  /// 2D line.
  int IntersectRay(KXDPoint2 const& origin, KXDVector2 const& dir, KXTList<double>& tCurve,
                   KXTList<double>& tRay) const;

  /// Improves t1 and t2 so that the two curves' points meet, probing each
  /// curve around its parameter; returns the final squared distance.
  static double RefineIntersectPointOn(R<KXGeomCurve2D> const& c1, double& t1, R<KXGeomCurve2D> const& c2, double& t2,
                                       double step, double tol);
  /// Solves p1 + s1·d1 = p2 + s2·d2; s1 = s2 = 0 for parallel directions.
  static void FindNextIntersectVal(KXDPoint2 const& p1, KXDVector2 const& d1, KXDPoint2 const& p2, KXDVector2 const& d2,
                                   double& s1, double& s2);
  /// Appends (t clamped into [tmin, tmax], u, kind 0) and returns 1 when t lies
  /// in [tmin - 0.01, tmax + 0.01]; otherwise 0.
  static int AddIntersectPoint(double tmin, double tmax, double t, double u, KXTList<double>& lt, KXTList<double>& lu,
                               KXTList<short>& lk) {
    if (t < tmin - 0.01 || t > tmax + 0.01) return 0;
    lt.Add(t < tmin ? tmin : t > tmax ? tmax : t);
    lu.Add(u);
    lk.Add(0);
    return 1;
  }

  /// The concrete class's clear; for other codes a full clear puts the item in
  /// the cleared state and a partial one drops the surface.
  void ClearCurve2D(int full);

 private:
  /// IntersectRay of a 2D B-spline, through a line along the ray.
  int _IntersectRayOnCarrier(KXDPoint2 const& origin, KXDVector2 const& dir, KXTList<double>& tCurve,
                             KXTList<double>& tRay) const;
};
