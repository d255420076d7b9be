#pragma once
// KXGeomCurve: what every curve answers, a 3D curve or a 2D curve on a
// surface alike: its point, derivatives and box in space, its parameter
// limits, whether it is closed, a parameter between two others and whether
// it is straight in space. Each operation switches on the type code.

#include "KXDBox.h"
#include "KXGeomItem.h"

class KXGeomCurve : public KXGeomItem {
  KX_DECLARE_TYPE()

 public:
  /// Code 9.
  KXGeomCurve();
  /// The source's code and support.
  explicit KXGeomCurve(R<KXGeomCurve> const& src);

  /// Codes 11, 12, 13, 14, 19.
  bool IsCurve2D() const;
  /// Codes 21, 22, 23, 24, 29.
  bool IsCurve3D() const;

  /// Lines: -1e9 and 1e9; B-splines: their first and last knots; other codes
  /// leave both as they are.
  void GetLimits(double& tmin, double& tmax) const;
  /// 1 with the limits of one turn when the curve closes on itself, else 0.
  int IsClosed(double& tmin, double& tmax) const;
  /// The parameter at fraction f (clamped into [0, 1]) of the way from t1 to
  /// t2; on a closed curve forward (dir other than -1) or backward across the
  /// seam.
  double GetTBetween(double t1, double t2, int dir, double f) const;
  /// The box of [t1, t2] in space, starting empty.
  void Get3DBox(double t1, double t2, KXDBox& box) const;
  /// Point, first and (when given) second derivative in space, starting at zero.
  void GetDerivative(double t, KXDPoint3& p, KXDVector3& d1, KXDVector3* d2) const;
  /// The point in space, starting at zero.
  void Get3DPosition(double t, KXDPoint3& p) const;
  /// Whether the curve is a straight line in space.
  int IsLine3D() const;
};
