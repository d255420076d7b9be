#include "KXGeomPointOnCrv.h"

#include "KXGeomCurve2D.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

KX_DEFINE_TYPE(KXGeomPointOnCrv, KXGeomPoint)

KXGeomPointOnCrv::KXGeomPointOnCrv(R<KXGeomCurve> const& curve, double t) {
  InitItem(-1, PointOnCrv, 0);
  SetInfo(curve, t);
}

KXGeomPointOnCrv::KXGeomPointOnCrv(R<KXGeomPointOnCrv> const& src) {
  InitItem(-1, PointOnCrv, 0);
  CopyItem(src);
  if (KXGeomPointOnCrv const* s = src.Get()) _t = s->_t;
}

void KXGeomPointOnCrv::SetCurve(R<KXGeomCurve> const& curve) { SetSupport(curve); }

void KXGeomPointOnCrv::SetCurve2D(R<KXGeomCurve2D> const& curve) { SetSupport(curve); }

void KXGeomPointOnCrv::SetInfo(R<KXGeomCurve> const& curve, double t) {
  _t = t;
  SetCurve(curve);
}

void KXGeomPointOnCrv::SetInfo2D(R<KXGeomCurve2D> const& curve, double t) {
  _t = t;
  SetCurve2D(curve);
}

R<KXGeomCurve> KXGeomPointOnCrv::GetCurve() const {
  KXGeomItem* s = GetSupportItem();
  if (!s || s->GetGeomDimension() != 1) return R<KXGeomCurve>();
  return R<KXGeomCurve>(&s->_As<KXGeomCurve>());
}

void KXGeomPointOnCrv::Get2DPosition(KXDPoint2& out) const {
  KXGeomItem const* s = GetSupportItem();
  if (!s) {
    out = KXDPoint2(-999, -999);
    return;
  }
  if (s->IsGeomType(Curve2D) && s->GetGeomType() != Curve2D) s->_As<KXGeomCurve2D>().Get2DPosition(_t, out);
}

void KXGeomPointOnCrv::Get3DPosition(KXDPoint3& out) const {
  KXGeomItem const* s = GetSupportItem();
  if (!s || s->GetGeomDimension() != 1) {
    out = KXDPoint3(_t, -999, -999);
    return;
  }
  // The common case first: a 2D line on a plane.
  KXGeomItem const* surface = s->GetSupportItem();
  if (s->GetGeomType() == Line2D && surface && surface->GetGeomType() == Plane) {
    double u, v;
    s->_As<KXGeomLine2D>().Get2DPosition(_t, u, v);
    surface->_As<KXGeomPlane>().Get3DPosition(u, v, out);
    return;
  }
  s->_As<KXGeomCurve>().Get3DPosition(_t, out);
}

void KXGeomPointOnCrv::ClearPointOnCrv(int reset) {
  if (reset)
    InitItem(-999, Undefined, 0);
  else
    SetSupport(R<KXGeomItem>());
}

int KXGeomPointOnCrv::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"T", KXString::FormatExact(_t, 10));
  return 0;
}

void KXGeomPointOnCrv::GetDescription(KXString& out) const {
  KXString item, curve = u"NULL";
  KXGeomItem::GetDescription(item);
  KXGeomItem const* s = GetSupportItem();
  if (s) s->GetDescription(curve);
  out = u" [ " + item + u" : " + curve + u"(" + KXString::Format(_t) + u") = " + item + u" ] = ";
  if (!s || s->GetGeomDimension() != 1) {
    out += u" ###### ";
    return;
  }
  KXDPoint3 p;
  s->_As<KXGeomCurve>().Get3DPosition(_t, p);
  out += u" (" + KXString::Format(p.x) + u" ; " + KXString::Format(p.y) + u" ; " + KXString::Format(p.z) + u") ";
}
