#include "KXGeomLine2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KXDLine2.h"
#include "KXError.h"
#include "KXGeomSurf.h"

KX_DEFINE_TYPE(KXGeomLine2D, KXGeomCurve2D)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomLine2D";

// More samples than this are never produced by the initial sampling, and
// refinement passes stop once the list is longer.
constexpr KXInteger kMaxSamples = 99999;

// The surfaces on which a 2D line can close in space.
bool IsClosableSurface(int code) {
  switch (code) {
    case KXGeomItem::BSplineSurf_Cylinder:
    case KXGeomItem::BSplineSurf_Cone:
    case KXGeomItem::BSplineSurf_Extrude:
    case KXGeomItem::BSplineSurf_Sphere:
    case KXGeomItem::BSplineSurf_Torus:
    case KXGeomItem::BSplineSurf_Revol:
    case KXGeomItem::BSplineSurf:
      return true;
    default:
      return false;
  }
}

// The parameter rectangle of a surface, ±1e9 where it gives none.
void LimitsOf(KXGeomSurf const& s, double& uMin, double& uMax, double& vMin, double& vMax) {
  uMin = vMin = -1e9;
  uMax = vMax = 1e9;
  s.GetLimits(uMin, uMax, vMin, vMax);
}

template <class P>
void Prepend(KXTList<P>& list, KXTList<P>& samples) {
  if (list.count) samples.Add(list);
  list = std::move(samples);
}

}  // namespace

KXGeomLine2D::KXGeomLine2D() { InitItem(-1, Line2D, 0); }

KXGeomLine2D::KXGeomLine2D(KXDPoint2 const& p1, KXDPoint2 const& p2, R<KXGeomSurf> const& surface) : KXGeomLine2D() {
  SetInfo(p1, p2, surface);
}

KXGeomLine2D::KXGeomLine2D(KXDPoint2 const& origin, KXDVector2 const& direction, R<KXGeomSurf> const& surface)
    : KXGeomLine2D() {
  SetInfo(origin, direction, surface);
}

KXGeomLine2D::KXGeomLine2D(R<KXGeomLine2D> const& src) : KXGeomLine2D() {
  CopyItem(src);
  if (KXGeomLine2D const* s = src.Get()) {
    _origin = s->_origin;
    _direction = s->_direction;
    _tMin = s->_tMin;
    _tMax = s->_tMax;
    _slope = s->_slope;
    _intercept = s->_intercept;
  }
}

void KXGeomLine2D::SetInfo(KXDPoint2 const& origin, KXDVector2 const& direction, R<KXGeomSurf> const& surface) {
  SetSurface(surface);
  _origin = origin;
  _direction = direction;
  _direction.NormalizeAndAjust();
  _UpdateSlopeForm();
  ComputeLimitsOnSupport();
}

void KXGeomLine2D::SetInfo(KXDPoint2 const& p1, KXDPoint2 const& p2, R<KXGeomSurf> const& surface) {
  SetInfo(p1, p2 - p1, surface);
}

void KXGeomLine2D::SetStart(KXDPoint2 const& origin) {
  _origin = origin;
  _UpdateSlopeForm();
  ComputeLimitsOnSupport();
}

void KXGeomLine2D::ComputeLimitsOnSupport() {
  KXGeomSurf const* s = GetSurfaceItem();
  if (!s || s->IsPlane()) {
    _tMin = -1e9;
    _tMax = 1e9;
    return;
  }
  _tMin = 1e9;
  _tMax = -1e9;
  double uMin, uMax, vMin, vMax;
  LimitsOf(*s, uMin, uMax, vMin, vMax);
  KXDLine2 implicit;
  implicit.SetInfo(_origin, _direction);
  KXTList<KXDPoint2> crossings;
  implicit.IntersectBox(uMin, vMin, uMax, vMax, crossings);
  for (KXDPoint2 const& q : crossings) {
    KXDVector2 const toQ = q - _origin;
    double const r = toQ.GetLength();
    double f = 0;
    if (r >= 1e-5) {
      // A crossing whose direction from o is not d lies behind o.
      KXDVector2 const unit = toQ / r;
      bool const behind = std::fabs(unit.x - _direction.x) >= 0.1 || std::fabs(unit.y - _direction.y) >= 0.1;
      f = behind ? -r : r;
    }
    _tMin = std::min(_tMin, f);
    _tMax = std::max(_tMax, f);
  }
}

void KXGeomLine2D::_UpdateSlopeForm() {
  if (std::fabs(_direction.x) < 1e-5) {
    _slope = 1e10;
    _intercept = _origin.x;
    return;
  }
  if (std::fabs(_direction.y) < 1e-5) {
    _slope = 0;
    _intercept = _origin.y;
    return;
  }
  _slope = _direction.y / _direction.x;
  if (_slope >= 1e9) {
    _slope = 1e10;
    _intercept = _origin.x;
    return;
  }
  _intercept = _origin.y - _slope * _origin.x;
}

void KXGeomLine2D::Get2DDerivative(double t, KXDPoint2& point, KXDVector2& first, KXDVector2* second) const {
  Get2DPosition(t, point);
  first = _direction;
  if (second) *second = KXDVector2();
}

void KXGeomLine2D::Get2DBox(double t1, double t2, KXDBox& box) const {
  KXDPoint2 a, b;
  Get2DPosition(t1, a);
  Get2DPosition(t2, b);
  box = KXDBox(KXDPoint3(std::min(a.x, b.x) - 0.1, std::min(a.y, b.y) - 0.1, -0.1),
               KXDPoint3(std::max(a.x, b.x) + 0.1, std::max(a.y, b.y) + 0.1, 0.1));
}

int KXGeomLine2D::Project(KXDPoint2 const& p, KXDPoint2& foot) const {
  foot = _origin + _direction * ProjectOn(p);
  return 1;
}

double KXGeomLine2D::GetAngleToX() const {
  if (std::fabs(_direction.x) <= 1e-5) return std::numbers::pi / 2;
  return std::acos(std::fabs(_direction.x));
}

int KXGeomLine2D::Transform2D(KXDTransform2 const& t) {
  _origin = t * _origin;
  _direction = t * _direction;
  _UpdateSlopeForm();
  return 0;
}

int KXGeomLine2D::IsParallel(R<KXGeomLine2D> const& other) const {
  KXGeomLine2D const* o = other.Get();
  if (!o || std::fabs(_direction.Cross(o->_direction)) > 1e-5) return 0;
  bool const same = std::fabs((_origin - o->_origin).Cross(_direction)) < 0.10001;
  if (_direction.Dot(o->_direction) >= 0) return same ? 10 : 1;
  return same ? -10 : -1;
}

int KXGeomLine2D::IsEqual(R<KXGeomLine2D> const& other) const {
  int const k = IsParallel(other);
  if (k != 10 && k != -10) return 0;
  return k > 0 ? 1 : -1;
}

int KXGeomLine2D::IntersectLine2D(double a, double b, R<KXGeomLine2D> const& other, KXTList<double>& tThis,
                                  KXTList<double>& tOther, KXTList<short>& kinds) const {
  KXGeomLine2D const* o = other.Get();
  if (!o) return 0;
  double const lo = std::min(a, b), hi = std::max(a, b);
  int const k = IsParallel(other);
  if (k == 1 || k == -1) return 0;
  if (k == 10 || k == -10) {
    KXDPoint2 pLo, pHi;
    Get2DPosition(lo, pLo);
    Get2DPosition(hi, pHi);
    tThis.Add(lo);
    tOther.Add(o->ProjectOn(pLo));
    kinds.Add(1);
    tThis.Add(hi);
    tOther.Add(o->ProjectOn(pHi));
    kinds.Add(-1);
    return 2;
  }
  double s, i, s2, i2;
  GetInfo(s, i);
  o->GetInfo(s2, i2);
  KXDPoint2 const x = _Crossing(s, i, s2, i2);
  return AddIntersectPoint(lo, hi, ProjectOn(x), o->ProjectOn(x), tThis, tOther, kinds);
}

int KXGeomLine2D::IntersectRay(KXDPoint2 const& p, KXDVector2 const& w, KXTList<double>& tLine,
                               KXTList<double>& tRay) const {
  double slope, intercept;
  GetInfo(slope, intercept);
  // The ray in the same slope form.
  double k, e;
  if (std::fabs(w.x) < 1e-5) {
    k = 1e10;
    e = p.x;
  } else if (std::fabs(w.y) < 1e-5) {
    k = 0;
    e = p.y;
  } else if (w.y / w.x >= 1e9) {
    k = 1e10;
    e = p.x;
  } else {
    k = w.y / w.x;
    e = p.y - k * p.x;
  }
  bool const lineVertical = slope >= 1e9, rayVertical = k >= 1e9;
  if ((lineVertical && rayVertical) || (!lineVertical && !rayVertical && std::fabs(slope - k) < 1e-5))
    return std::fabs(intercept - e) < 1e-5 ? -1 : 0;
  KXDPoint2 const x = _Crossing(slope, intercept, k, e);
  double const s = (x - p).Dot(w);
  if (s < -1e-5) return 0;
  tRay.Add(s);
  tLine.Add(ProjectOn(x));
  return 1;
}

double KXGeomLine2D::GetSag(KXDPoint2 const& a, KXDPoint2 const& b, KXDPoint2 const& c) {
  KXDVector2 const chord = c - a;
  double const length = chord.GetLength();
  if (length < 1e-10) return 0;
  return std::fabs(chord.Cross(b - a)) / length;
}

double KXGeomLine2D::GetSag3D(KXDPoint2 const& a, KXDPoint2 const& b, KXDPoint2 const& c) const {
  KXGeomSurf const* s = GetSurfaceItem();
  if (!s) return GetSag(a, b, c);
  KXDPoint3 pa, pb, pc;
  s->Get3DPosition(a.x, a.y, pa);
  s->Get3DPosition(b.x, b.y, pb);
  s->Get3DPosition(c.x, c.y, pc);
  KXDVector3 const chord = pc - pa;
  double const length = chord.GetLength();
  if (length < 1e-10) return 0;
  return chord.Cross(pb - pa).GetLength() / length;
}

void KXGeomLine2D::GetPoints(double sag, int refine, KXTList<double>& params, KXTList<KXDPoint2>& points, double from,
                             double to) const {
  params.RemoveAll();
  double const lo = std::max(from, _tMin), hi = std::min(to, _tMax);
  if (_direction.GetLength() < 0.1 || lo > hi || std::fabs(hi - lo) < 1e-5) return;
  double const step = refine == 1 ? (hi - lo) / 10 : sag;
  // A step that is not positive would never reach hi, and a tiny one would
  // fill memory before it does.
  if (!(step > 0) || (hi - lo) / step > kMaxSamples - 1) return;

  KXTList<double> ts;
  KXTList<KXDPoint2> ps;
  auto add = [&](double t) {
    ts.Add(t);
    Get2DPosition(t, *ps.Add());
  };
  double last = lo;
  for (KXInteger k = 0; k <= kMaxSamples; ++k) {
    double const t = lo + k * step;
    if (!(t < hi + 1e-10)) break;
    add(t);
    last = t;
  }
  if (last < hi - 1e-10) add(hi);

  // Each pass looks at every interior sample once, its left neighbour being
  // what the pass has produced so far: where the sag in space exceeds sag,
  // the parameter midpoints on both sides are inserted.
  for (bool inserted = refine != 0; inserted && ts.count <= kMaxSamples;) {
    inserted = false;
    KXTList<double> nextT;
    KXTList<KXDPoint2> nextP;
    nextT.Add(ts[0]);
    nextP.Add(ps[0]);
    for (KXInteger j = 1; j + 1 < ts.count; ++j) {
      KXDPoint2 const left = nextP[nextP.count - 1];
      double const tLeft = nextT[nextT.count - 1];
      if (GetSag3D(left, ps[j], ps[j + 1]) > sag) {
        double const t0 = (tLeft + ts[j]) / 2, t1 = (ts[j] + ts[j + 1]) / 2;
        nextT.Add(t0);
        Get2DPosition(t0, *nextP.Add());
        nextT.Add(ts[j]);
        nextP.Add(ps[j]);
        nextT.Add(t1);
        Get2DPosition(t1, *nextP.Add());
        inserted = true;
      } else {
        nextT.Add(ts[j]);
        nextP.Add(ps[j]);
      }
    }
    if (ts.count > 1) {
      nextT.Add(ts[ts.count - 1]);
      nextP.Add(ps[ps.count - 1]);
    }
    ts = std::move(nextT);
    ps = std::move(nextP);
  }
  params = std::move(ts);
  Prepend(points, ps);
}

void KXGeomLine2D::GetPoints3D(double sag, int refine, KXTList<double>& params, KXTList<KXDPoint3>& points, double from,
                               double to) const {
  KXTList<KXDPoint3> samples;
  KXGeomSurf const* s = GetSurfaceItem();
  if (!s) {
    params.RemoveAll();
    for (double t : {-10000.0, 10000.0}) {
      params.Add(t);
      KXGeomCurve2D::Get3DPosition(t, *samples.Add());
    }
  } else {
    KXTList<KXDPoint2> flat;
    GetPoints(sag, refine, params, flat, from, to);
    for (KXDPoint2 const& uv : flat) s->Get3DPosition(uv.x, uv.y, *samples.Add());
  }
  Prepend(points, samples);
}

int KXGeomLine2D::IsClosed3D(double& t1, double& t2) const {
  KXGeomSurf const* s = GetSurfaceItem();
  if (!s || s->IsPlane() || !IsClosableSurface(s->GetGeomType())) return 0;
  t1 = _tMin;
  t2 = _tMax;
  KXDPoint3 a, b;
  KXGeomCurve2D::Get3DPosition(_tMin, a);
  KXGeomCurve2D::Get3DPosition(_tMax, b);
  return (b - a).GetSquareLength() < 1e-10;
}

int KXGeomLine2D::IsValid(short append) const {
  KXGeomItem const* support = GetSupportItem();
  if (support && support->GetGeomType() != Plane) {
    if (support->GetGeomDimension() != 2)
      return _ReportInvalid(kSource, __LINE__, "IsValid.WrongSupportDimension", append);
    double uMin, uMax, vMin, vMax;
    LimitsOf(support->_As<KXGeomSurf>(), uMin, uMax, vMin, vMax);
    if (!(uMin < _origin.x + 1e-5 && uMax > _origin.x - 1e-5 && vMin < _origin.y + 1e-5 && vMax > _origin.y - 1e-5))
      return _ReportInvalid(kSource, __LINE__, "IsValid.StartPt2DOutOfBSplineSurf", append);
  } else if (!(std::fabs(_origin.x) <= 1e9 && std::fabs(_origin.y) <= 1e9)) {
    return _ReportInvalid(kSource, __LINE__, "IsValid.StartPt2DOutOfInfinite", append);
  }
  if (!(_direction.GetSquareLength() >= 0.9999999999))
    return _ReportInvalid(kSource, __LINE__, "IsValid.Dir2DNotNormalized", append);
  return 0;
}

void KXGeomLine2D::ClearLine2D(int reset) {
  _tMin = 1e9;
  _tMax = -1e9;
  if (reset)
    InitItem(-999, Undefined, 0);
  else
    SetSurface(nullptr);
}

int KXGeomLine2D::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"PtO", _FormatExact(_origin.x, _origin.y));
  element.attributes.Set(u"vDir", _FormatExact(_direction.x, _direction.y));
  return 0;
}

void KXGeomLine2D::GetDescription(KXString& out) const {
  KXString item, support = u"NULL";
  KXGeomItem::GetDescription(item);
  if (KXGeomItem const* s = GetSupportItem()) s->GetDescription(support);
  out = u" [ " + item + u" : " + support + u" start(" + KXString::Format(_origin.x) + u"," +
        KXString::Format(_origin.y) + u")" + u" ,dir(" + KXString::Format(_direction.x) + u"," +
        KXString::Format(_direction.y) + u")" + u" ] ";
}
