#include "KXGeomPoint3D.h"

#include <cmath>

#include "KXError.h"

KX_DEFINE_TYPE(KXGeomPoint3D, KXGeomPoint)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomPoint3D";

}  // namespace

KXGeomPoint3D::KXGeomPoint3D(KXDPoint3 const& position) : _position(position) { InitItem(-1, Point3D, 0); }

KXGeomPoint3D::KXGeomPoint3D(R<KXGeomPoint3D> const& src) {
  InitItem(-1, Point3D, 0);
  CopyItem(src);
  if (KXGeomPoint3D const* s = src.Get()) _position = s->_position;
}

int KXGeomPoint3D::Transform3D(KXDTransform3 const& t) {
  _position = t * _position;
  return 0;
}

int KXGeomPoint3D::IsValid(short append) const {
  if (!(std::fabs(_position.x) <= 1e9 && std::fabs(_position.y) <= 1e9 && std::fabs(_position.z) <= 1e9))
    return _ReportInvalid(kSource, __LINE__, "IsValid.Point3DOutOfInfinite", append);
  return 0;
}

void KXGeomPoint3D::ClearPoint3D(int reset) {
  if (reset) InitItem(-999, Undefined, 0);
}

int KXGeomPoint3D::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"X", KXString::FormatExact(_position.x, 10));
  element.attributes.Set(u"Y", KXString::FormatExact(_position.y, 10));
  element.attributes.Set(u"Z", KXString::FormatExact(_position.z, 10));
  return 0;
}

void KXGeomPoint3D::GetDescription(KXString& out) const {
  KXString item;
  KXGeomItem::GetDescription(item);
  out = u" [ " + item + u" : " + u" ( " + KXString::Format(_position.x) + u" , " + KXString::Format(_position.y) +
        u" , " + KXString::Format(_position.z) + u" ) " + u" ] ";
}
