#pragma once
// KXGeomCurve3D: the base of the curves that live in space, the 3D line
// (KXGeomLine) and the 3D B-spline.

#include "KXGeomCurve.h"

class KXGeomCurve3D : public KXGeomCurve {
  KX_DECLARE_TYPE()

 public:
  /// Code 20.
  KXGeomCurve3D();
  /// The source's code and support.
  explicit KXGeomCurve3D(R<KXGeomCurve3D> const& src);

  /// The concrete class's clear; for other codes a full clear puts the item
  /// in the cleared state and a partial one does nothing.
  void ClearCurve3D(int full);
};
