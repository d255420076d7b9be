#pragma once
// KXGeomPointOnCrv: the point at parameter t of a curve, the item's support
// (a 2D curve on a surface or a 3D curve). Without a curve its position is
// (t, -999, -999).

#include "KXGeomPoint.h"

class KXGeomCurve2D;

class KXGeomPointOnCrv : public KXGeomPoint {
  KX_DECLARE_TYPE()

 public:
  /// Code 1, SetInfo(curve, t).
  KXGeomPointOnCrv(R<KXGeomCurve> const& curve, double t);
  /// The source's item data (its curve included) and t.
  explicit KXGeomPointOnCrv(R<KXGeomPointOnCrv> const& src);

  void SetT(double t) { _t = t; }
  double GetT() const { return _t; }
  void GetT(double& out) const { out = _t; }
  /// Makes the curve the support.
  void SetCurve(R<KXGeomCurve> const& curve);
  void SetCurve2D(R<KXGeomCurve2D> const& curve);
  /// t, then the support.
  void SetInfo(R<KXGeomCurve> const& curve, double t);
  void SetInfo2D(R<KXGeomCurve2D> const& curve, double t);
  /// The support when it is a curve, else null.
  R<KXGeomCurve> GetCurve() const;

  /// The position in the parameters of a 2D curve's surface; (-999, -999)
  /// without curve; unchanged for a 3D curve.
  void Get2DPosition(KXDPoint2& out) const;
  /// The position in space.
  void Get3DPosition(KXDPoint3& out) const;
  /// Always valid.
  [[nodiscard]] int IsValid(short) const { return 0; }
  /// A non-zero reset puts the item in the cleared state; zero drops the curve.
  void ClearPointOnCrv(int reset);
  /// "T". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ PtOC_3 : Line_1(t) = PtOC_3 ] =  (x ; y ; z) ".
  void GetDescription(KXString& out) const;

 private:
  double _t = 0;
};
