#include "KXGeomItem.h"

#include "KXError.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomCurve3D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomPointOnSurf.h"
#include "KXTagComma.h"

KX_DEFINE_TYPE(KXGeomItem, KX3DObject)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomItem";

// The type codes in increasing order. The B-spline classes serve their codes
// by name, so that the table stands before those classes are linked in.
KXGeomItem::TypeInfo const kTypes[] = {
    {KXGeomItem::Undefined, u"Undefined", nullptr, -1, u"Undef", u"Undefined"},
    {KXGeomItem::Point, u"Point", u"KXGeomPoint", 0, u"Pt", u"Pt"},
    {KXGeomItem::PointOnCrv, u"PointOnCrv", u"KXGeomPointOnCrv", 0, u"PtOC", u"PtOC"},
    {KXGeomItem::PointOnSurf, u"PointOnSurf", u"KXGeomPointOnSurf", 0, u"PtOS", u"PtOS"},
    {KXGeomItem::Point3D, u"Point3D", u"KXGeomPoint3D", 0, u"Pt3D", u"Pt3D"},
    {KXGeomItem::Curve, u"Curve", u"KXGeomCurve", 1, u"Crv", u"Crv"},
    {KXGeomItem::Curve2D, u"Curve2D", u"KXGeomCurve2D", 1, u"Crv2D", u"Crv2D"},
    {KXGeomItem::Line2D, u"Line2D", u"KXGeomLine2D", 1, u"Line2D", u"Line2D"},
    {KXGeomItem::BSpline2D_Line, u"BSpline2D_Line", u"KXGeomBSpline2D", 1, u"BS2D_L", u"BS_L2D"},
    {KXGeomItem::BSpline2D_Circ, u"BSpline2D_Circ", u"KXGeomBSpline2D", 1, u"BS2D_C", u"BS_C2D"},
    {KXGeomItem::BSpline2D_Ellipse, u"BSpline2D_Ellipse", u"KXGeomBSpline2D", 1, u"BS2D_E", u"BS_E2D"},
    {KXGeomItem::BSpline2D, u"BSpline2D", u"KXGeomBSpline2D", 1, u"BS_2D", u"BS_2D"},
    {KXGeomItem::Curve3D, u"Curve3D", u"KXGeomCurve3D", 1, u"Crv3D", u"Crv3D"},
    {KXGeomItem::Line, u"Line", u"KXGeomLine", 1, u"Line3D", u"Line"},
    {KXGeomItem::BSpline_Line, u"BSpline_Line", u"KXGeomBSpline", 1, u"BS3D_L", u"BS"},
    {KXGeomItem::BSpline_Circ, u"BSpline_Circ", u"KXGeomBSpline", 1, u"BS3D_C", u"BS"},
    {KXGeomItem::BSpline_Ellipse, u"BSpline_Ellipse", u"KXGeomBSpline", 1, u"BS3D_E", u"BS"},
    {KXGeomItem::BSpline, u"BSpline", u"KXGeomBSpline", 1, u"BS_3D", u"BS"},
    {KXGeomItem::Surface, u"Surface", u"KXGeomSurf", 2, u"Surf", u"Surf"},
    {KXGeomItem::Plane, u"Plane", u"KXGeomPlane", 2, u"Plane", u"Plane"},
    {KXGeomItem::BSplineSurf_Rectangle, u"BSplineSurf_Rectangle", u"KXGeomBSplineSurf", 2, u"BS_Rec", u"BS_Rec"},
    {KXGeomItem::BSplineSurf_Cylinder, u"BSplineSurf_Cylinder", u"KXGeomBSplineSurf", 2, u"BS_Cyl", u"BS_Cyl"},
    {KXGeomItem::BSplineSurf_Cone, u"BSplineSurf_Cone", u"KXGeomBSplineSurf", 2, u"BS_Cone", u"BS_Cone"},
    {KXGeomItem::BSplineSurf_Extrude, u"BSplineSurf_Extrude", u"KXGeomBSplineSurf", 2, u"BS_Ext", u"BS_Ext"},
    {KXGeomItem::BSplineSurf_Sphere, u"BSplineSurf_Sphere", u"KXGeomBSplineSurf", 2, u"BS_Sph", u"BS_Sph"},
    {KXGeomItem::BSplineSurf_Torus, u"BSplineSurf_Torus", u"KXGeomBSplineSurf", 2, u"BS_Tor", u"BS_Tor"},
    {KXGeomItem::BSplineSurf_Revol, u"BSplineSurf_Revol", u"KXGeomBSplineSurf", 2, u"BS_Rev", u"BS_Rev"},
    {KXGeomItem::BSplineSurf, u"BSplineSurf", u"KXGeomBSplineSurf", 2, u"BSSurf", u"BS_Surf"},
};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Every code outside the table.
KXGeomItem::TypeInfo const kUnknownType = {KXGeomItem::Undefined, u"", nullptr, -1, u"Undef", u"?Undefined?"};

}  // namespace

KXGeomItem::TypeInfo const& KXGeomItem::GetTypeInfo(GeometricType code) {
  int lo = 0, hi = kTypeCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (kTypes[mid].code == code) return kTypes[mid];
    if (kTypes[mid].code < code)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return kUnknownType;
}

KXGeomItem::TypeInfo const* KXGeomItem::GetTypeTable(int& count) {
  count = kTypeCount;
  return kTypes;
}

KXGeomItem::KXGeomItem() = default;

bool KXGeomItem::AcceptsGeomType(GeometricType type) const {
  char16_t const* className = GetTypeInfo(type).className;
  return !className || GetType().GetName() == className;
}

void KXGeomItem::InitItem(int tag, GeometricType type, int useCount) {
  KX_CHECK(AcceptsGeomType(type), ==, true);
  _tag = tag;
  if (AcceptsGeomType(type)) _type = type;
  _useCount = useCount;
  _collected = 0;
  _support = nullptr;
}

int KXGeomItem::SetGeomType(GeometricType type) {
  if (!AcceptsGeomType(type)) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetGeomType.CodeOfAnotherClass") << type << GetDescription2();
    return 1;
  }
  _type = type;
  return 0;
}

void KXGeomItem::SetSupport(R<KXGeomItem> const& s) {
  if (KXGeomItem* old = _support.Get()) old->DecrementUseCount();
  _support = s;
  if (KXGeomItem* now = _support.Get()) now->IncrementUseCount();
}

void KXGeomItem::GetSupportSurf(R<KXGeomSurf>& out) const {
  KXGeomItem* s = _support.Get();
  if (s && s->IsGeomType(Surface))
    out = &s->_As<KXGeomSurf>();
  else
    out = nullptr;
}

bool KXGeomItem::IsSupportCrv(R<KXGeomCurve> const& c) const {
  return _support.Get() == static_cast<KXGeomItem*>(c.Get());
}

bool KXGeomItem::IsSupportLevel2(R<KXGeomItem> const& x) const {
  KXGeomItem* s = _support.Get();
  return s && s->_support.Get() == x.Get();
}

bool KXGeomItem::IsSupportSurf(R<KXGeomSurf> const& s) const {
  R<KXGeomItem> const item(s);
  return IsSupport(item) || IsSupportLevel2(item);
}

bool KXGeomItem::IsSupportType(GeometricType t) const {
  KXGeomItem* s = _support.Get();
  return s && s->IsGeomType(t);
}

void KXGeomItem::GetSupports(KXTList<R<KXGeomItem>>& list) const {
  list.RemoveAll();
  KXGeomItem* s = _support.Get();
  for (int step = 0; step < 4 && s; ++step, s = s->_support.Get()) list.Add(R<KXGeomItem>(s));
}

void KXGeomItem::AddSupports(KXTList<R<KXGeomItem>>& list) const {
  KXGeomItem* s = _support.Get();
  for (int step = 0; step < 4 && s; ++step, s = s->_support.Get()) {
    if (s->_collected) continue;
    s->_collected = 1;
    list.Add(R<KXGeomItem>(s));
  }
}

void KXGeomItem::CopyItem(R<KXGeomItem> const& src) {
  KXGeomItem* s = src.Get();
  _tag = -1;
  _useCount = 0;
  _collected = 0;
  // A base copied from a derived item keeps its own code: the code names the
  // class of this object, not of the source.
  if (s && AcceptsGeomType(s->_type)) _type = s->_type;
  SetSupport(s ? s->_support : R<KXGeomItem>());
}

void KXGeomItem::ClearItem(int full) {
  switch (_type) {
    case Point:
      return _As<KXGeomPoint>().ClearPoint(full);
    case PointOnCrv:
      return _As<KXGeomPointOnCrv>().ClearPointOnCrv(full);
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().ClearPointOnSurf(full);
    case Point3D:
      return _As<KXGeomPoint3D>().ClearPoint3D(full);
    case Curve2D:
      return _As<KXGeomCurve2D>().ClearCurve2D(full);
    case Line2D:
      return _As<KXGeomLine2D>().ClearLine2D(full);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().ClearBSpline2D(full);
    case Curve3D:
      return _As<KXGeomCurve3D>().ClearCurve3D(full);
    case Line:
      return _As<KXGeomLine>().ClearLine(full);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().ClearBSpline(full);
    case Surface:
      return _As<KXGeomSurf>().ClearSurf(full);
    case Plane:
      return _As<KXGeomPlane>().ClearPlane(full);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().ClearBSplineSurf(full);
    default:
      if (full) {
        _tag = -999;
        _type = Undefined;
        _useCount = 0;
        _collected = 0;
        _support = nullptr;
      }
      return;
  }
}

int KXGeomItem::StreamType(KXXmlDom& element) const {
  element.name = GetTypeInfo(_type).element;
  return 0;
}

int KXGeomItem::StreamTypeIn(KXXmlDom& element, KXString const& key) const {
  element.attributes.Set(key, GetTypeInfo(_type).element);
  element.attributes.Set(u"SuppID", KXString::Format(_tag));
  return 0;
}

int KXGeomItem::StreamGeomData(KXXmlDom& element) const {
  switch (_type) {
    case PointOnCrv:
      return _As<KXGeomPointOnCrv>().StreamGeomData(element);
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().StreamGeomData(element);
    case Point3D:
      return _As<KXGeomPoint3D>().StreamGeomData(element);
    case Line2D:
      return _As<KXGeomLine2D>().StreamGeomData(element);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().StreamGeomData(element);
    case Line:
      return _As<KXGeomLine>().StreamGeomData(element);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().StreamGeomData(element);
    case Plane:
      return _As<KXGeomPlane>().StreamGeomData(element);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().StreamGeomData(element);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "StreamGeomData.InvalidType") << _type;
      return 1;
  }
}

int KXGeomItem::Stream(KXXmlDom& parent) const {
  KXXmlDom& child = *parent.children.Add();
  StreamType(child);
  child.attributes.Set(u"ID", KXString::Format(_tag));
  if (KXGeomItem const* s = _support.Get()) s->StreamTypeIn(child, u"SuppType");
  // A code without data leaves its error recorded; the element stays.
  (void)StreamGeomData(child);
  return 0;
}

void KXGeomItem::GetDescription(KXString& out) const {
  out = GetTypeInfo(_type).prefix;
  out += u"_";
  out += KXString::Format(_tag);
}

void KXGeomItem::GetDescription2(KXString& out) const {
  switch (_type) {
    case PointOnCrv:
      return _As<KXGeomPointOnCrv>().GetDescription(out);
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().GetDescription(out);
    case Point3D:
      return _As<KXGeomPoint3D>().GetDescription(out);
    case Line2D:
      return _As<KXGeomLine2D>().GetDescription(out);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().GetDescription(out);
    case Line:
      return _As<KXGeomLine>().GetDescription(out);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().GetDescription(out);
    case Plane:
      return _As<KXGeomPlane>().GetDescription(out);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().GetDescription(out);
    default:
      return GetDescription(out);
  }
}

KXString KXGeomItem::GetDescription2() const {
  KXString out;
  GetDescription2(out);
  return out;
}

int KXGeomItem::Transform2D(KXDTransform2 const& t) {
  switch (_type) {
    case PointOnSurf:
      return _As<KXGeomPointOnSurf>().Transform2D(t);
    case Line2D:
      return _As<KXGeomLine2D>().Transform2D(t);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().Transform2D(t);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Transform2D.2DTransformationOn3DOr1DGeometricElement")
          << GetDescription2();
      return 1;
  }
}

int KXGeomItem::Transform3D(KXDTransform3 const& t) {
  switch (_type) {
    case Point3D:
      return _As<KXGeomPoint3D>().Transform3D(t);
    case Line:
      return _As<KXGeomLine>().Transform3D(t);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().Transform3D(t);
    case Plane:
      return _As<KXGeomPlane>().Transform3D(t);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().Transform3D(t);
    case PointOnSurf:
    case Line2D:
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D: {
      // Items of a parameter plane follow their plane's parameter scaling;
      // on another support they do not move.
      KXGeomItem* s = _support.Get();
      if (!s || s->_type != Plane) return 0;
      return Transform2D(s->_As<KXGeomPlane>().Transfo3DTo2D(t));
    }
    case PointOnCrv:
      return 0;  // the point follows its curve
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Transform3D.3DTransformationOn2DOr1DGeometricElement")
          << GetDescription2();
      return 1;
  }
}

int KXGeomItem::IsValid(short append) const {
  switch (_type) {
    case Point3D:
      return _As<KXGeomPoint3D>().IsValid(append);
    case Line2D:
      return _As<KXGeomLine2D>().IsValid(append);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().IsValid(append);
    case Line:
      return _As<KXGeomLine>().IsValid(append);
    case BSpline_Line:
    case BSpline_Circ:
    case BSpline_Ellipse:
    case BSpline:
      return _As<KXGeomBSpline>().IsValid(append);
    case Plane:
      return _As<KXGeomPlane>().IsValid(append);
    case BSplineSurf_Rectangle:
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
    case BSplineSurf_Revol:
    case BSplineSurf:
      return _As<KXGeomBSplineSurf>().IsValid(append);
    default:
      return 0;  // points on curves and surfaces, and codes without a check
  }
}

int KXGeomItem::_ReportInvalid(char const* source, int line, char const* key, short append) const {
  KXStringFormater& f =
      append ? KXError::SetApplicativeError(source, line, key) : KXError::SetNonSystemError(source, line, key);
  f << GetDescription2();
  return 1;
}

KXString KXGeomItem::_FormatExact(double x, double y) {
  return KXString::FormatExact(x, 10) + KXTagComma + KXString::FormatExact(y, 10);
}

KXString KXGeomItem::_FormatExact(double x, double y, double z) {
  return _FormatExact(x, y) + KXTagComma + KXString::FormatExact(z, 10);
}
