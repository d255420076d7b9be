#include "KXGeomLine.h"

#include <cmath>

#include "KXError.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

KX_DEFINE_TYPE(KXGeomLine, KXGeomCurve3D)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomLine";

}  // namespace

KXGeomLine::KXGeomLine(KXDPoint3 const& origin, KXDVector3 const& direction) {
  InitItem(-1, Line, 0);
  SetInfo(origin, direction);
}

KXGeomLine::KXGeomLine(R<KXGeomLine> const& src) {
  InitItem(-1, Line, 0);
  CopyItem(src);
  if (KXGeomLine const* s = src.Get()) {
    _origin = s->_origin;
    _direction = s->_direction;
  }
}

void KXGeomLine::SetInfo(KXDPoint3 const& origin, KXDVector3 const& direction) {
  _origin = origin;
  _direction = direction.SafeNormalized();
}

void KXGeomLine::GetInfo(KXDPoint3& origin, KXDVector3& direction) const {
  origin = _origin;
  direction = _direction;
}

void KXGeomLine::GetDerivative(double t, KXDPoint3& point, KXDVector3& first, KXDVector3* second) const {
  Get3DPosition(t, point);
  first = _direction;
  if (second) *second = KXDVector3();
}

void KXGeomLine::Get3DBox(double t1, double t2, KXDBox& box) const {
  KXDPoint3 a, b;
  Get3DPosition(t1, a);
  Get3DPosition(t2, b);
  box = KXDBox();
  box += a;
  box += b;
}

int KXGeomLine::Transform3D(KXDTransform3 const& t) {
  _origin = t * _origin;
  _direction = t * _direction;
  return 0;
}

int KXGeomLine::IsParallel(R<KXGeomLine> const& other) const {
  KXGeomLine const* o = other.Get();
  if (!o || !_direction.IsColinear(o->_direction)) return 0;
  KXDVector3 const between = o->_origin - _origin;
  double const e = between.Dot(_direction);
  bool const same = between.GetSquareLength() - e * e < 1e-10;
  if (_direction.Dot(o->_direction) < 0) return same ? -10 : -1;
  return same ? 10 : 1;
}

double KXGeomLine::Distance2(R<KXGeomLine> const& other, double& t1, double& t2) const {
  KXGeomLine const* o = other.Get();
  if (!o) return 0;
  int const k = IsParallel(other);
  if (k == 10 || k == -10) return 0;
  KXDVector3 const between = o->_origin - _origin;
  if (k == 1 || k == -1) {
    double const e = between.Dot(_direction);
    return between.GetSquareLength() - e * e;
  }
  KXDVector3 const normal = _direction.Cross(o->_direction);
  if (std::fabs(normal.GetSquareLength() - 1) < 1e-10) {
    // Perpendicular lines: the crossing of both lines seen in the plane
    // through this line that holds the other's direction.
    KXGeomPlane const frame(_origin, normal, _direction);
    KXGeomLine2D const first(KXDPoint2(0, 0), KXDVector2(1, 0), R<KXGeomSurf>());
    KXGeomLine2D const second(frame.ProjectOn(o->_origin), frame.ProjectOn(o->_direction), R<KXGeomSurf>());
    KXTList<double> tFirst, tSecond;
    KXTList<short> kinds;
    if (first.IntersectLine2D(-1e9, 1e9, R<KXGeomLine2D>(&second), tFirst, tSecond, kinds)) {
      t1 = tFirst[0];
      t2 = tSecond[0];
    } else {
      t1 = t2 = 0;
    }
  } else {
    // In a frame whose first axis is this line and whose origin is O, the
    // other line runs from P along W; only P.x, W.x and the products over the
    // two other axes matter, and those do not depend on the frame's turn
    // about the first axis.
    KXDVector3 const axis = _direction / _direction.GetLength();
    double const px = between.Dot(axis), wx = o->_direction.Dot(axis);
    double const n = o->_direction.GetSquareLength() - wx * wx;
    t2 = std::fabs(n) < 1e-5 ? 0 : -(between.Dot(o->_direction) - px * wx) / n;
    t1 = px + t2 * wx;
  }
  KXDPoint3 a, b;
  Get3DPosition(t1, a);
  o->Get3DPosition(t2, b);
  return (b - a).GetSquareLength();
}

int KXGeomLine::IsValid(short append) const {
  if (!(std::fabs(_origin.x) <= 1e9 && std::fabs(_origin.y) <= 1e9 && std::fabs(_origin.z) <= 1e9))
    return _ReportInvalid(kSource, __LINE__, "IsValid.StartPt3DOutOfInfinite", append);
  if (!(_direction.GetSquareLength() >= 0.9999999999))
    return _ReportInvalid(kSource, __LINE__, "IsValid.Dir3DNotNormalized", append);
  return 0;
}

void KXGeomLine::ClearLine(int reset) {
  if (reset) InitItem(-999, Undefined, 0);
}

int KXGeomLine::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"PtO", _FormatExact(_origin.x, _origin.y, _origin.z));
  element.attributes.Set(u"vDir", _FormatExact(_direction.x, _direction.y, _direction.z));
  return 0;
}

void KXGeomLine::GetDescription(KXString& out) const {
  KXString item;
  KXGeomItem::GetDescription(item);
  out = u" [ " + item + u" : " + u" start(" + KXString::Format(_origin.x) + u"," + KXString::Format(_origin.y) + u"," +
        KXString::Format(_origin.z) + u")" + u" dir(" + KXString::Format(_direction.x) + u"," +
        KXString::Format(_direction.y) + u"," + KXString::Format(_direction.z) + u")" + u" ] ";
}
