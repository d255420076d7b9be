#pragma once
// KXGeomPoint3D: a free point in space.

#include "KXGeomPoint.h"

class KXGeomPoint3D : public KXGeomPoint {
  KX_DECLARE_TYPE()

 public:
  /// Code 3 at the position.
  explicit KXGeomPoint3D(KXDPoint3 const& position);
  /// The source's item data and position.
  explicit KXGeomPoint3D(R<KXGeomPoint3D> const& src);

  void Get3DPosition(KXDPoint3& out) const { out = _position; }
  /// The position moved by t as a point. Returns 0.
  int Transform3D(KXDTransform3 const& t);
  /// 0, or 1 with "IsValid.Point3DOutOfInfinite" when a coordinate lies
  /// beyond 1e9.
  [[nodiscard]] int IsValid(short append) const;
  /// A non-zero reset puts the item in the cleared state.
  void ClearPoint3D(int reset);
  /// "X", "Y" and "Z". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ Pt3D_2 :  ( x , y , z )  ] ".
  void GetDescription(KXString& out) const;

 private:
  KXDPoint3 _position;
};
