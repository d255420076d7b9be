#include "KXGeomCurve.h"

#include <algorithm>

#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomCurve2D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomSurf.h"

KX_DEFINE_TYPE(KXGeomCurve, KXGeomItem)

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

KXGeomCurve::KXGeomCurve() { InitItem(-1, Curve, 0); }

KXGeomCurve::KXGeomCurve(R<KXGeomCurve> const& src) : KXGeomCurve() { CopyItem(src); }

bool KXGeomCurve::IsCurve2D() const {
  int const c = GetGeomType();
  return c == Line2D || (c >= BSpline2D_Line && c <= BSpline2D_Ellipse) || c == BSpline2D;
}

bool KXGeomCurve::IsCurve3D() const {
  int const c = GetGeomType();
  return c == Line || (c >= BSpline_Line && c <= BSpline_Ellipse) || c == BSpline;
}

void KXGeomCurve::GetLimits(double& tmin, double& tmax) const {
  switch (GetGeomType()) {
    case Line2D:
    case Line:
      tmin = -1e9;
      tmax = 1e9;
      return;
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().GetLimits(tmin, tmax);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().GetLimits(tmin, tmax);
    default:
      return;
  }
}

int KXGeomCurve::IsClosed(double& tmin, double& tmax) const {
  switch (GetGeomType()) {
    case Line2D: {
      // A line on a plane never closes; on a curved surface it can in space.
      KXGeomItem const* s = GetSupportItem();
      if (s && s->GetGeomType() == Plane) return 0;
      return _As<KXGeomLine2D>().IsClosed3D(tmin, tmax);
    }
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomCurve2D>().IsClosed3D(tmin, tmax);
    case BSpline_Circ:
    case BSpline_Ellipse:
      tmin = 0;
      tmax = kTwoPi;
      return 1;
    case BSpline:
      return _As<KXGeomBSpline>().IsClosed(tmin, tmax);
    default:
      return 0;
  }
}

double KXGeomCurve::GetTBetween(double t1, double t2, int dir, double f) const {
  f = std::clamp(f, 0.0, 1.0);
  double tmin = 0, tmax = 0;
  if (!IsClosed(tmin, tmax)) return t1 + (t2 - t1) * f;
  double const period = tmax - tmin;
  if (dir != -1) {
    double const a = t2 < t1 ? t1 - period : t1;
    return a + (t2 - a) * f;
  }
  double const b = t1 < t2 ? t2 - period : t2;
  return t1 - (t1 - b) * f;
}

void KXGeomCurve::Get3DBox(double t1, double t2, KXDBox& box) const {
  box = KXDBox();
  if (IsCurve2D()) return _As<KXGeomCurve2D>().Get3DBox(t1, t2, box);
  if (GetGeomType() == Line) return _As<KXGeomLine>().Get3DBox(t1, t2, box);
  if (IsGeomType(BSpline)) return _As<KXGeomBSpline>().Get3DBox(t1, t2, box);
}

void KXGeomCurve::GetDerivative(double t, KXDPoint3& p, KXDVector3& d1, KXDVector3* d2) const {
  p = KXDPoint3();
  d1 = KXDVector3();
  if (d2) *d2 = KXDVector3();
  if (IsCurve2D()) return _As<KXGeomCurve2D>().GetDerivative(t, p, d1, d2);
  if (GetGeomType() == Line) return _As<KXGeomLine>().GetDerivative(t, p, d1, d2);
  if (IsGeomType(BSpline)) return _As<KXGeomBSpline>().GetDerivative(t, p, d1, d2);
}

void KXGeomCurve::Get3DPosition(double t, KXDPoint3& p) const {
  p = KXDPoint3();
  if (IsCurve2D()) return _As<KXGeomCurve2D>().Get3DPosition(t, p);
  if (GetGeomType() == Line) return _As<KXGeomLine>().Get3DPosition(t, p);
  // An invalid curve leaves the point at zero, its error recorded.
  if (IsGeomType(BSpline)) (void)_As<KXGeomBSpline>().Get3DPosition(t, p);
}

int KXGeomCurve::IsLine3D() const {
  switch (GetGeomType()) {
    case Line2D: {
      KXGeomItem const* s = GetSupportItem();
      if (s && s->GetGeomType() == Plane) return 1;
      return _As<KXGeomCurve2D>().IsLine3D();
    }
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomCurve2D>().IsLine3D();
    case Line:
      return 1;
    default:
      return 0;
  }
}
