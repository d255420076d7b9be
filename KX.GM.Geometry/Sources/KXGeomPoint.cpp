#include "KXGeomPoint.h"

#include <limits>

#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomPointOnSurf.h"

KX_DEFINE_TYPE(KXGeomPoint, KXGeomItem)

KXGeomPoint::KXGeomPoint() { InitItem(-1, Point, 0); }

KXGeomPoint::KXGeomPoint(R<KXGeomPoint> const& src) : KXGeomPoint() { CopyItem(src); }

void KXGeomPoint::Get3DPosition(KXDPoint3& out) const {
  switch (GetGeomType()) {
    case PointOnCrv:
      return _As<KXGeomPointOnCrv>().Get3DPosition(out);
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().Get3DPosition(out);
    case Point3D:
      return _As<KXGeomPoint3D>().Get3DPosition(out);
    default:
      out = KXDPoint3(-999, -999, -999);
      return;
  }
}

double KXGeomPoint::Distance2(KXDPoint3 const& p) const {
  KXDPoint3 here;
  Get3DPosition(here);
  return (p - here).GetSquareLength();
}

double KXGeomPoint::Distance2(R<KXGeomPoint> const& other) const {
  if (!other.Get()) return std::numeric_limits<double>::infinity();
  KXDPoint3 there;
  other->Get3DPosition(there);
  return Distance2(there);
}

bool KXGeomPoint::IsEqual(KXDPoint3 const& p, double tolerance) const {
  double const d2 = Distance2(p);
  if (tolerance >= 1e-5) return d2 < tolerance * tolerance;
  return d2 < 1e-10;
}

bool KXGeomPoint::IsEqual(R<KXGeomPoint> const& other, double tolerance) const {
  if (!other.Get()) return false;
  KXDPoint3 there;
  other->Get3DPosition(there);
  return IsEqual(there, tolerance);
}

void KXGeomPoint::ClearPoint(int reset) {
  switch (GetGeomType()) {
    case PointOnCrv:
      return _As<KXGeomPointOnCrv>().ClearPointOnCrv(reset);
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().ClearPointOnSurf(reset);
    case Point3D:
      return _As<KXGeomPoint3D>().ClearPoint3D(reset);
    default:
      if (reset) InitItem(-999, Undefined, 0);
      return;
  }
}
