#include "KXGeomCurve2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KXError.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

KX_DEFINE_TYPE(KXGeomCurve2D, KXGeomCurve)

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomCurve2D";

bool IsBSpline2D(int code) { return KXGeomItem::IsGeomType(code, KXGeomItem::BSpline2D); }

// Makes room for one more value. Out of line: the callers' lists are reused
// and seldom grow, and the growth's calls would otherwise cost the hot path
// its registers.
[[gnu::cold, gnu::noinline]] void GrowForOne(KXTList<double>& list) { list._Resize(list.count + 1); }

}  // namespace

KXGeomCurve2D::KXGeomCurve2D() { InitItem(-1, Curve2D, 0); }

KXGeomCurve2D::KXGeomCurve2D(R<KXGeomCurve2D> const& src) : KXGeomCurve2D() { CopyItem(src); }

KXGeomSurf* KXGeomCurve2D::GetSurfaceItem() const {
  KXGeomItem* s = GetSupportItem();
  return s && s->IsGeomType(Surface) ? &s->_As<KXGeomSurf>() : nullptr;
}

R<KXGeomSurf> KXGeomCurve2D::GetSurface() const { return R<KXGeomSurf>(GetSurfaceItem()); }

void KXGeomCurve2D::SetSurface(R<KXGeomSurf> const& s) { SetSupport(s); }

void KXGeomCurve2D::Get2DPosition(double t, KXDPoint2& p) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().Get2DPosition(t, p);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      _As<KXGeomBSpline2D>().Get2DPosition(t, p);
      return;
    default:
      p = KXDPoint2(t, 0);
      return;
  }
}

void KXGeomCurve2D::Get2DDerivative(double t, KXDPoint2& p, KXDVector2& d1, KXDVector2* d2) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().Get2DDerivative(t, p, d1, d2);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      _As<KXGeomBSpline2D>().Get2DDerivative(t, p, d1, d2);
      return;
    default:
      p = KXDPoint2(t, 0);
      d1 = KXDVector2(1, 0);
      if (d2) *d2 = KXDVector2(0, 1);
      return;
  }
}

void KXGeomCurve2D::Get3DPosition(double t, KXDPoint3& p) const {
  KXDPoint2 uv;
  Get2DPosition(t, uv);
  KXGeomItem const* support = GetSupportItem();
  if (support && support->GetGeomType() == Plane)  // the common case, without a second dispatch
    return support->_As<KXGeomPlane>().Get3DPosition(uv.x, uv.y, p);
  if (KXGeomSurf const* s = GetSurfaceItem())
    s->Get3DPosition(uv.x, uv.y, p);
  else
    p = KXDPoint3(uv.x, uv.y, 0);
}

void KXGeomCurve2D::GetDerivative(double t, KXDPoint3& p, KXDVector3& d1, KXDVector3* d2) const {
  Get3DPosition(t, p);
  KXDPoint2 uv;
  KXDVector2 first, second;
  Get2DDerivative(t, uv, first, d2 ? &second : nullptr);
  d1 = KXDVector3(first.x, first.y, 0);
  if (d2) *d2 = KXDVector3(second.x, second.y, 0);
  if (KXGeomSurf const* s = GetSurfaceItem()) {
    s->ConvertVector2D(uv, first, d1);
    if (d2) s->ConvertVector2D(uv, second, *d2);
  }
}

void KXGeomCurve2D::Get2DBox(double t1, double t2, KXDBox& box) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().Get2DBox(t1, t2, box);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().Get2DBox(t1, t2, box);
    default:
      box = KXDBox(KXDPoint3(-1e9, -1e9, 0), KXDPoint3(1e9, 1e9, 0));
      return;
  }
}

void KXGeomCurve2D::Get3DBox(double t1, double t2, KXDBox& box) const {
  KXDBox flat;
  Get2DBox(t1, t2, flat);
  if (KXGeomSurf const* s = GetSurfaceItem())
    s->Get3DBox(KXDPoint2(flat.min.x, flat.min.y), KXDPoint2(flat.max.x, flat.max.y), box);
}

int KXGeomCurve2D::GetSpeed2D(double& speed) const {
  speed = 1.0;
  switch (GetGeomType()) {
    case Line2D:
      return 1;
    case BSpline2D_Line: {
      KXDPoint2 first, last;
      _As<KXGeomBSpline2D>().GetExtremities(first, last);
      speed = (last - first).GetLength();
      return 1;
    }
    case BSpline2D_Circ: {
      KXDPoint2 centre;
      KXDVector2 xAxis, yAxis;
      _As<KXGeomBSpline2D>().GetCircle2D(speed, centre, xAxis, yAxis);
      return 1;
    }
    default:
      return 0;
  }
}

double KXGeomCurve2D::GetSpeed() const { return 1.0; }

int KXGeomCurve2D::IsLine3D() const {
  KXGeomSurf const* s = GetSurfaceItem();
  if (!s || GetGeomType() != Line2D) return 0;
  return s->IsLine3D(R<KXGeomLine2D>(&_As<KXGeomLine2D>()));
}

int KXGeomCurve2D::ProjectOn(KXDPoint2 const& p, double& t) const {
  switch (GetGeomType()) {
    case Line2D:
      t = _As<KXGeomLine2D>().ProjectOn(p);
      return 1;
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().ProjectOn(p, t);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "ProjectOn.Curve2DTypeError") << GetDescription2();
      return 0;
  }
}

int KXGeomCurve2D::Project(KXDPoint2 const& p, KXDPoint2& q) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().Project(p, q);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().Project(p, q);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Project.Curve2DTypeError") << GetDescription2();
      return 0;
  }
}

double KXGeomCurve2D::Distance2D(KXDPoint2 const& p) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().Distance2D(p);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().Distance2D(p);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Distance2D.Curve2DTypeError") << GetDescription2();
      return -999;
  }
}

int KXGeomCurve2D::IsClosed3D(double& tmin, double& tmax) const {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().IsClosed3D(tmin, tmax);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().IsClosed3D(tmin, tmax);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "IsClosed3D.Curve2DTypeError") << GetDescription2();
      return 0;
  }
}

int KXGeomCurve2D::IsEqual(R<KXGeomCurve2D> const& other) const {
  KXGeomCurve2D const* o = other.Get();
  if (!o) return 0;
  bool const thisLine = GetGeomType() == Line2D, otherLine = o->GetGeomType() == Line2D;
  if (thisLine && otherLine) return _As<KXGeomLine2D>().IsEqual(R<KXGeomLine2D>(&o->_As<KXGeomLine2D>()));
  if (IsBSpline2D(GetGeomType()) && IsBSpline2D(o->GetGeomType()))
    return _As<KXGeomBSpline2D>().IsEqual(R<KXGeomBSpline2D>(&o->_As<KXGeomBSpline2D>()));
  return 0;
}

int KXGeomCurve2D::Intersect(double tmin, double tmax, R<KXGeomCurve2D> const& other, KXTList<double>& tThis,
                             KXTList<double>& tOther, KXTList<short>& kinds) const {
  KXGeomCurve2D const* o = other.Get();
  if (!o) return 0;
  bool const thisLine = GetGeomType() == Line2D, otherLine = o->GetGeomType() == Line2D;
  bool const thisSpline = IsBSpline2D(GetGeomType()), otherSpline = IsBSpline2D(o->GetGeomType());
  if (thisLine && otherLine)
    return _As<KXGeomLine2D>().IntersectLine2D(tmin, tmax, R<KXGeomLine2D>(&o->_As<KXGeomLine2D>()), tThis, tOther,
                                               kinds);
  if (thisLine && otherSpline)
    return _As<KXGeomLine2D>().IntersectBSpline2D(tmin, tmax, R<KXGeomBSpline2D>(&o->_As<KXGeomBSpline2D>()), tThis,
                                                  tOther, kinds);
  if (thisSpline && otherLine)
    return _As<KXGeomBSpline2D>().IntersectLine2D(tmin, tmax, R<KXGeomLine2D>(&o->_As<KXGeomLine2D>()), tThis,
                                                  tOther, kinds);
  if (thisSpline && otherSpline)
    return _As<KXGeomBSpline2D>().IntersectBSpline2D(tmin, tmax, R<KXGeomBSpline2D>(&o->_As<KXGeomBSpline2D>()),
                                                     tThis, tOther, kinds);
  return 0;
}

int KXGeomCurve2D::IntersectRay(KXDPoint2 const& origin, KXDVector2 const& dir, KXTList<double>& tCurve,
                                KXTList<double>& tRay) const {
  int const code = GetGeomType();
  if (code == Line2D) {
    KXGeomLine2D const& line = _As<KXGeomLine2D>();
    double slope, offset;
    line.GetInfo(slope, offset);
    bool const lineVertical = slope >= 1e9;
    // The ray in the same slope form, vertical (u = e) when its slope is 1e9
    // or more.
    double k = 1e10, e = origin.x;
    if (std::fabs(dir.x) >= 1e-10 && dir.y / dir.x < 1e9) {
      k = dir.y / dir.x;
      e = origin.y - k * origin.x;
    }
    bool const rayVertical = k >= 1e9;
    if (rayVertical && lineVertical) return std::fabs(offset - e) < 1e-5 ? -1 : 0;
    if (!rayVertical && !lineVertical && std::fabs(slope - k) < 1e-5) return std::fabs(offset - e) < 1e-5 ? -1 : 0;
    KXDPoint2 const crossing = KXGeomLine2D::_Crossing(slope, offset, k, e);
    double const s = (crossing - origin).Dot(dir);
    // Rays cast across many lines cross ahead about as often as behind, and
    // the answer is known only at the end of two chained divisions: a branch
    // on it would be mispredicted half the time. Both values are written
    // into reserved slots and each count advances by the answer instead.
    // One list after the other, so the same list given twice still receives
    // s then t.
    int const ahead = !(s < -1e-5);
    if (tRay.count >= tRay.capacity) GrowForOne(tRay);
    tRay.items[tRay.count] = s;
    tRay.count += ahead;
    if (tCurve.count >= tCurve.capacity) GrowForOne(tCurve);
    tCurve.items[tCurve.count] = line.ProjectOn(crossing);
    tCurve.count += ahead;
    return ahead;
  }
  if (IsBSpline2D(code)) return _IntersectRayOnCarrier(origin, dir, tCurve, tRay);
  return 0;
}

int KXGeomCurve2D::_IntersectRayOnCarrier(KXDPoint2 const& origin, KXDVector2 const& dir, KXTList<double>& tCurve,
                                          KXTList<double>& tRay) const {
  // The ray's carrier line lives for this call only, and gives its surface's
  // use back before it ends: a line kept across calls would hold the last
  // surface it met, whose use count could then never fall to 0.
  KXGeomLine2D carrier(origin, dir, GetSurface());
  KXTList<double> tThis, tLine;
  KXTList<short> kinds;
  Intersect(-1e9, 1e9, R<KXGeomCurve2D>(&carrier), tThis, tLine, kinds);
  carrier.ClearLine2D(0);
  int added = 0;
  for (KXInteger i = 0; i < tLine.count; ++i) {
    if (!(tLine[i] > -1e-10)) continue;
    tRay.Add(tLine[i]);
    tCurve.Add(tThis[i]);
    ++added;
  }
  return added;
}

void KXGeomCurve2D::FindNextIntersectVal(KXDPoint2 const& p1, KXDVector2 const& d1, KXDPoint2 const& p2,
                                         KXDVector2 const& d2, double& s1, double& s2) {
  s1 = s2 = 0;
  double const c = d1.x * d2.y - d2.x * d1.y;
  if (c >= -1e-5 && c <= 1e-5) return;  // parallel tangents
  if (std::fabs(d2.x) >= 1e-12) {
    double const k = d1.y - d1.x * d2.y / d2.x;
    if (std::fabs(k) < 1e-12) return;
    s1 = ((p2.y - p1.y) + (p1.x - p2.x) * d2.y / d2.x) / k;
    s2 = ((p1.x - p2.x) + s1 * d1.x) / d2.x;
    return;
  }
  if (std::fabs(d1.x) < 1e-12 || std::fabs(d2.y) < 1e-12) return;
  s1 = (p2.x - p1.x) / d1.x;
  s2 = ((p1.y - p2.y) + s1 * d1.y) / d2.y;
}

namespace {

// One curve's side of the refinement: its parameter, point and tangent, its
// step and its aim, and the two probes of the current iteration.
struct RefineSide {
  KXGeomCurve2D const* curve;
  double t;
  KXDPoint2 p;
  KXDVector2 tangent;
  double h;
  double s = 0;
  bool speedKnown;
  double speed = 1.0;
  double a = 0, b = 0;
  KXDPoint2 pa, pb;
  KXDVector2 da, db;

  void Aim(double s0) {
    s = s0;
    if (speedKnown)
      s /= speed;
    else if (s != 0)
      s = s > 0 ? h : -h;
  }
  void Probe() {
    if (s != 0) {
      a = t + 0.1 * s;
      b = t + s;
    } else {
      a = t - h;
      b = t + h;
    }
    curve->Get2DDerivative(a, pa, da, nullptr);
    curve->Get2DDerivative(b, pb, db, nullptr);
  }
  // Moves to probe a or b when one brings the curves closer; otherwise shrinks
  // the aim or the step. Returns 1 when it moved, 0 when it shrank, -1 when
  // nothing changed (a tie).
  int Step(double ma, double mb, double d) {
    if (ma > d && mb > d) {
      double const factor = ma > 10 * d && mb > 10 * d ? 0.12 : 0.6;
      if (s != 0)
        s *= factor;
      else
        h *= factor;
      return 0;
    }
    if (ma < d && ma < mb) return MoveTo(a, pa, da, d);
    if (mb < d && mb < ma) return MoveTo(b, pb, db, d);
    return -1;
  }
  int MoveTo(double tNew, KXDPoint2 const& pNew, KXDVector2 const& dNew, double d) {
    if ((pNew - p).GetSquareLength() > d) h *= 0.6;
    t = tNew;
    p = pNew;
    tangent = dNew;
    return 1;
  }
};

}  // namespace

double KXGeomCurve2D::RefineIntersectPointOn(R<KXGeomCurve2D> const& c1, double& t1, R<KXGeomCurve2D> const& c2,
                                             double& t2, double step, double tol) {
  if (!c1.Get() || !c2.Get()) return std::numeric_limits<double>::infinity();
  RefineSide one{c1.Get(), t1, {}, {}, step};
  RefineSide two{c2.Get(), t2, {}, {}, step};
  for (RefineSide* side : {&one, &two}) {
    side->curve->Get2DDerivative(side->t, side->p, side->tangent, nullptr);
    side->speedKnown = side->curve->GetSpeed2D(side->speed) != 0;
  }
  double const tol2 = tol * tol;
  double d = (two.p - one.p).GetSquareLength();
  bool aim = true;
  for (int iteration = 0; d > tol2 && iteration < 50; ++iteration) {
    if (aim) {
      double s1, s2;
      FindNextIntersectVal(one.p, one.tangent, two.p, two.tangent, s1, s2);
      one.Aim(s1);
      two.Aim(s2);
    }
    one.Probe();
    two.Probe();
    double const dAA = (two.pa - one.pa).GetSquareLength(), dBA = (two.pb - one.pa).GetSquareLength();
    double const dAB = (two.pa - one.pb).GetSquareLength(), dBB = (two.pb - one.pb).GetSquareLength();
    double const m1a = std::min(dAA, dBA), m1b = std::min(dAB, dBB);
    double const m2a = std::min(dAA, dAB), m2b = std::min(dBA, dBB);
    if (std::fabs(m1a - d) < tol2 && std::fabs(m1b - d) < tol2 && std::fabs(m2a - d) < tol2 &&
        std::fabs(m2b - d) < tol2)
      break;  // no probe changes anything
    aim = one.Step(m1a, m1b, d) == 1;
    if (two.Step(m2a, m2b, d) == 1) aim = true;
    d = (two.p - one.p).GetSquareLength();
  }
  t1 = one.t;
  t2 = two.t;
  return d;
}

void KXGeomCurve2D::ClearCurve2D(int full) {
  switch (GetGeomType()) {
    case Line2D:
      return _As<KXGeomLine2D>().ClearLine2D(full);
    case BSpline2D_Line:
    case BSpline2D_Circ:
    case BSpline2D_Ellipse:
    case BSpline2D:
      return _As<KXGeomBSpline2D>().ClearBSpline2D(full);
    default:
      if (full)
        InitItem(-999, Undefined, 0);
      else
        SetSurface(nullptr);
      return;
  }
}
