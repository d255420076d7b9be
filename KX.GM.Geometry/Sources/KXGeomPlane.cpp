#include "KXGeomPlane.h"

#include <cmath>
#include <numbers>

#include "KXError.h"
#include "KXGeomLine.h"

KX_DEFINE_TYPE(KXGeomPlane, KXGeomSurf)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomPlane";

}  // namespace

KXGeomPlane::KXGeomPlane() { InitItem(-1, Plane, 0); }

KXGeomPlane::KXGeomPlane(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis) : KXGeomPlane() {
  SetInfo(origin, normal, xAxis);
}

KXGeomPlane::KXGeomPlane(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3) : KXGeomPlane() {
  // Collinear points leave the default axes at p1, with the check's error
  // recorded for the caller.
  (void)CreateForm3Points(p1, p2, p3);
}

KXGeomPlane::KXGeomPlane(R<KXGeomPlane> const& src) : KXGeomPlane() {
  CopyItem(src);
  if (KXGeomPlane const* s = src.Get()) {
    _origin = s->_origin;
    _normal = s->_normal;
    _xAxis = s->_xAxis;
    _yAxis = s->_yAxis;
    _scaleU = s->_scaleU;
    _scaleV = s->_scaleV;
  }
}

void KXGeomPlane::SetInfo(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis) {
  _origin = origin;
  _normal = normal;
  _normal.NormalizeAndAjust();
  _xAxis = xAxis;
  _xAxis.NormalizeAndAjust();
  _yAxis = _normal.Cross(_xAxis);
}

int KXGeomPlane::CreateForm3Points(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3) {
  _origin = p1;
  _xAxis = (p2 - p1).SafeNormalized();
  KXDVector3 const toThird = (p3 - p1).SafeNormalized();
  // Collinear points give a zero cross product: it is kept as it is instead
  // of being divided into a frame of NaN, and the check below refuses it.
  KXDVector3 const cross = _xAxis.Cross(toThird);
  double const length = cross.GetLength();
  _normal = length > 0 ? cross / length : cross;
  _yAxis = _normal.Cross(_xAxis);
  if (!IsValid(0)) return 0;
  _normal = KXDVector3(0, 0, 1);
  _xAxis = KXDVector3(1, 0, 0);
  _yAxis = KXDVector3(0, 1, 0);
  return 1;
}

void KXGeomPlane::GetInfo(KXDPoint3& origin, KXDVector3& normal) const {
  origin = _origin;
  normal = _normal;
}

void KXGeomPlane::GetInfo(KXDPoint3& origin, KXDVector3& normal, KXDVector3& xAxis, KXDVector3& yAxis) const {
  origin = _origin;
  normal = _normal;
  xAxis = _xAxis;
  yAxis = _yAxis;
}

void KXGeomPlane::GetInfo(double& a, double& b, double& c, double& d) const {
  a = _normal.x;
  b = _normal.y;
  c = _normal.z;
  d = _normal.Dot(KXDVector3(_origin.x, _origin.y, _origin.z));
}

void KXGeomPlane::GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal, KXDVector3* extra) const {
  Get3DPosition(u, v, point);
  normal = _normal;
  if (extra) *extra = KXDVector3();
}

KXDVector2 KXGeomPlane::ProjectOn(KXDVector3 const& w) const {
  return KXDVector2(w.Dot(_xAxis), w.Dot(_yAxis)).SafeNormalized();
}

int KXGeomPlane::IntersectLine(KXDPoint3 const& p, KXDVector3 const& w, KXDPoint2& uv, double& t) const {
  double const e = _normal.Dot(KXDVector3(_origin.x, _origin.y, _origin.z));
  double const along = _normal.Dot(w);
  double const height = _normal.Dot(KXDVector3(p.x, p.y, p.z));
  if (std::fabs(along) >= 1e-5) {
    t = (e - height) / along;
    uv = ProjectOn(p + w * t);
    return 1;
  }
  if (std::fabs(height - e) < 0.1) {  // the line lies in the plane
    uv = ProjectOn(p);
    t = 0;
    return 2;
  }
  return 0;
}

int KXGeomPlane::IntersectLine(R<KXGeomLine> const& line, KXDPoint3& out) const {
  KXGeomLine const* l = line.Get();
  if (!l) return 0;
  KXDPoint3 origin;
  KXDVector3 direction;
  l->GetInfo(origin, direction);
  KXDPoint2 uv;
  double t = 0;
  int const found = IntersectLine(origin, direction, uv, t);
  if (found == 1) l->Get3DPosition(t, out);
  return found;
}

int KXGeomPlane::IsParallel(R<KXGeomPlane> const& other) const {
  KXGeomPlane const* o = other.Get();
  if (!o || !_normal.IsColinear(o->_normal)) return 0;
  bool const coplanar = std::fabs(_normal.Dot(o->_origin - _origin)) < 0.1;
  if (_normal.Dot(o->_normal) < 0) return coplanar ? -10 : -1;
  return coplanar ? 10 : 1;
}

int KXGeomPlane::IsEqual(R<KXGeomPlane> const& other) const {
  int const k = IsParallel(other);
  if (k != 10 && k != -10) return 0;
  return k > 0 ? 1 : -1;
}

void KXGeomPlane::Get3DBox(KXDPoint2 const& uv1, KXDPoint2 const& uv2, KXDBox& box) const {
  box = KXDBox();
  for (KXDPoint2 const& uv : {uv1, KXDPoint2(uv1.x, uv2.y), KXDPoint2(uv2.x, uv1.y), uv2}) {
    KXDPoint3 corner;
    Get3DPosition(uv.x, uv.y, corner);
    box += corner;
  }
}

int KXGeomPlane::Transform3D(KXDTransform3 const& t) {
  _origin = t * _origin;
  _normal = t * _normal;
  _xAxis = t * _xAxis;
  _yAxis = t * _yAxis;
  _scaleU = _xAxis.GetLength();
  _scaleV = _yAxis.GetLength();
  _normal = _normal.SafeNormalized();
  _xAxis = _xAxis.SafeNormalized();
  _yAxis = _yAxis.SafeNormalized();
  _normal = _xAxis.Cross(_yAxis);
  return 0;
}

KXDTransform2 KXGeomPlane::Transfo3DTo2D(KXDTransform3 const&) const {
  KXDTransform2 scaling;
  KXDTransform2::GetScaling(KXDVector2(_scaleU, _scaleV), scaling);
  return scaling;
}

int KXGeomPlane::IsValid(short append) const {
  if (!(std::fabs(_origin.x) <= 1e9 && std::fabs(_origin.y) <= 1e9 && std::fabs(_origin.z) <= 1e9))
    return _ReportInvalid(kSource, __LINE__, "IsValid.InvalidData", append);
  if (!(std::fabs(_normal.GetSquareLength() - 1) < 1e-10 && std::fabs(_xAxis.GetSquareLength() - 1) < 1e-10))
    return _ReportInvalid(kSource, __LINE__, "IsValid.InvalidData", append);
  if (!(std::fabs(_normal.GetAbsoluteAngle(_xAxis) - std::numbers::pi / 2) < 1e-5))
    return _ReportInvalid(kSource, __LINE__, "IsValid.InvalidAngleBetweenAngle", append);
  KXDVector3 const y = _normal.Cross(_xAxis);
  if (!(std::fabs(_yAxis.x - y.x) < 1e-5 && std::fabs(_yAxis.y - y.y) < 1e-5 && std::fabs(_yAxis.z - y.z) < 1e-5))
    return _ReportInvalid(kSource, __LINE__, "IsValid.InvalidvY", append);
  return 0;
}

void KXGeomPlane::ClearPlane(int reset) {
  if (reset) InitItem(-999, Undefined, 0);
}

int KXGeomPlane::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"PtO", _FormatExact(_origin.x, _origin.y, _origin.z));
  element.attributes.Set(u"vNorm", _FormatExact(_normal.x, _normal.y, _normal.z));
  element.attributes.Set(u"vX", _FormatExact(_xAxis.x, _xAxis.y, _xAxis.z));
  return 0;
}

void KXGeomPlane::GetDescription(KXString& out) const {
  KXString item;
  KXGeomItem::GetDescription(item);
  out = u" [ " + item + u" : " + u" Origin" + _origin.GetDescription() + u" ,Norm" + _normal.GetDescription() + u" ,X" +
        _xAxis.GetDescription() + u" ,Y" + _yAxis.GetDescription() + u" ] ";
}
