#pragma once
// KXGeomLine: an unbounded straight line in space, P(t) = O + t·D. SetInfo
// makes D unit, so that t is the signed length from O; a 3D transform may
// change D's length.

#include "KXGeomCurve3D.h"

class KXGeomLine : public KXGeomCurve3D {
  KX_DECLARE_TYPE()

 public:
  /// Code 21, SetInfo(origin, direction).
  KXGeomLine(KXDPoint3 const& origin, KXDVector3 const& direction);
  /// The source's item data, origin and direction.
  explicit KXGeomLine(R<KXGeomLine> const& src);

  /// O = origin; D = the unit direction, (1, 0, 0) when shorter than 1e-5.
  void SetInfo(KXDPoint3 const& origin, KXDVector3 const& direction);
  void GetInfo(KXDPoint3& origin, KXDVector3& direction) const;
  void Get3DPosition(double t, KXDPoint3& out) const { out = _origin + _direction * t; }
  /// point = P(t), first = D, second (when given) = 0.
  void GetDerivative(double t, KXDPoint3& point, KXDVector3& first, KXDVector3* second) const;
  /// The empty box grown by P(t1) and P(t2).
  void Get3DBox(double t1, double t2, KXDBox& box) const;
  /// The parameter of the foot of the perpendicular from p.
  double ProjectOn(KXDPoint3 const& p) const { return (p - _origin).Dot(_direction); }
  /// O as a point, D as a vector (not made unit again). Returns 0.
  int Transform3D(KXDTransform3 const& t);
  /// 0 not parallel; 1 parallel apart, 10 the same line (negative when the
  /// directions are opposite).
  int IsParallel(R<KXGeomLine> const& other) const;
  /// The squared distance between the lines; for crossing lines t1 and t2
  /// receive the parameters of the closest points, for parallel lines they
  /// are not written.
  double Distance2(R<KXGeomLine> const& other, double& t1, double& t2) const;
  /// 0, or 1 with "IsValid.StartPt3DOutOfInfinite" or "IsValid.Dir3DNotNormalized".
  [[nodiscard]] int IsValid(short append) const;
  /// A non-zero reset puts the item in the cleared state.
  void ClearLine(int reset);
  /// "PtO" and "vDir". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ Line_4 :  start(x,y,z) dir(x,y,z) ] ".
  void GetDescription(KXString& out) const;

 private:
  KXDPoint3 _origin;
  KXDVector3 _direction{1, 0, 0};
};
