#include "KXGeomBSplineSurf.h"

#include <algorithm>
#include <cmath>

#include "KXDPlane3.h"
#include "KXGeomBSpline.h"
#include "KXTagComma.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KXGeomBSplineSurf, KXGeomSurf)

namespace {

/// Basis values of one direction: on the stack for the knot vectors of the
/// canonical forms and most free surfaces, on the heap beyond.
class BasisValues {
 public:
  explicit BasisValues(int count) {
    if (count > kLocal) {
      _wide.assign(static_cast<size_t>(count), 0.0);
      _values = _wide.data();
    } else {
      std::fill(_local, _local + (count > 0 ? count : 0), 0.0);
      _values = _local;
    }
  }
  BasisValues(BasisValues const&) = delete;
  BasisValues& operator=(BasisValues const&) = delete;
  double* Get() { return _values; }

 private:
  static constexpr int kLocal = 64;
  double _local[kLocal];
  std::vector<double> _wide;
  double* _values = nullptr;
};

/// The basis values at t into B (m values, zero on entry): degree 0 spans,
/// the recurrence up to the degree in place, and the missing weight put on the
/// first or last function (n the last control-point index) by the nearer end.
void Basis(double t, double const* k, int m, int p, int n, double* B) {
  if (m < 2) return;
  for (int i = 0; i <= m - 2; ++i)
    B[i] = (t >= k[i] - 1e-5 && (t < k[i] + 1e-5 || t < k[i + 1] - 1e-5)) ? 1.0 : 0.0;
  for (int r = 1; r <= p; ++r) {
    // Each value reads its own and the next one, which is still of the
    // previous level when the loop runs upwards.
    for (int j = 0; j <= m - 2 - r; ++j) {
      double L = 0, R = 0;
      if (j + r < m && k[j + r] - k[j] > 1e-5) L = (t - k[j]) / (k[j + r] - k[j]) * B[j];
      if (j + r + 1 < m && k[j + r + 1] - k[j + 1] > 1e-5) R = (k[j + r + 1] - t) / (k[j + r + 1] - k[j + 1]) * B[j + 1];
      B[j] = L + R;
    }
  }
  if (n < 0 || n >= m) return;
  double s = 0;
  for (int i = 0; i <= n; ++i) s += B[i];
  if (s < 0.99999 || s > 1.00001) {
    if (k[m - 1] - t > t - k[0])
      B[0] += 1 - s;
    else
      B[n] += 1 - s;
  }
}

/// v made unit when it has a length; a zero vector stays zero.
KXDVector3 UnitOrZero(KXDVector3 v) {
  double const l = v.GetLength();
  return l > 0 ? v / l : v;
}

bool IsFiniteVector(KXDVector3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

KXGeomBSplineSurf::KXGeomBSplineSurf() { InitItem(-1, BSplineSurf, 0); }

KXGeomBSplineSurf::KXGeomBSplineSurf(R<KXGeomBSplineSurf> const& other) : KXGeomBSplineSurf() {
  CopyItem(other);
  KXGeomBSplineSurf const* o = other.Get();
  if (!o) return;
  surfaceType = o->surfaceType;
  controlNet = o->controlNet;
  uKnots = o->uKnots;
  vKnots = o->vKnots;
  radiusX = o->radiusX;
  radiusY = o->radiusY;
  lowerLimit = o->lowerLimit;
  upperLimit = o->upperLimit;
  origin = o->origin;
  xAxis = o->xAxis;
  yAxis = o->yAxis;
  zAxis = o->zAxis;
  profileCurve = o->profileCurve;
  extrusionVector = o->extrusionVector;
  axisPoint = o->axisPoint;
  axisDirection = o->axisDirection;
  sag = o->sag;
  coneHalfAngle = o->coneHalfAngle;
  coneCos = o->coneCos;
  coneSin = o->coneSin;
}

KXGeomBSplineSurf::~KXGeomBSplineSurf() = default;

void KXGeomBSplineSurf::RemoveAllList() {
  surfaceType = 0;
  (void)SetGeomType(BSplineSurf);
  controlNet.RemoveAll();
  uKnots.RemoveAll();
  vKnots.RemoveAll();
}

void KXGeomBSplineSurf::ClearBSplineSurf(int reset) {
  surfaceType = 0;
  controlNet.RemoveAll();
  uKnots.RemoveAll();
  vKnots.RemoveAll();
  if (reset)
    InitItem(-999, Undefined, 0);
  else if (KXGeomBSpline* curve = profileCurve.Get())
    curve->DecrementUseCount();
  profileCurve = nullptr;
}

int KXGeomBSplineSurf::GetSizes(int& degU, int& degV, int& nU, int& nV, int& nKnotsU, int& nKnotsV) const {
  nU = static_cast<int>(controlNet.count);
  nV = nU ? static_cast<int>(controlNet[0].count) : -1;
  nKnotsU = static_cast<int>(uKnots.count);
  nKnotsV = static_cast<int>(vKnots.count);
  degU = nKnotsU - nU - 1;
  degV = nKnotsV - nV - 1;
  return degV;
}

void KXGeomBSplineSurf::GetControlPointsUV(int i, int j, KXDPoint3& point) const {
  if (i < 0 || i >= controlNet.count || j < 0 || j >= controlNet[0].count || j >= controlNet[i].count) {
    point = KXDPoint3(-999, -999, -999);
    return;
  }
  point = controlNet[i][j];
}

void KXGeomBSplineSurf::GetControlPoints(int column, int index, KXTList<KXDPoint3>& points) const {
  points.RemoveAll();
  if (column) {
    if (controlNet.count == 0 || index < 0 || index >= controlNet[0].count) return;
    for (KXTList<KXDPoint3> const& row : controlNet)
      if (index < row.count) points.Add(row[index]);
    return;
  }
  if (index < 0 || index >= controlNet.count) return;
  points = controlNet[index];
}

void KXGeomBSplineSurf::GetKnots(int u, KXTList<double>& knots) const { knots = u ? uKnots : vKnots; }

namespace {
double KnotFraction(KXTList<double> const& knots, int i) {
  double const k = (i < 0 || i >= knots.count) ? -999.0 : knots[i];
  if (knots.count < 2) return k;
  double const first = knots[0], span = knots[knots.count - 1] - first;
  // Equal first and last knots have no range to scale by.
  if (span == 0) return k;
  return (k - first) / span;
}
}  // namespace

double KXGeomBSplineSurf::GetKnotU_0_1(int i) const { return KnotFraction(uKnots, i); }
double KXGeomBSplineSurf::GetKnotV_0_1(int i) const { return KnotFraction(vKnots, i); }

int KXGeomBSplineSurf::GetLimits(double& uMin, double& uMax, double& vMin, double& vMax) const {
  uMin = vMin = -1e9;
  uMax = vMax = 1e9;
  if (IsValid(0)) return 0;
  // A free surface passes without a check; without knots it stays unbounded.
  if (uKnots.count) {
    uMin = uKnots[0];
    uMax = uKnots[uKnots.count - 1];
  }
  if (vKnots.count) {
    vMin = vKnots[0];
    vMax = vKnots[vKnots.count - 1];
  }
  return 0;
}

void KXGeomBSplineSurf::Get3DBox_ControlPolygon(KXDBox& box) const {
  box = KXDBox();
  for (KXTList<KXDPoint3> const& row : controlNet)
    for (KXDPoint3 const& p : row) box += p;
}

void KXGeomBSplineSurf::ComputeBoxFonctions(double t, KXTList<double> const& knots, int degree, int last,
                                            std::vector<double>& basis) {
  basis.assign(static_cast<size_t>(knots.count), 0.0);
  Basis(t, knots.items, static_cast<int>(knots.count), degree, last, basis.data());
}

KXDPoint3 KXGeomBSplineSurf::_Evaluate(double u, double v) const {
  KXDPoint3 p;
  int const nU = static_cast<int>(controlNet.count);
  if (nU == 0) return p;
  int const nV = static_cast<int>(controlNet[0].count);
  int const mU = static_cast<int>(uKnots.count), mV = static_cast<int>(vKnots.count);
  BasisValues bu(mU), bv(mV);
  double* U = bu.Get();
  double* V = bv.Get();
  Basis(u, uKnots.items, mU, mU - nU - 1, nU - 1, U);
  Basis(v, vKnots.items, mV, mV - nV - 1, nV - 1, V);
  // Terms of basis values within ±1e−10 are left out: only the active
  // control points contribute.
  int const iEnd = std::min(nU, mU), jEnd = std::min(nV, mV);
  int jFirst = jEnd, jLast = -1;
  for (int j = 0; j < jEnd; ++j) {
    if (V[j] >= -1e-10 && V[j] <= 1e-10) continue;
    jFirst = std::min(jFirst, j);
    jLast = j;
  }
  for (int i = 0; i < iEnd; ++i) {
    double const a = U[i];
    if (a >= -1e-10 && a <= 1e-10) continue;
    KXTList<KXDPoint3> const& row = controlNet[i];
    int const end = std::min<int>(jLast, static_cast<int>(row.count) - 1);
    for (int j = jFirst; j <= end; ++j) {
      double const b = V[j];
      if (b >= -1e-10 && b <= 1e-10) continue;
      double const w = a * b;
      KXDPoint3 const& c = row.items[j];
      p.x += w * c.x;
      p.y += w * c.y;
      p.z += w * c.z;
    }
  }
  return p;
}

int KXGeomBSplineSurf::GetPoint(double u, double v, KXDPoint3& point, KXDVector3& normal) const {
  int closedU = 0, closedV = 0;
  IsClosed(closedU, closedV);
  if (closedU && uKnots.count) {
    double const f = uKnots[0], l = uKnots[uKnots.count - 1];
    if (u < f - 1e-6) u += l;
    if (u > l + 1e-11) u -= l;
  }
  if (closedV && vKnots.count) {
    double const f = vKnots[0], l = vKnots[vKnots.count - 1];
    if (v < f - 1e-6) v += l;
    if (v > l + 1e-6) v -= l;
  }
  point = _Evaluate(u, v);
  switch (surfaceType) {
    case BSplineSurf_Cylinder: {
      KXDPoint3 const a = origin + zAxis * (lowerLimit + (upperLimit - lowerLimit) * v);
      normal = point - a;
      normal.Normalize();
      break;
    }
    case BSplineSurf_Cone: {
      // The axis runs from the base towards the top, which a cone of negative
      // height has along −zAxis.
      KXDVector3 const w = UnitOrZero(xAxis.Cross(yAxis));
      KXDPoint3 const a = origin + w * (v * upperLimit);
      KXDVector3 radial;
      bool const nearAxis = !(point.x - a.x >= 0.1 || a.x - point.x >= 0.1 || point.y - a.y >= 0.1 ||
                              a.y - point.y >= 0.1 || point.z - a.z >= 0.1 || a.z - point.z >= 0.1);
      if (nearAxis)
        radial = xAxis * std::cos(u) + yAxis * std::sin(u);  // the angle about the axis
      else
        radial = point - a;
      radial.Normalize();
      normal = radial * coneCos + w * coneSin;
      break;
    }
    case BSplineSurf_Sphere:
      normal = point - origin;
      normal.Normalize();
      break;
    case BSplineSurf_Torus: {
      KXDPoint3 const m = origin + (xAxis * std::cos(v) + yAxis * std::sin(v)) * radiusX;
      normal = point - m;
      normal.Normalize();
      break;
    }
    default:
      normal = KXDVector3(-999, -999, -999);
      break;
  }
  return 0;
}

void KXGeomBSplineSurf::Get3DPosition(double u, double v, KXDPoint3& point) const {
  KXDVector3 normal;
  GetPoint(u, v, point, normal);
}

void KXGeomBSplineSurf::GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal,
                                      KXDVector3* second) const {
  GetPoint(u, v, point, normal);
  if (second) *second = KXDVector3();
  double const square = normal.GetSquareLength();
  // A NaN fails both comparisons, so finiteness is tested on its own.
  if (square >= 1e-5 && square <= 10 && IsFiniteVector(normal)) return;
  KXDPoint3 a, b, d;
  Get3DPosition(u + 2e-5, v, a);
  Get3DPosition(u, v + 2e-5, b);
  if (a == b) Get3DPosition(u - 2e-5, v + 2e-5, b);
  Get3DPosition(u - 2e-5, v - 2e-5, d);
  normal = KXDPlane3(d, a, b).GetNormal();
}

void KXGeomBSplineSurf::ConvertVector2D(KXDPoint2 const& uv, KXDVector2 const& d, KXDVector3& out) const {
  auto step = [](KXTList<double> const& knots) {
    double s = knots.count >= 2 ? (knots[knots.count - 1] - knots[0]) / 1000 : 0;
    s = std::min(s, 0.1);
    return std::max(s, 1e-10);
  };
  double const du = step(uKnots), dv = step(vKnots);
  KXDPoint3 p0, p1;
  Get3DPosition(uv.x + du, uv.y, p1);
  Get3DPosition(uv.x - du, uv.y, p0);
  KXDVector3 const tu = UnitOrZero(p1 - p0);
  Get3DPosition(uv.x, uv.y + dv, p1);
  Get3DPosition(uv.x, uv.y - dv, p0);
  KXDVector3 const tv = UnitOrZero(p1 - p0);
  out = tu * d.x + tv * d.y;
}

void KXGeomBSplineSurf::Get3DBox(KXDPoint2 const& uvMin, KXDPoint2 const& uvMax, KXDBox& box) const {
  double const ua = uvMin.x, va = uvMin.y, ub = uvMax.x, vb = uvMax.y;
  box = KXDBox();
  KXDPoint3 aa, ba, ab, bb;
  Get3DPosition(ua, va, aa);
  Get3DPosition(ub, va, ba);
  Get3DPosition(ua, vb, ab);
  Get3DPosition(ub, vb, bb);
  box += aa;
  box += ba;
  box += ab;
  box += bb;
  int const type = GetGeomType();
  if (type == BSplineSurf_Cylinder) {
    // The sagitta of the arc over the chord, outwards.
    double const bulge = std::tan((ub - ua) * 0.25) * (ba - aa).GetLength() * 0.5;
    KXDVector3 n = (ba - aa).Cross(ab - aa);
    n.Normalize();
    for (KXDPoint3 const& p : {aa, ba, ab, bb}) box += p + n * bulge;
  } else if (type == BSplineSurf_Sphere || type == BSplineSurf_Torus) {
    double const um = ua + (ub - ua) * 0.5, vm = va + (vb - va) * 0.5;
    KXDPoint3 p;
    for (KXDPoint2 const& q : {KXDPoint2(um, va), KXDPoint2(um, vb), KXDPoint2(ua, vm), KXDPoint2(ub, vm),
                               KXDPoint2(um, vm)}) {
      Get3DPosition(q.x, q.y, p);
      box += p;
    }
  }
  box.min = box.min - KXDVector3(10, 10, 10);
  box.max = box.max + KXDVector3(10, 10, 10);
}

KXTList<double> KXGeomBSplineSurf::OldComputeBoxFonctions(double t, KXTList<double> knots, int degree, int* out) {
  if (out) *out = 0;
  KXTList<double> B;
  int const m = static_cast<int>(knots.count);
  if (m < 2) return B;
  for (int i = 0; i <= m - 2; ++i)
    B.Add((t >= knots[i] - 1e-5 && (t < knots[i] + 1e-5 || t < knots[i + 1] - 1e-5)) ? 1.0 : 0.0);
  for (int r = 1; r <= degree && B.count > 1; ++r) {
    KXTList<double> S;
    for (int j = 0; j + 1 < B.count; ++j) {
      double L = 0, R = 0;
      if (j + r < m && std::fabs(knots[j + r] - knots[j]) > 1e-5)
        L = (t - knots[j]) / (knots[j + r] - knots[j]) * B[j];
      if (j + r + 1 < m && std::fabs(knots[j + r + 1] - knots[j + 1]) > 1e-5)
        R = (knots[j + r + 1] - t) / (knots[j + r + 1] - knots[j + 1]) * B[j + 1];
      S.Add(L + R);
    }
    B = S;
  }
  double s = 0;
  for (double b : B) s += b;
  if (B.count && (s < 0.99999 || s > 1.00001)) {
    if (knots[m - 1] - t > t - knots[0])
      B[0] += 1 - s;
    else
      B[B.count - 1] += 1 - s;
  }
  return B;
}

KXTList<double> KXGeomBSplineSurf::DebugBoxFonctions(int inU, int degree, int& count, int& samples) const {
  samples = 101;
  count = 0;
  KXTList<double> const& knots = inU ? uKnots : vKnots;
  KXTList<double> table;
  if (knots.count < 2) return table;
  double const first = knots[0], step = (knots[knots.count - 1] - first) / 100;
  count = static_cast<int>(OldComputeBoxFonctions(first, knots, degree, nullptr).count);
  double* values = table.AddSet(static_cast<KXInteger>(count) * samples);
  std::fill(values, values + static_cast<KXInteger>(count) * samples, -999.0);
  for (int j = 0; j < samples; ++j) {
    KXTList<double> const b = OldComputeBoxFonctions(first + j * step, knots, degree, nullptr);
    for (int i = 0; i < count && i < b.count; ++i) table[static_cast<KXInteger>(i) * samples + j] = b[i];
  }
  return table;
}

void KXGeomBSplineSurf::GetDescription(KXString& text) const {
  int degU, degV, nU, nV, kU, kV;
  GetSizes(degU, degV, nU, nV, kU, kV);
  KXString own;
  KXGeomItem::GetDescription(own);
  text = KXString(u" [ ") + own + u" : ";
  text += KXString(u" ,Deg=") + KXString::Format(degU) + u"X" + KXString::Format(degV);
  text += KXString(u" ,NbContPts=") + KXString::Format(nU) + u"X" + KXString::Format(nV);
  text += KXString(u" ,NbKnots=") + KXString::Format(kU) + u"X" + KXString::Format(kV);
  text += u" ] ";
}

int KXGeomBSplineSurf::StreamGeomData(KXXmlDom& element) const {
  element.attributes.Set(u"TypeBS", KXString::Format(surfaceType));
  switch (surfaceType) {
    case BSplineSurf_Rectangle: {
      if (controlNet.count != 2 || controlNet[0].count != 2 || controlNet[1].count != 2) return 1;
      // The element holds one attribute per name: the four corners, rows
      // first, go into one "ContPt" of twelve coordinates.
      KXString corners;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          KXDPoint3 const& p = controlNet[i][j];
          if (i || j) corners += KXTagComma;
          corners += _FormatExact(p.x, p.y, p.z);
        }
      element.attributes.Set(u"ContPt", corners);
      return 0;
    }
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Sphere:
    case BSplineSurf_Torus:
      element.attributes.Set(u"PtO", _FormatExact(origin.x, origin.y, origin.z));
      element.attributes.Set(u"RadX", KXString::FormatExact(radiusX, 10));
      element.attributes.Set(u"RadY", KXString::FormatExact(radiusY, 10));
      element.attributes.Set(u"LD", KXString::FormatExact(lowerLimit, 10));
      element.attributes.Set(u"LU", KXString::FormatExact(upperLimit, 10));
      element.attributes.Set(u"vX", _FormatExact(xAxis.x, xAxis.y, xAxis.z));
      element.attributes.Set(u"vY", _FormatExact(yAxis.x, yAxis.y, yAxis.z));
      return 0;
    default:
      return 1;
  }
}
