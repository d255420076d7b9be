// The canonical forms of the B-spline surface: creation of cylinders, cones,
// spheres, tori and elevations as control nets, recognition of the stored
// form, transform, analytic projection, the line-cylinder intersection and
// the continuity of parameter lists across seams.

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineMath.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine2D.h"

using KXGeomBSplineMath::kPi;
using KXGeomBSplineMath::kTwoPi;

namespace {

char const kSource[] = "KX.GM.Geometry/Sources/KXGeomBSplineSurf";

/// k' = √2 − 1 and h' = √2 / 2 of the quadratic arcs of the sphere and torus.
constexpr double kTan = 0.41421356237309515;
constexpr double kHalf = 1.4142135623730951 * 0.5;

/// The 17 control points of the quadratic circle about c in the frame x, y,
/// and the 20 circle knots; 17 copies of c for a radius of 0.
void Circle(KXDPoint3 const& c, KXDVector3 const& x, KXDVector3 const& y, double radius, KXTList<KXDPoint3>& points,
            KXTList<double>& knots) {
  points.RemoveAll();
  knots.RemoveAll();
  KXGeomBSplineMath::EllipseForm(c, x, y, radius, radius, points, knots);
  if (radius == 0) {
    points.RemoveAll();
    for (int i = 0; i < 17; ++i) points.Add(c);
  }
}

KXTList<double> CircleKnots() {
  KXTList<KXDPoint3> points;
  KXTList<double> knots;
  Circle(KXDPoint3(), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1, points, knots);
  return knots;
}

KXTList<double> UnitKnots() {
  KXTList<double> k;
  for (double v : {0.0, 0.0, 1.0, 1.0}) k.Add(v);
  return k;
}

bool Same(double a, double b) { return !(a - b >= 1e-5) && !(b - a >= 1e-5); }
bool Same(KXDVector3 const& a, KXDVector3 const& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

/// The axes are equal or opposite within 1e−5 in every coordinate.
bool Parallel(KXDVector3 const& x, KXDVector3 const& y) { return Same(x, y) || Same(x, -y); }

bool KnotsWithin(KXTList<double> const& knots, std::initializer_list<double> expected) {
  if (knots.count != static_cast<KXInteger>(expected.size())) return false;
  KXInteger i = 0;
  for (double e : expected)
    if (!(std::fabs(knots[i++] - e) < 1e-5)) return false;
  return true;
}

bool BothTypes(int surfaceType, int geomType, std::initializer_list<int> codes) {
  for (int c : codes)
    if (surfaceType == c && geomType == c) return true;
  return false;
}

}  // namespace

void KXGeomBSplineSurf::_SetType(int type) {
  surfaceType = type;
  (void)SetGeomType(type);
}

int KXGeomBSplineSurf::_SetFrame(KXDPoint3 const& o, KXDVector3 const& x, KXDVector3 const& y) {
  RemoveAllList();
  origin = o;
  // A zero axis has no direction to give the frame.
  double const lx = x.GetLength(), ly = y.GetLength();
  if (!(lx > 0) || !(ly > 0) || !std::isfinite(lx) || !std::isfinite(ly)) return 1;
  xAxis = x / lx;
  yAxis = y / ly;
  zAxis = xAxis.Cross(yAxis).SafeNormalized();
  return 0;
}

int KXGeomBSplineSurf::CreateCylinder(KXDPoint3 o, KXDVector3 x, KXDVector3 y, double radius, double a, double b) {
  if (_SetFrame(o, x, y)) return 1;
  if (std::fabs(a - b) < 0.01) return 1;
  lowerLimit = std::min(a, b);
  upperLimit = std::max(a, b);
  if (radius < 0.01) return 1;
  radiusX = radiusY = radius;
  if (Parallel(x, y)) return 1;
  KXDVector3 w = xAxis.Cross(yAxis);
  w /= w.GetLength();
  extrusionVector = zAxis * (upperLimit - lowerLimit);
  axisPoint = origin;
  axisDirection = zAxis;
  KXTList<KXDPoint3> lower, upper;
  KXTList<double> knots;
  Circle(origin + w * lowerLimit, xAxis, yAxis, radius, lower, knots);
  Circle(origin + w * upperLimit, xAxis, yAxis, radius, upper, knots);
  for (KXInteger i = 0; i < lower.count; ++i) {
    KXTList<KXDPoint3>& row = *controlNet.AddSet(1);
    row.Add(lower[i]);
    row.Add(upper[i]);
  }
  uKnots = knots;
  vKnots = UnitKnots();
  _SetType(BSplineSurf_Cylinder);
  return 0;
}

int KXGeomBSplineSurf::CreateCone(KXDPoint3 o, KXDVector3 x, KXDVector3 y, double r1, double r2, double h) {
  if (_SetFrame(o, x, y)) return 1;
  if (std::fabs(h) < 0.01) return 1;
  upperLimit = std::fabs(h);
  if (h < 0) yAxis = -yAxis;  // zAxis keeps the frame's direction
  radiusX = std::fabs(r1);
  radiusY = std::fabs(r2);
  if (Parallel(x, y)) return 1;
  if (radiusX < 0.01) return 1;
  KXDVector3 w = xAxis.Cross(yAxis);
  w /= w.GetLength();
  coneHalfAngle = std::atan((radiusX - radiusY) / upperLimit);
  coneCos = std::cos(coneHalfAngle);
  coneSin = std::sin(coneHalfAngle);
  KXTList<KXDPoint3> base, top;
  KXTList<double> knots;
  if (radiusX > 0.01) {
    Circle(origin, xAxis, yAxis, radiusX, base, knots);
    uKnots = knots;
  }
  KXDPoint3 const apex = origin + w * upperLimit;
  if (radiusY > 0.01) {
    Circle(apex, xAxis, yAxis, radiusY, top, knots);
    uKnots = knots;
  } else {
    for (int i = 0; i < 17; ++i) top.Add(apex);
  }
  for (KXInteger i = 0; i < base.count; ++i) {
    KXTList<KXDPoint3>& row = *controlNet.AddSet(1);
    row.Add(base[i]);
    row.Add(top[i]);
  }
  vKnots = UnitKnots();
  _SetType(BSplineSurf_Cone);
  return 0;
}

int KXGeomBSplineSurf::CreateSphere(KXDPoint3 c, double r) {
  RemoveAllList();
  origin = c;
  xAxis = KXDVector3(1, 0, 0);
  yAxis = KXDVector3(0, 1, 0);
  zAxis = KXDVector3(0, 0, 1);
  if (r < 0.01) return 1;
  radiusX = radiusY = r;
  axisPoint = c;
  axisDirection = zAxis;
  double const rho[9] = {0, kTan * r, kHalf * r, r, r, r, kHalf * r, kTan * r, 0};
  double const z[9] = {r, r, kHalf * r, kTan * r, 0, -kTan * r, -kHalf * r, -r, -r};
  KXTList<double> knots;
  for (int k = 0; k < 9; ++k) Circle(c + zAxis * z[k], xAxis, yAxis, rho[k], *controlNet.AddSet(1), knots);
  uKnots.RemoveAll();
  for (double v : {0.0, 0.0, 0.0, kPi / 4, kPi / 4, kPi / 2, kPi / 2, 3 * kPi / 4, 3 * kPi / 4, kPi, kPi, kPi})
    uKnots.Add(v);
  vKnots = CircleKnots();
  _SetType(BSplineSurf_Sphere);
  return 0;
}

int KXGeomBSplineSurf::CreateTorus(KXDPoint3 o, KXDVector3 x, KXDVector3 y, double R, double r) {
  if (_SetFrame(o, x, y)) return 1;
  if (R < 0.01 || r < 0.01 || R < r + 0.01) return 1;
  radiusX = R;
  radiusY = r;
  axisPoint = origin;
  axisDirection = zAxis;
  double const rho[17] = {R - r,        R - r,        R - kHalf * r, R - kTan * r, R,         R + kTan * r,
                          R + kHalf * r, R + r,        R + r,         R + r,        R + kHalf * r, R + kTan * r,
                          R,            R - kTan * r, R - kHalf * r, R - r,        R - r};
  double const z[17] = {0,         kTan * r, kHalf * r, r,  r,  r,          kHalf * r,  kTan * r, 0,
                        -kTan * r, -kHalf * r, -r,      -r, -r, -kHalf * r, -kTan * r, 0};
  KXTList<double> knots;
  for (int k = 0; k < 17; ++k) Circle(origin + zAxis * z[k], xAxis, yAxis, rho[k], *controlNet.AddSet(1), knots);
  uKnots = knots;
  vKnots = knots;
  _SetType(BSplineSurf_Torus);
  return 0;
}

int KXGeomBSplineSurf::CreateElevation(R<KXGeomBSpline2D> const& profile, KXDVector3 d, double a, double b) {
  _SetType(BSplineSurf_Extrude);
  KXGeomBSpline2D const* p = profile.Get();
  if (!p) return 0;
  KXTList<KXDPoint3> points;
  p->GetControlPoints3D(points);
  for (KXInteger i = 0; i < points.count; ++i) {
    KXTList<KXDPoint3> row;
    row.Add(points[i] - d * a);
    row.Add(points[i] + d * b);
    controlNet.Insert(i, row);
  }
  p->GetKnots(uKnots);
  KXTList<double> const unit = UnitKnots();
  for (KXInteger i = 0; i < unit.count; ++i) vKnots.Insert(i, unit[i]);
  return 0;
}

int KXGeomBSplineSurf::CreateCanonic(int type, KXDPoint3 p, KXDVector3 x, KXDVector3 y, double b, double c,
                                     double d, double e) {
  switch (type) {
    case BSplineSurf_Cylinder:
      return CreateCylinder(p, x, y, b, d, e);
    case BSplineSurf_Cone:
      return CreateCone(p, x, y, b, c, e);
    case BSplineSurf_Sphere:
      return CreateSphere(p, b);
    case BSplineSurf_Torus:
      return CreateTorus(p, x, y, b, c);
    default:
      return 1;
  }
}

int KXGeomBSplineSurf::_Fail(int line, char const* key, short append) const {
  return _ReportInvalid(kSource, line, key, append);
}

int KXGeomBSplineSurf::IsRectangle(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Rectangle}))
    return _Fail(__LINE__, "IsRectangle.WrongType", append);
  if (controlNet.count != 2 || controlNet[0].count != 2 || uKnots.count != 4 || vKnots.count != 4)
    return _Fail(__LINE__, "IsRectangle.WrongDataSize", append);
  if (!KnotsWithin(uKnots, {0, 0, 1, 1}) || !KnotsWithin(vKnots, {0, 0, 1, 1}))
    return _Fail(__LINE__, "IsRectangle.WrongKnotData", append);
  return 0;
}

int KXGeomBSplineSurf::IsCylinder(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Cylinder}))
    return _Fail(__LINE__, "IsCylinder.WrongType", append);
  if (controlNet.count != 17 || controlNet[0].count != 2 || uKnots.count != 20 || vKnots.count != 4)
    return _Fail(__LINE__, "IsCylinder.WrongDataSize", append);
  if (radiusX < 1e-5 || origin.x > 1e9 || origin.y > 1e9 || origin.z > 1e9)
    return _Fail(__LINE__, "IsCylinder.WrongCanonicData", append);
  KXTList<KXDPoint3> upper, lower;
  KXTList<double> knots;
  Circle(origin + zAxis * upperLimit, xAxis, yAxis, radiusX, upper, knots);
  Circle(origin + zAxis * lowerLimit, xAxis, yAxis, radiusX, lower, knots);
  for (int i = 0; i < 17; ++i) {
    KXTList<KXDPoint3> const& row = controlNet[i];
    if (row.count < 2 || (row[0] - lower[i]).GetSquareLength() > 1e-10 ||
        (row[1] - upper[i]).GetSquareLength() > 1e-10)
      return _Fail(__LINE__, "IsCylinder.WrongControlPointData", append);
  }
  bool knotsMatch = KnotsWithin(vKnots, {0, 0, 1, 1}) && uKnots.count == knots.count;
  for (KXInteger i = 0; knotsMatch && i < knots.count; ++i) knotsMatch = std::fabs(uKnots[i] - knots[i]) < 1e-5;
  if (!knotsMatch) return _Fail(__LINE__, "IsCylinder.WrongKnotData", append);
  return 0;
}

int KXGeomBSplineSurf::IsCone(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Cone})) return _Fail(__LINE__, "IsCone.WrongType", append);
  if (controlNet.count != 17 || controlNet[0].count != 2 || uKnots.count != 20 || vKnots.count != 4)
    return _Fail(__LINE__, "IsCone.WrongDataSize", append);
  return 0;
}

int KXGeomBSplineSurf::IsSphere(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Sphere}))
    return _Fail(__LINE__, "IsSphere.WrongType", append);
  return 0;
}

int KXGeomBSplineSurf::IsTorus(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Torus})) return _Fail(__LINE__, "IsTorus.WrongType", append);
  return 0;
}

int KXGeomBSplineSurf::IsRevol(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(),
                 {BSplineSurf_Revol, BSplineSurf_Cylinder, BSplineSurf_Cone, BSplineSurf_Sphere, BSplineSurf_Torus}))
    return _Fail(__LINE__, "IsRevol.WrongType", append);
  return 0;
}

int KXGeomBSplineSurf::IsElevation(short append) const {
  if (!BothTypes(surfaceType, GetGeomType(), {BSplineSurf_Extrude, BSplineSurf_Cylinder}))
    return _Fail(__LINE__, "IsElevation.WrongType", append);
  return 0;
}

int KXGeomBSplineSurf::CheckType(int& type, short append) const {
  type = surfaceType;
  switch (surfaceType) {
    case BSplineSurf_Rectangle:
      type = IsRectangle(append) ? BSplineSurf : BSplineSurf_Rectangle;
      break;
    case BSplineSurf_Cylinder:
      if (IsCylinder(append))
        type = IsElevation(append) ? BSplineSurf : BSplineSurf_Extrude;
      break;
    case BSplineSurf_Cone:
      type = IsCone(append) ? BSplineSurf : BSplineSurf_Cone;
      break;
    case BSplineSurf_Extrude:
      type = IsElevation(append) ? BSplineSurf : BSplineSurf_Extrude;
      break;
    case BSplineSurf_Sphere:
      if (IsSphere(append)) type = IsRevol(append) ? BSplineSurf : BSplineSurf_Revol;
      break;
    case BSplineSurf_Torus:
      if (IsTorus(append)) type = IsRevol(append) ? BSplineSurf : BSplineSurf_Revol;
      break;
    case BSplineSurf_Revol:
      type = IsRevol(append) ? BSplineSurf : BSplineSurf_Revol;
      break;
    default:
      break;
  }
  if (type == surfaceType) return 0;
  KXStringFormater& f = append ? KXError::SetApplicativeError(kSource, __LINE__, "CheckType.WrongType")
                               : KXError::SetNonSystemError(kSource, __LINE__, "CheckType.WrongType");
  f << surfaceType << u"!=" << type << u" " << GetDescription2();
  return 1;
}

int KXGeomBSplineSurf::IsValid(short append) const {
  // A free surface has no form to check: valid in both modes.
  if (GetGeomType() == BSplineSurf) return 0;
  int type = 0;
  return CheckType(type, append);
}

void KXGeomBSplineSurf::GetCylinder(KXDPoint3& o, KXDVector3& x, KXDVector3& y, double& radius, double& lower,
                                    double& upper) const {
  if (surfaceType != BSplineSurf_Cylinder) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetCylinder.BSplineSurfNotCylinder");
    return;
  }
  o = origin;
  x = xAxis;
  y = yAxis;
  radius = radiusX;
  lower = lowerLimit;
  upper = upperLimit;
}

void KXGeomBSplineSurf::GetTorus(KXDPoint3& o, KXDVector3& x, KXDVector3& y, double& ringRadius,
                                 double& tubeRadius) const {
  if (surfaceType != BSplineSurf_Torus) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetCylinder.BSplineSurfNotTorus");
    return;
  }
  o = origin;
  x = xAxis;
  y = yAxis;
  ringRadius = radiusX;
  tubeRadius = radiusY;
}

int KXGeomBSplineSurf::IsLine3D(R<KXGeomLine2D> const& line) const {
  KXGeomLine2D const* l = line.Get();
  if (!l) return 0;
  KXDPoint2 point;
  KXDVector2 direction;
  l->Get2DDerivative(0, point, direction, nullptr);
  switch (surfaceType) {
    case BSplineSurf_Rectangle:
      return 1;
    case BSplineSurf_Cylinder:
    case BSplineSurf_Cone:
    case BSplineSurf_Extrude:
      return std::fabs(direction.x) < 1e-10 ? 1 : 0;
    default:
      return 0;
  }
}

int KXGeomBSplineSurf::Transform3D(KXDTransform3 const& t) {
  for (KXTList<KXDPoint3>& row : controlNet)
    for (KXDPoint3& p : row) p = t * p;
  origin = t * origin;
  axisPoint = t * axisPoint;
  xAxis = t * xAxis;
  yAxis = t * yAxis;
  zAxis = t * zAxis;
  extrusionVector = t * extrusionVector;
  axisDirection = t * axisDirection;
  radiusX *= xAxis.GetLength();
  radiusY *= yAxis.GetLength();
  double const zScale = zAxis.GetLength();
  lowerLimit *= zScale;
  upperLimit *= zScale;
  xAxis = xAxis.SafeNormalized();
  yAxis = yAxis.SafeNormalized();
  zAxis = zAxis.SafeNormalized();
  if (KXGeomBSpline* curve = profileCurve.Get()) (void)curve->Transform3D(t);
  int type = 0;
  if (CheckType(type, 0)) {
    surfaceType = type;
    switch (type) {
      case BSplineSurf_Rectangle:
      case BSplineSurf_Cylinder:
      case BSplineSurf_Cone:
      case BSplineSurf_Extrude:
      case BSplineSurf_Sphere:
      case BSplineSurf_Torus:
      case BSplineSurf_Revol:
      case BSplineSurf:
        (void)SetGeomType(type);
        break;
      default:
        break;
    }
  }
  return 0;
}

int KXGeomBSplineSurf::ProjectOn(KXDPoint3 const& p, KXDPoint2& uv, KXDVector3& du, KXDVector3& dv,
                                 int clamp) const {
  int const type = GetGeomType();
  if (type != BSplineSurf_Cylinder && type != BSplineSurf_Torus) return 0;
  KXDVector3 const d = p - origin;
  if (d.IsColinear(zAxis)) return 0;
  double t = d.Dot(zAxis);
  KXDVector3 g = p - (origin + zAxis * t);
  g /= g.GetLength();
  if (type == BSplineSurf_Cylinder) {
    if (clamp) t = std::clamp(t, lowerLimit, upperLimit);
    double const v = (t - lowerLimit) / (upperLimit - lowerLimit);
    double u = xAxis.GetAngle_0_2PI(g, zAxis);
    if (xAxis.GetAngle_0_2PI(yAxis, zAxis) > kPi) u = kTwoPi - u;  // a mirrored frame
    uv = KXDPoint2(u, v);
    du = xAxis * -std::sin(u) + yAxis * std::cos(u);
    dv = zAxis;
    return 1;
  }
  double const v = xAxis.GetAngle_0_2PI(g, zAxis);
  KXDVector3 const G = xAxis * std::cos(v) + yAxis * std::sin(v);
  KXDPoint3 const m = origin + G * radiusX;
  KXDVector3 w = p - m;
  w /= w.GetLength();
  KXDVector3 const tube = (-G).Cross(zAxis);
  double const u = (-G).GetAngle_0_2PI(w, tube);
  uv = KXDPoint2(u, v);
  du = tube.Cross(w);
  dv = tube;
  return 1;
}

int KXGeomBSplineSurf::ProjectOn(KXDPoint3 const& p, KXDPoint2& uv, int clamp) const {
  KXDVector3 du, dv;
  return ProjectOn(p, uv, du, dv, clamp);
}

int KXGeomBSplineSurf::ProjectOn(KXDPoint3 const& p, KXDVector3 const& d, KXDPoint2& uv, KXDVector2& d2,
                                 int clamp) const {
  KXDVector3 du, dv;
  int const r = ProjectOn(p, uv, du, dv, clamp);
  if (r) d2 = KXDVector2(d.Dot(du), d.Dot(dv));
  return r;
}

int KXGeomBSplineSurf::IntersectLine(KXDPoint3 const& p, KXDVector3 const& d, KXTList<KXDPoint2>& uvs,
                                     KXTList<double>& params, int) const {
  if (GetGeomType() != BSplineSurf_Cylinder) return 0;
  KXDVector3 const r = p - origin;
  KXDVector2 direction(d.Dot(xAxis), d.Dot(yAxis));
  double const length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  // A line along the axis crosses the circle of the plane nowhere.
  if (!(length > 1e-10)) return 0;
  double const s = 1 / length;
  direction = KXDVector2(direction.x * s, direction.y * s);
  KXGeomLine2D line(KXDPoint2(r.Dot(xAxis), r.Dot(yAxis)), direction, nullptr);
  KXGeomBSpline2D circle;
  if (circle.CreateFromCircle(KXDPoint2(0, 0), KXDVector2(1, 0), KXDVector2(0, 1), radiusX, nullptr)) return 0;
  KXTList<double> onLine, onCircle;
  KXTList<short> kinds;
  line.IntersectBSpline2D(-1e9, 1e9, R<KXGeomBSpline2D>(&circle), onLine, onCircle, kinds);
  int found = 0;
  double const uLo = uKnots.count ? uKnots[0] : 0, uHi = uKnots.count ? uKnots[uKnots.count - 1] : 0;
  double const vLo = vKnots.count ? vKnots[0] : 0, vHi = vKnots.count ? vKnots[vKnots.count - 1] : 0;
  for (KXInteger i = 0; i < onLine.count; ++i) {
    double const lambda = s * onLine[i];
    params.Add(lambda);
    KXDPoint2 uv(-999, -999);
    (void)ProjectOn(p + d * lambda, uv, 0);
    uv.x = onCircle[i];
    if (uv.x >= uLo - 1e-10 && uv.x <= uHi + 1e-10 && uv.y >= vLo - 1e-10 && uv.y <= vHi + 1e-10) {
      uvs.Add(uv);
      found = 1;
    } else {
      params.Remove(params.count - 1);
    }
  }
  return found;
}

void KXGeomBSplineSurf::ReorganizePtCont2D(KXTList<KXDPoint2>& points) const {
  KXInteger const n = points.count;
  if (n < 2) return;
  int closed[2] = {0, 0};
  IsClosed(closed[0], closed[1]);
  for (int c = 0; c < 2; ++c) {
    KXTList<double> const& knots = c == 0 ? uKnots : vKnots;
    if (!closed[c] || knots.count <= 2) continue;
    auto at = [&](KXInteger i) -> double& { return c == 0 ? points[i].x : points[i].y; };
    double const period = knots[knots.count - 1] - knots[0];
    double const jump = period * 0.5 + static_cast<double>(1e-5f);
    for (KXInteger i = 0; i + 1 < n; ++i) {
      double const a = at(i), b = at(i + 1);
      if (!(std::fabs(a - b) > jump)) continue;
      bool firstIsOdd;
      if (i == 0)
        // Two points have no third to tell the odd one: the second moves.
        firstIsOdd = n > 2 && std::fabs(b - at(2)) < jump;
      else
        firstIsOdd = !(std::fabs(at(i - 1) - a) < jump);
      // The odd point moves by one period towards its neighbour, whichever
      // side of the seam it lies on.
      if (firstIsOdd)
        at(i) = a < b ? a + period : a - period;
      else
        at(i + 1) = b < a ? b + period : b - period;
    }
    double mean = 0;
    for (KXInteger i = 0; i < n; ++i) mean += at(i);
    mean /= static_cast<double>(n);
    if (mean < -1e-5) {
      for (KXInteger i = 0; i < n; ++i) at(i) += period;
    } else if (mean > period + 1e-5) {
      for (KXInteger i = 0; i < n; ++i) at(i) -= period;
    }
  }
}
