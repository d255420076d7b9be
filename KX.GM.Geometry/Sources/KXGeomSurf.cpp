#include "KXGeomSurf.h"

#include <cmath>

#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

KX_DEFINE_TYPE(KXGeomSurf, KXGeomItem)

namespace {

bool IsPlaneFamily(int code) { return code == KXGeomItem::Plane || code == KXGeomItem::BSplineSurf_Rectangle; }

}  // namespace

KXGeomSurf::KXGeomSurf() { InitItem(-1, Surface, 0); }

void KXGeomSurf::Get3DPosition(double u, double v, KXDPoint3& out) const {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().Get3DPosition(u, v, out);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().Get3DPosition(u, v, out);
    default:
      out = KXDPoint3();
      return;
  }
}

void KXGeomSurf::GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal, KXDVector3* extra) const {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().GetDerivative(u, v, point, normal, extra);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().GetDerivative(u, v, point, normal, extra);
    default:
      point = KXDPoint3();
      normal = KXDVector3();
      if (extra) *extra = KXDVector3();
      return;
  }
}

KXDPoint2 KXGeomSurf::ProjectOn(KXDPoint3 const& p, int clamp) const {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().ProjectOn(p);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
    {
      KXDPoint2 uv(-999, -999);
      (void)_As<KXGeomBSplineSurf>().ProjectOn(p, uv, clamp);
      return uv;
    }
    default:
      return {-999, -999};
  }
}

void KXGeomSurf::ProjectOn(KXDPoint3 const& p, KXDVector3 const& w, KXDPoint2& uv, KXDVector2& w2, int clamp) const {
  switch (GetGeomType()) {
    case Plane: {
      KXGeomPlane const& plane = _As<KXGeomPlane>();
      uv = plane.ProjectOn(p);
      w2 = plane.ProjectOn(w);
      return;
    }
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      (void)_As<KXGeomBSplineSurf>().ProjectOn(p, w, uv, w2, clamp);
      return;
    default:
      return;
  }
}

void KXGeomSurf::ConvertVector2D(KXDPoint2 const& uv, KXDVector2 const& w, KXDVector3& out) const {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().ConvertVector2D(w, out);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().ConvertVector2D(uv, w, out);
    default:
      out = KXDVector3(w.x, w.y, 0);
      return;
  }
}

int KXGeomSurf::IntersectLine(KXDPoint3 const& p, KXDVector3 const& w, KXTList<KXDPoint2>& uvs, KXTList<double>& ts,
                              int flag) const {
  switch (GetGeomType()) {
    case Plane: {
      KXDPoint2 uv;
      double t = 0;
      int const found = _As<KXGeomPlane>().IntersectLine(p, w, uv, t);
      if (found) {
        uvs.Add(uv);
        ts.Add(t);
      }
      return found;
    }
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().IntersectLine(p, w, uvs, ts, flag);
    default:
      return 0;
  }
}

void KXGeomSurf::GetLimits(double& uMin, double& uMax, double& vMin, double& vMax) const {
  switch (GetGeomType()) {
    case Plane:
      uMin = vMin = -1e9;
      uMax = vMax = 1e9;
      return;
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      (void)_As<KXGeomBSplineSurf>().GetLimits(uMin, uMax, vMin, vMax);
      return;
    default:
      return;
  }
}

void KXGeomSurf::Get3DBox(KXDPoint2 const& uv1, KXDPoint2 const& uv2, KXDBox& box) const {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().Get3DBox(uv1, uv2, box);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().Get3DBox(uv1, uv2, box);
    default:
      box = KXDBox();
      return;
  }
}

void KXGeomSurf::ClearSurf(int reset) {
  switch (GetGeomType()) {
    case Plane:
      return _As<KXGeomPlane>().ClearPlane(reset);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().ClearBSplineSurf(reset);
    default:
      if (reset) InitItem(-999, Undefined, 0);
      return;
  }
}

bool KXGeomSurf::IsPlane() const { return IsPlaneFamily(GetGeomType()); }

int KXGeomSurf::IsClosed(int& closedU, int& closedV) const {
  closedU = closedV = 0;
  switch (GetGeomType()) {
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
      closedU = closedV = 1;
      break;
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
      closedU = 1;
      break;
    case BSplineSurf_Revol:
      closedV = 1;
      break;
    default:
      break;
  }
  return closedU || closedV;
}

bool KXGeomSurf::IsOn(KXDPoint3 const& p) const { return GetGeomType() == Plane && _As<KXGeomPlane>().IsOn(p); }

double KXGeomSurf::Distance(KXDPoint3 const& p) const {
  if (GetGeomType() == Plane) return _As<KXGeomPlane>().Distance(p);
  KXDPoint2 const uv = ProjectOn(p, 0);
  KXDPoint3 foot;
  Get3DPosition(uv.x, uv.y, foot);
  return (p - foot).GetLength();
}

int KXGeomSurf::IntersectRay(KXDPoint3 const& p, KXDVector3 const& w, KXTList<KXDPoint2>& uvs,
                             KXTList<double>& ts) const {
  double const d = Distance(p);
  if (d < 0.1) {
    // The ray starts on the surface.
    uvs.Add(ProjectOn(p, 1));
    ts.Add(d);
    return 1;
  }
  KXInteger const first = ts.count;
  int const found = IntersectLine(p, w, uvs, ts, 0);
  if (found) {
    // Only this call's crossings behind the start are dropped; what the lists
    // held before stays.
    for (KXInteger i = ts.count - 1; i >= first; --i) {
      if (ts[i] >= -0.1) continue;
      ts.Remove(i);
      uvs.Remove(i);
    }
  }
  return found;
}

int KXGeomSurf::IsLine3D(R<KXGeomLine2D> const& line) const {
  KXGeomLine2D const* l = line.Get();
  if (!l || l->GetGeomType() != Line2D) return 0;
  if (IsPlaneFamily(GetGeomType())) return 1;
  switch (GetGeomType()) {
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().IsLine3D(line);
    default:
      return 0;
  }
}

int KXGeomSurf::_GetPlaneFrame(KXDPoint3& origin, KXDVector3& normal) const {
  if (GetGeomType() == BSplineSurf_Rectangle) {
    // A rectangle's plane: its first corner and the normal of its two sides.
    KXGeomBSplineSurf const& r = _As<KXGeomBSplineSurf>();
    KXDPoint3 p00, p10, p01;
    r.GetControlPointsUV(0, 0, p00);
    r.GetControlPointsUV(1, 0, p10);
    r.GetControlPointsUV(0, 1, p01);
    KXDVector3 const n = (p10 - p00).Cross(p01 - p00);
    if (!(n.GetSquareLength() > 0)) return 0;
    origin = p00;
    normal = n / n.GetLength();
    return 1;
  }
  if (GetGeomType() != Plane) return 0;
  _As<KXGeomPlane>().GetInfo(origin, normal);
  return 1;
}

int KXGeomSurf::IsEqual(R<KXGeomSurf> const& other) const {
  KXGeomSurf const* o = other.Get();
  if (!o) return 0;
  bool const thisPlane = IsPlaneFamily(GetGeomType()), otherPlane = IsPlaneFamily(o->GetGeomType());
  if (thisPlane != otherPlane) return 0;
  if (!thisPlane) return 0;

  KXDPoint3 origin, otherOrigin;
  KXDVector3 normal, otherNormal;
  if (!_GetPlaneFrame(origin, normal) || !o->_GetPlaneFrame(otherOrigin, otherNormal)) return 0;
  if (normal.Cross(otherNormal).GetSquareLength() >= 1e-5) return 0;
  KXDVector3 const between = otherOrigin - origin;
  // Parallel planes are the same only when they lie within 0.1 of each other,
  // however far apart their origins are.
  if (!(std::fabs(normal.Dot(between)) < 0.1)) return 0;
  if (between.GetSquareLength() >= 1e-5) {
    KXDVector3 const unit = between / between.GetLength();
    double const off = std::fabs(unit.Dot(normal));
    if (off >= 0.001) return 0;
    if (off >= 1e-5 || std::fabs(unit.Dot(otherNormal)) >= 1e-5) {
      for (double c : {0.0, 100000.0, -100000.0}) {
        KXDPoint3 p;
        Get3DPosition(c, c, p);
        if (!o->IsOn(p)) return 0;
      }
    }
  }
  return normal.Dot(otherNormal) > 1e-5 ? 1 : -1;
}
