#pragma once
// KXGeomPointOnSurf: the point at parameters (u, v) of a surface, the item's
// support. Without a surface its position is (u, v, -999).

#include "KXGeomPoint.h"

class KXGeomPointOnSurf : public KXGeomPoint {
  KX_DECLARE_TYPE()

 public:
  /// Code 2 at (0, 0), without surface.
  KXGeomPointOnSurf();
  /// The source's item data, then SetInfo(its surface, u, v).
  explicit KXGeomPointOnSurf(R<KXGeomPointOnSurf> const& src);

  /// Makes the surface the support.
  void SetSurface(R<KXGeomSurf> const& surface);
  /// u and v, then the support.
  void SetInfo(R<KXGeomSurf> const& surface, double u, double v);
  /// The support when it is a surface, else null.
  R<KXGeomSurf> GetSurface() const;

  void Get2DPosition(KXDPoint2& out) const { out = KXDPoint2(_u, _v); }
  /// The position in space.
  void Get3DPosition(KXDPoint3& out) const;
  /// (u, v) moved by t as a point. Returns 0.
  int Transform2D(KXDTransform2 const& t);
  /// Always valid.
  [[nodiscard]] int IsValid(short) const { return 0; }
  /// A non-zero reset puts the item in the cleared state; zero drops the surface.
  void ClearPointOnSurf(int reset);
  /// "U" and "V". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ PtOS_4 : Plane_1(u,v) = PtOS_4 ] ".
  void GetDescription(KXString& out) const;

 private:
  double _u = 0;
  double _v = 0;
};
