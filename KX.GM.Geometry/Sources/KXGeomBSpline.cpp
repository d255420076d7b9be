#include "KXGeomBSpline.h"

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGeomBSplineMath.h"

using namespace KXGeomBSplineMath;

namespace {
char const kSource[] = "KX.GM.Geometry/Sources/KXGeomBSpline";
}  // namespace

KX_DEFINE_TYPE(KXGeomBSpline, KXGeomCurve3D)

KXGeomBSpline::KXGeomBSpline() { InitItem(-1, KXGeomItem::BSpline, 0); }

KXGeomBSpline::KXGeomBSpline(R<KXGeomBSpline> const& other) : KXGeomBSpline() {
  CopyItem(other);
  if (KXGeomBSpline const* source = other.Get()) CopyData(*this, *source);
}

KXGeomBSpline::~KXGeomBSpline() = default;

int KXGeomBSpline::AddKnot(double value, int index) {
  kind = KindFree;
  // The class serves its own codes, which SetGeomType never refuses.
  (void)SetGeomType(KXGeomItem::BSpline);
  if (InsertAt(knots, value, index)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AddKnot.InvalidIndex") << index << GetDescription2();
  return 1;
}

int KXGeomBSpline::AddControlPoint(KXDPoint3 const& point, int index) {
  kind = KindFree;
  (void)SetGeomType(KXGeomItem::BSpline);
  if (InsertAt(controlPoints, point, index)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AddControlPoint.InvalidIndex") << index << GetDescription2();
  return 1;
}

void KXGeomBSpline::ClearBSpline(int reset) {
  kind = KindNone;
  controlPoints.RemoveAll();
  knots.RemoveAll();
  if (reset) InitItem(-999, KXGeomItem::Undefined, 0);
}

int KXGeomBSpline::CreateFromEllipse(KXDPoint3 o, KXDVector3 u, KXDVector3 v, double a, double b) {
  controlPoints.RemoveAll();
  knots.RemoveAll();
  if (a < 1e-10 || b < 1e-10) return 1;
  KXTList<KXDPoint3> polygon;
  KXTList<double> knotValues;
  EllipseForm(o, u, v, a, b, polygon, knotValues);
  // Through the public insertions, as a free-form curve is assembled.
  for (KXDPoint3 const& point : polygon) (void)AddControlPoint(point, controlPoints.count);
  for (double value : knotValues) (void)AddKnot(value, knots.count);
  radX = a;
  radY = b;
  centre = o;
  xAxis = u;
  yAxis = v;
  kind = KindEllipse;
  (void)SetGeomType(KXGeomItem::BSpline_Ellipse);
  return 0;
}

int KXGeomBSpline::CreateFromCircle(KXDPoint3 o, KXDVector3 u, KXDVector3 v, double radius) {
  if (CreateFromEllipse(o, u, v, radius, radius)) return 1;
  kind = KindCircle;
  (void)SetGeomType(KXGeomItem::BSpline_Circ);
  return 0;
}

void KXGeomBSpline::GetKnots(KXTList<double>& out) const { out = knots; }

void KXGeomBSpline::GetControlPoints(KXTList<KXDPoint3>& out) const { out = controlPoints; }

void KXGeomBSpline::GetLimits(double& lo, double& hi) const { Limits(knots, lo, hi); }

int KXGeomBSpline::IsClosed(double& lo, double& hi) const {
  if (controlPoints.count < 2) return 0;
  if (knots.count > 1) GetLimits(lo, hi);
  return (controlPoints[controlPoints.count - 1] - controlPoints[0]).GetSquareLength() < kKnotTolerance;
}

void KXGeomBSpline::EvaluateAt(double t, KXDPoint3& point) const { EvaluateAtKnot(knots, controlPoints, t, point); }

int KXGeomBSpline::GetPoint(double x, KXDPoint3& point) const {
  x = std::clamp(x, 0.0, 1.0);
  if (IsValid(0)) return 1;
  if (controlPoints.count == 0) return 0;  // valid lists without a point: nothing to give
  if (x <= 1e-10) {
    point = controlPoints[0];
  } else if (x >= 0.9999999999) {
    point = controlPoints[controlPoints.count - 1];
  } else {
    double const first = knots[0], last = knots[knots.count - 1];
    point = DeBoor(knots, controlPoints, first + x * (last - first));
  }
  return 0;
}

int KXGeomBSpline::Get3DPosition(double x, KXDPoint3& point) const { return GetPoint(x, point); }

void KXGeomBSpline::GetDerivative(double t, KXDPoint3& point, KXDVector3& tangent, KXDVector3*) const {
  EvaluateAt(t, point);
  double lo = 0, hi = 0;
  GetLimits(lo, hi);
  // The middle sample only matters to the 2D curve's normal.
  KXDPoint3 s1 = point, s3 = point;
  if (t < lo + 1e-5) {
    EvaluateAt(t + 2e-5, s3);
  } else if (t > hi - 1e-5) {
    EvaluateAt(t - 2e-5, s1);
  } else {
    EvaluateAt(t - 1e-5, s1);
    EvaluateAt(t + 1e-5, s3);
  }
  tangent = s3 - s1;
  if (tangent.GetSquareLength() >= kKnotTolerance) tangent.Normalize();
}

void KXGeomBSpline::GetPoints(double tol, int mode, KXTList<double>& params, KXTList<KXDPoint3>& points, double t0,
                              double t1) const {
  params.RemoveAll();
  double lo = std::min(t0, t1), hi = std::max(t0, t1);
  if (knots.count) {
    lo = std::max(lo, knots[0]);
    hi = std::min(hi, knots[knots.count - 1]);
  }
  double const step = mode == 1 ? (hi - lo) * 0.25 : tol;
  if (IsValid(0) || !(hi - lo >= 1e-5)) return;
  KXTList<double> ts;
  Sample(
      lo, hi, step, mode != 0, tol, [this](double t, KXDPoint3& p) { EvaluateAt(t, p); },
      [](KXDPoint3 const& a, KXDPoint3 const& m, KXDPoint3 const& b) { return Sag(a, m, b); }, ts, points);
  if (mode != 0) params = std::move(ts);
}

double KXGeomBSpline::GetSag(KXDPoint3 const& a, KXDPoint3 const& m, KXDPoint3 const& b) const { return Sag(a, m, b); }

void KXGeomBSpline::Get3DBox(double, double, KXDBox& box) const { box = KXDBox(); }

int KXGeomBSpline::Transform3D(KXDTransform3 const& t) {
  TransformData(*this, t);
  return 0;
}

int KXGeomBSpline::IsValid(short append) const {
  int failed = 0;
  CheckLists(knots, controlPoints, append != 0,
             [&](Fault fault) { failed = _ReportInvalid(kSource, __LINE__, FaultKey(fault), append); });
  return failed;
}

void KXGeomBSpline::GetDescription(KXString& out) const {
  KXString own;
  KXGeomItem::GetDescription(own);
  out = KXString(u" [ ") + own + u" : ";
  out += DescriptionBody(*this, true);
}

int KXGeomBSpline::StreamGeomData(KXXmlDom&) const { return 1; }
