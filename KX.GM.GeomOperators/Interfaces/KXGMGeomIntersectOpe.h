#pragma once
// KXGMGeomIntersectOpe: the intersection of two kernel geometries as 2D
// curves in the parameters of the inputs, in pairs (the curve on one input,
// then its twin on the other). Here: plane x plane, whose two 2D lines
// start at one 3D point and run along N1 x N2 with unit directions, so that
// equal parameters name the same point; and 2D curve pairs on one surface,
// which give nothing. Other pairs are not implemented yet.

#include "KXGMGeomOpe.h"
#include "KXGeomSurf.h"

class KXGMGeomIntersectOpe : public KXGMGeomOpe {
  KX_DECLARE_TYPE()

 public:
  KXGMGeomIntersectOpe(R<KXGMFactory> const& factory, int oneSided);
  KXGMGeomIntersectOpe(R<KXGMFactory> const& factory, R<KXGeomItem> const& first, R<KXGeomItem> const& second);
  ~KXGMGeomIntersectOpe() override;

  /// The input of the greater type code first (a first on equal codes):
  /// 0; 1 with "SetGeometry.NULLPointer".
  [[nodiscard]] int SetGeometry(R<KXGeomItem> const& a, R<KXGeomItem> const& b);
  [[nodiscard]] int SetSurfaces(R<KXGeomSurf> const& a, R<KXGeomSurf> const& b);
  void ComputeIntersectType();
  int GetIntersectType() const { return _intersectType; }
  [[nodiscard]] int RunGeomIntersect();
  [[nodiscard]] int RunInter_PlaneXPlane();

 private:
  int _intersectType = 0;
  int _oneSided = 0;
};
