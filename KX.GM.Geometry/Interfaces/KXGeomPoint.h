#pragma once
// KXGeomPoint: the base of the kernel's geometric points, which vertices
// carry as their representations: a free point in space (KXGeomPoint3D), a
// point given by a parameter on a curve (KXGeomPointOnCrv) and a point given
// by the parameters of a surface (KXGeomPointOnSurf). Each operation
// switches on the type code; -999 marks a position that cannot be known.

#include "KXGeomItem.h"

class KXGeomPoint : public KXGeomItem {
  KX_DECLARE_TYPE()

 public:
  /// Code 0.
  KXGeomPoint();
  /// The source's code and support.
  explicit KXGeomPoint(R<KXGeomPoint> const& src);

  bool IsPointOnSurf() const { return GetGeomType() == PointOnSurf; }
  bool IsPointOnCrv() const { return GetGeomType() == PointOnCrv; }
  bool IsPoint3D() const { return GetGeomType() == Point3D; }

  /// The position in space; (-999, -999, -999) for codes without one.
  void Get3DPosition(KXDPoint3& out) const;
  /// Squared distance between the position and p.
  double Distance2(KXDPoint3 const& p) const;
  double Distance2(R<KXGeomPoint> const& other) const;
  /// Closer than tolerance (strictly); a tolerance below 1e-5 counts as 1e-5.
  bool IsEqual(KXDPoint3 const& p, double tolerance) const;
  bool IsEqual(R<KXGeomPoint> const& other, double tolerance) const;
  /// The concrete class's clear; for other codes a non-zero reset puts the
  /// item in the cleared state.
  void ClearPoint(int reset);
};
