#include "KXGeomBSpline2D.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "KXError.h"
#include "KXGeomBSplineMath.h"
#include "KXGeomSurf.h"
#include "KXXmlDom.h"

namespace Math = KXGeomBSplineMath;

namespace {
char const kSource[] = "KX.GM.Geometry/Sources/KXGeomBSpline2D";

/// The shortest text that reads back to the same double, then ",".
void AppendShortest(KXTList<char16_t>& out, double value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  for (char const* c = text; c < r.ptr; ++c) out.Add(static_cast<char16_t>(*c));
  out.Add(u',');
}

KXString Text(KXTList<char16_t> const& units) { return KXString(units.items, units.count); }

/// Grows a plane box (z 0) by a point, as the 2D boxes of the kernel do.
void AddToBox(KXDBox& box, KXDPoint2 const& p) {
  if (box.min.x > box.max.x) {
    box.min = box.max = KXDPoint3(p.x, p.y, 0);
    return;
  }
  if (p.x < box.min.x) box.min.x = p.x;
  else if (p.x > box.max.x) box.max.x = p.x;
  if (p.y < box.min.y) box.min.y = p.y;
  else if (p.y > box.max.y) box.max.y = p.y;
}
}  // namespace

KX_DEFINE_TYPE(KXGeomBSpline2D, KXGeomCurve2D)

KXGeomBSpline2D::KXGeomBSpline2D() { InitItem(-1, KXGeomItem::BSpline2D, 0); }

KXGeomBSpline2D::KXGeomBSpline2D(KXTList<KXDPoint2> const& points, KXTList<double> const& knotValues,
                                 R<KXGeomSurf> const& surface)
    : KXGeomBSpline2D() {
  SetSurface(surface);
  controlPoints = points;
  knots = knotValues;
  kind = KindFree;
}

KXGeomBSpline2D::KXGeomBSpline2D(R<KXGeomBSpline2D> const& other) : KXGeomBSpline2D() {
  CopyItem(other);
  if (KXGeomBSpline2D const* source = other.Get()) Math::CopyData(*this, *source);
}

KXGeomBSpline2D::~KXGeomBSpline2D() = default;

int KXGeomBSpline2D::AddKnot(double value, int index) {
  kind = KindFree;
  // The class serves its own codes, which SetGeomType never refuses.
  (void)SetGeomType(KXGeomItem::BSpline2D);
  if (Math::InsertAt(knots, value, index)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AddKnot.InvalidIndex") << index << GetDescription2();
  return 1;
}

int KXGeomBSpline2D::AddControlPoint(KXDPoint2 point, int index) {
  kind = KindFree;
  (void)SetGeomType(KXGeomItem::BSpline2D);
  if (Math::InsertAt(controlPoints, point, index)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AddControlPoint.InvalidIndex") << index << GetDescription2();
  return 1;
}

void KXGeomBSpline2D::ClearBSpline2D(int reset) {
  kind = KindNone;
  controlPoints.RemoveAll();
  knots.RemoveAll();
  if (reset)
    InitItem(-999, KXGeomItem::Undefined, 0);
  else
    SetSurface(nullptr);
}

void KXGeomBSpline2D::SetInfo(KXTList<KXDPoint2> const& points, KXTList<double> const& knotValues,
                              R<KXGeomSurf> const& surface) {
  controlPoints.Add(points);
  knots.Add(knotValues);
  SetSurface(surface);
  kind = KindFree;
  (void)SetGeomType(KXGeomItem::BSpline2D);
}

int KXGeomBSpline2D::CreateFromSegment(KXDPoint2 a, KXDPoint2 b, R<KXGeomSurf> const& surface) {
  controlPoints.RemoveAll();
  knots.RemoveAll();
  SetSurface(surface);
  if (std::fabs(a.x - b.x) < 0.1 && std::fabs(a.y - b.y) < 0.1) return 1;
  controlPoints.Add(a);
  controlPoints.Add(b);
  for (double value : {0.0, 0.0, 1.0, 1.0}) knots.Add(value);
  kind = KindSegment;
  (void)SetGeomType(KXGeomItem::BSpline2D_Line);
  return 0;
}

int KXGeomBSpline2D::CreateFromEllipse(KXDPoint2 o, KXDVector2 u, KXDVector2 v, double a, double b,
                                       R<KXGeomSurf> const& surface) {
  controlPoints.RemoveAll();
  knots.RemoveAll();
  SetSurface(surface);
  if (a < 1e-10 || b < 1e-10) return 1;
  Math::EllipseForm(o, u, v, a, b, controlPoints, knots);
  radX = a;
  radY = b;
  centre = o;
  xAxis = u;
  yAxis = v;
  kind = KindEllipse;
  (void)SetGeomType(KXGeomItem::BSpline2D_Ellipse);
  return 0;
}

int KXGeomBSpline2D::CreateFromCircle(KXDPoint2 o, KXDVector2 u, KXDVector2 v, double radius,
                                      R<KXGeomSurf> const& surface) {
  int const result = CreateFromEllipse(o, u, v, radius, radius, surface);
  kind = KindCircle;
  (void)SetGeomType(KXGeomItem::BSpline2D_Circ);
  return result;
}

int KXGeomBSpline2D::CreateFromPointsAndDirs2D(KXTList<KXDPoint2> const& points, KXTList<KXDVector2> const& dirs,
                                               double factor) {
  int const c = points.count;
  if (c != dirs.count || c <= 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateFromPointsAndDirs2D.BadInputs")
        << points.count << dirs.count << GetDescription2();
    return 1;
  }
  double const f = factor < 0.01 ? 0.01 : std::min(factor, 0.5);
  // A handle along the direction, as long as the factor of the chord's
  // component along it plus a hundredth of the chord.
  auto handle = [f](KXDVector2 const& chord, KXDVector2 const& dir) {
    return dir * (f * (std::fabs(chord.Dot(dir)) + 0.01 * chord.GetLength()));
  };
  controlPoints.RemoveAll();
  knots.RemoveAll();
  for (int i = 0; i < c; ++i) {
    if (i > 0) controlPoints.Add(points[i] - handle(points[i] - points[i - 1], dirs[i]));
    controlPoints.Add(points[i]);
    if (i < c - 1) controlPoints.Add(points[i] + handle(points[i + 1] - points[i], dirs[i]));
  }
  for (int j = 0; j < 4; ++j) knots.Add(0.0);
  for (int j = 1; j <= c - 2; ++j)
    for (int repeat = 0; repeat < 3; ++repeat) knots.Add(static_cast<double>(j) / (c - 1));
  for (int j = 0; j < 4; ++j) knots.Add(1.0);
  return 0;
}

void KXGeomBSpline2D::ModifyDegree(int k) {
  int const m = controlPoints.count;
  if (k <= 0 || m <= 0 || m - k + 1 < 0 || knots.count == m + k + 1) return;
  int const q = m - k + 1;
  knots.RemoveAll();
  for (int j = 0; j < k; ++j) knots.Add(0.0);
  for (int j = 0; j < q; ++j) knots.Add(static_cast<double>(j + 1) / (q + 1));
  for (int j = 0; j < k; ++j) knots.Add(1.0);
  kind = KindFree;
  (void)SetGeomType(KXGeomItem::BSpline2D);
}

void KXGeomBSpline2D::GetKnots(KXTList<double>& out) const { out = knots; }

void KXGeomBSpline2D::GetControlPoints(KXTList<KXDPoint2>& out) const { out.Add(controlPoints); }

void KXGeomBSpline2D::GetControlPoints3D(KXTList<KXDPoint3>& out) const {
  for (KXDPoint2 const& point : controlPoints) out.Add(MapToSpace(point));
}

void KXGeomBSpline2D::GetExtremities(KXDPoint2& first, KXDPoint2& last) const {
  if (controlPoints.count < 2) return;
  first = controlPoints[0];
  last = controlPoints[controlPoints.count - 1];
}

void KXGeomBSpline2D::GetCircle2D(double& radius, KXDPoint2& c, KXDVector2& x, KXDVector2& y) const {
  radius = radX;
  c = centre;
  x = xAxis;
  y = yAxis;
}

void KXGeomBSpline2D::GetCanonic2D(double& rx, double& ry, KXDPoint2& c, KXDVector2& x, KXDVector2& y) const {
  rx = radX;
  ry = radY;
  c = centre;
  x = xAxis;
  y = yAxis;
}

void KXGeomBSpline2D::GetLimits(double& lo, double& hi) const { Math::Limits(knots, lo, hi); }

int KXGeomBSpline2D::FastGetPoint(double t, KXDPoint2& point) const {
  Math::EvaluateAtKnot(knots, controlPoints, t, point);
  return 0;
}

int KXGeomBSpline2D::Get2DDerivative(double t, KXDPoint2& point, KXDVector2& tangent, KXDVector2* normal) const {
  FastGetPoint(t, point);
  double lo = 0, hi = 0;
  GetLimits(lo, hi);
  KXDPoint2 s1 = point, s2 = point, s3 = point;
  if (t < lo + 1e-5) {
    FastGetPoint(t + 1e-5, s2);
    FastGetPoint(t + 2e-5, s3);
  } else if (t > hi - 1e-5) {
    FastGetPoint(t - 2e-5, s1);
    FastGetPoint(t - 1e-5, s2);
  } else {
    FastGetPoint(t - 1e-5, s1);
    FastGetPoint(t + 1e-5, s3);
  }
  tangent = s3 - s1;
  int const normalised = tangent.SafeNormalizedDone();
  if (normal) {
    *normal = KXDVector2(-tangent.y, tangent.x);
    // The half-chord is not made unit, so its angle to the normal stays
    // within a hair of π/2, under the single-precision quarter turn.
    if ((s2 - s1).GetAbsoluteAngle(*normal) < 1.5707963705052865) *normal = -*normal;
  }
  return normalised;
}

KXDPoint3 KXGeomBSpline2D::MapToSpace(KXDPoint2 const& uv) const {
  R<KXGeomSurf> surface = GetSurface();
  if (!surface) return KXDPoint3(uv.x, uv.y, 0);
  KXDPoint3 p;
  surface->Get3DPosition(uv.x, uv.y, p);
  return p;
}

double KXGeomBSpline2D::GetSag(KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) const {
  return Math::Sag(a, m, b);
}

double KXGeomBSpline2D::GetSag3D(KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) const {
  return Math::Sag(MapToSpace(a), MapToSpace(m), MapToSpace(b));
}

void KXGeomBSpline2D::Sample(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint2>& points, double t0,
                             double t1) const {
  params.RemoveAll();
  double lo = std::min(t0, t1), hi = std::max(t0, t1);
  if (knots.count) {
    lo = std::max(lo, knots[0]);
    hi = std::min(hi, knots[knots.count - 1]);
  }
  bool const quarter = mode == 1 || mode == 11;
  double const step = quarter ? (hi - lo) * 0.25 : tol;
  if (IsValid(0) || !(hi - lo >= 1e-5)) return;
  auto eval = [this](double t, KXDPoint2& p) { FastGetPoint(t, p); };
  if (mode == 11)
    Math::Sample(
        lo, hi, step, true, tol, eval,
        [this](KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) { return GetSag3D(a, m, b); }, params,
        points);
  else
    Math::Sample(
        lo, hi, step, mode != 0, tol, eval,
        [](KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b) { return Math::Sag(a, m, b); }, params,
        points);
}

void KXGeomBSpline2D::GetPoints(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint2>& points, double t0,
                                double t1) const {
  Sample(tol, mode, params, points, t0, t1);
  if (mode == 0) params.RemoveAll();
}

void KXGeomBSpline2D::GetPoints3D(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint3>& points,
                                  double t0, double t1) const {
  KXTList<KXDPoint2> plane;
  GetPoints(tol, mode + 10, params, plane, t0, t1);
  for (KXDPoint2 const& point : plane) points.Add(MapToSpace(point));
}

void KXGeomBSpline2D::Get2DBox(double t0, double t1, KXDBox& box) const {
  box = KXDBox(KXDPoint3(1, 1, 0), KXDPoint3(-1, -1, 0));
  auto widen = [&box](double r) {
    box.min.x -= r;
    box.min.y -= r;
    box.max.x += r;
    box.max.y += r;
  };
  switch (GetGeomType()) {
    case KXGeomItem::BSpline2D_Line: {
      KXDPoint2 a, b;
      FastGetPoint(t0, a);
      FastGetPoint(t1, b);
      AddToBox(box, a);
      AddToBox(box, b);
      break;
    }
    case KXGeomItem::BSpline2D_Circ:
      AddToBox(box, centre);
      widen(radX);
      break;
    case KXGeomItem::BSpline2D_Ellipse:
      AddToBox(box, centre);
      widen(std::max(radX, radY));
      break;
    case KXGeomItem::BSpline2D:
      for (KXDPoint2 const& point : controlPoints) AddToBox(box, point);
      break;
    default: break;
  }
}

int KXGeomBSpline2D::IsClosed3D(double& lo, double& hi) const {
  if (controlPoints.count < 2) return 0;
  if (knots.count > 1) GetLimits(lo, hi);
  KXDPoint3 const first = MapToSpace(controlPoints[0]), last = MapToSpace(controlPoints[controlPoints.count - 1]);
  return (last - first).GetSquareLength() < Math::kKnotTolerance;
}

int KXGeomBSpline2D::IsEqual(R<KXGeomBSpline2D> const&) const {
  KXError::SetNonSystemError(kSource, __LINE__, "IsEqual.NotYetImplemented") << GetDescription2();
  return 0;
}

int KXGeomBSpline2D::Transform2D(KXDTransform2 const& t) {
  Math::TransformData(*this, t);
  return 0;
}

int KXGeomBSpline2D::IsValid(short append) const {
  int failed = 0;
  Math::CheckLists(knots, controlPoints, append != 0,
             [&](Math::Fault fault) { failed = _ReportInvalid(kSource, __LINE__, Math::FaultKey(fault), append); });
  return failed;
}

void KXGeomBSpline2D::GetDescription(KXString& out) const {
  KXString own, support = u"NULL";
  KXGeomItem::GetDescription(own);
  if (R<KXGeomSurf> surface = GetSurface()) surface->KXGeomItem::GetDescription(support);
  out = KXString(u" [ ") + own + u" : " + support;
  out += Math::DescriptionBody(*this, kind <= KindSegment);
}

int KXGeomBSpline2D::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"TypeBS", KXString::Format(kind));
  if (kind == KindSegment && controlPoints.count == 2) {
    element.attributes.Set(u"Pt_0", _FormatExact(controlPoints[0].x, controlPoints[0].y));
    element.attributes.Set(u"Pt_1", _FormatExact(controlPoints[1].x, controlPoints[1].y));
  } else if (kind == KindCircle || kind == KindEllipse) {
    element.attributes.Set(u"PtO", _FormatExact(centre.x, centre.y));
    element.attributes.Set(u"RadX", KXString::FormatExact(radX, 10));
    element.attributes.Set(u"RadY", KXString::FormatExact(radY, 10));
    element.attributes.Set(u"vX", _FormatExact(xAxis.x, xAxis.y));
    element.attributes.Set(u"vY", _FormatExact(yAxis.x, yAxis.y));
  } else {
    // Knots and control points as the shortest text that reads back to the
    // same double: a curve read back is the curve written.
    KXTList<char16_t> text;
    for (double value : knots) AppendShortest(text, value);
    element.attributes.Set(u"Knots", Text(text));
    text.RemoveAll();
    for (KXDPoint2 const& point : controlPoints) {
      AppendShortest(text, point.x);
      AppendShortest(text, point.y);
    }
    element.attributes.Set(u"ContPts", Text(text));
  }
  return 0;
}
