#include "KXGeomPointOnSurf.h"

#include "KXGeomSurf.h"

KX_DEFINE_TYPE(KXGeomPointOnSurf, KXGeomPoint)

KXGeomPointOnSurf::KXGeomPointOnSurf() { InitItem(-1, PointOnSurf, 0); }

KXGeomPointOnSurf::KXGeomPointOnSurf(R<KXGeomPointOnSurf> const& src) : KXGeomPointOnSurf() {
  CopyItem(src);
  if (KXGeomPointOnSurf const* s = src.Get()) SetInfo(s->GetSurface(), s->_u, s->_v);
}

void KXGeomPointOnSurf::SetSurface(R<KXGeomSurf> const& surface) { SetSupport(surface); }

void KXGeomPointOnSurf::SetInfo(R<KXGeomSurf> const& surface, double u, double v) {
  _u = u;
  _v = v;
  SetSurface(surface);
}

R<KXGeomSurf> KXGeomPointOnSurf::GetSurface() const {
  R<KXGeomSurf> surface;
  GetSupportSurf(surface);
  return surface;
}

void KXGeomPointOnSurf::Get3DPosition(KXDPoint3& out) const {
  KXGeomItem const* s = GetSupportItem();
  if (!s || !s->IsGeomType(Surface)) {
    out = KXDPoint3(_u, _v, -999);
    return;
  }
  s->_As<KXGeomSurf>().Get3DPosition(_u, _v, out);
}

int KXGeomPointOnSurf::Transform2D(KXDTransform2 const& t) {
  KXDPoint2 const moved = t * KXDPoint2(_u, _v);
  _u = moved.x;
  _v = moved.y;
  return 0;
}

void KXGeomPointOnSurf::ClearPointOnSurf(int reset) {
  if (reset)
    InitItem(-999, Undefined, 0);
  else
    SetSurface(R<KXGeomSurf>());
}

int KXGeomPointOnSurf::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"U", KXString::FormatExact(_u, 10));
  element.attributes.Set(u"V", KXString::FormatExact(_v, 10));
  return 0;
}

void KXGeomPointOnSurf::GetDescription(KXString& out) const {
  KXString item, surface = u"NULL";
  KXGeomItem::GetDescription(item);
  if (KXGeomItem const* s = GetSupportItem()) s->GetDescription(surface);
  out = u" [ " + item + u" : " + surface + u"(" + KXString::Format(_u) + u"," + KXString::Format(_v) + u") = " + item +
        u" ] ";
}
