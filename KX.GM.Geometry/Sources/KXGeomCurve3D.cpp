#include "KXGeomCurve3D.h"

#include "KXGeomBSpline.h"
#include "KXGeomLine.h"

KX_DEFINE_TYPE(KXGeomCurve3D, KXGeomCurve)

KXGeomCurve3D::KXGeomCurve3D() { InitItem(-1, Curve3D, 0); }

KXGeomCurve3D::KXGeomCurve3D(R<KXGeomCurve3D> const& src) : KXGeomCurve3D() { CopyItem(src); }

void KXGeomCurve3D::ClearCurve3D(int full) {
  switch (GetGeomType()) {
    case Line:
      return _As<KXGeomLine>().ClearLine(full);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().ClearBSpline(full);
    default:
      if (full) InitItem(-999, Undefined, 0);
      return;
  }
}
