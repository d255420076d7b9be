// Projection of points on a 2D B-spline and its intersections with 2D lines
// and with other 2D B-splines, in the support's parameter plane.

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineMath.h"
#include "KXGeomLine2D.h"
#include "KXGeomSurf.h"

namespace Math = KXGeomBSplineMath;

namespace {
char const kSource[] = "KX.GM.Geometry/Sources/KXGeomBSpline2D";

/// An angle of [−2π, 4π] brought into [0, 2π], then 0 from 2π − 1e−5 on.
double WrapAngle(double a) {
  if (a < 0)
    a += Math::kTwoPi;
  else if (a > Math::kTwoPi)
    a -= Math::kTwoPi;
  return a > Math::kTwoPi - 1e-5 ? 0 : a;
}

void RemoveEntry(KXInteger i, KXTList<double>& a, KXTList<double>& b, KXTList<short>& codes) {
  a.Remove(i);
  b.Remove(i);
  if (i < codes.count) codes.Remove(i);
}
}  // namespace

double KXGeomBSpline2D::GetAngle(KXDVector2 const& direction) const {
  double const theta = xAxis.GetAngle_0_2PI(direction);
  bool const counterClockwise = std::fabs(yAxis.x + xAxis.y) < 1e-5 && std::fabs(yAxis.y - xAxis.x) < 1e-5;
  if (counterClockwise) return theta;
  double const mirrored = Math::kTwoPi - theta;
  return mirrored > Math::kTwoPi - 1e-10 ? 0 : mirrored;
}

double KXGeomBSpline2D::RefinePointOn(KXDPoint2 const& q, double t0, KXDPoint2& p, double& t, double step,
                                      double tol) const {
  step *= 100;
  double const tolerance = tol * tol;
  KXDPoint2 current = p;
  FastGetPoint(t0, current);
  double d = (q - current).GetSquareLength();
  double at = t0;
  for (int iteration = 0; d > tolerance && step > 1e-10 && iteration < 20; ++iteration) {
    KXDPoint2 plus = current, minus = current;
    FastGetPoint(at + step, plus);
    FastGetPoint(at - step, minus);
    double const dPlus = (q - plus).GetSquareLength(), dMinus = (q - minus).GetSquareLength();
    if (std::fabs(dPlus - d) < tolerance && std::fabs(dMinus - d) < tolerance) break;
    if (dPlus > d && dMinus > d) {
      step *= (dPlus > 10 * d && dMinus > 10 * d) ? 0.12 : 0.6;
    } else if (d > dPlus && dMinus > dPlus) {
      double const move = step;
      if ((plus - current).GetSquareLength() > d) step *= 0.6;
      at += move;
      current = plus;
      d = dPlus;
    } else if (d > dMinus && dPlus > dMinus) {
      double const move = step;
      if ((minus - current).GetSquareLength() > d) step *= 0.6;
      at -= move;
      current = minus;
      d = dMinus;
    }
  }
  t = at;
  p = current;
  return d;
}

int KXGeomBSpline2D::ProjectOnFreeForm(KXDPoint2 const& q, double& t) const {
  KXTList<double> params;
  double best = 1e9;
  KXInteger nearest = 0;
  int closedU = 0, closedV = 0;
  R<KXGeomSurf> surface = GetSurface();
  if (surface && surface->IsClosed(closedU, closedV)) {
    // On a closed surface the nearest sample is the nearest in space.
    KXDPoint3 const target = MapToSpace(q);
    KXTList<KXDPoint3> samples;
    GetPoints3D(0.01, 0, params, samples, -1e9, 1e9);
    for (KXInteger i = 0; i < samples.count; ++i) {
      double const d = (samples[i] - target).GetSquareLength();
      if (d < best - 1e-5) best = d, nearest = i;
    }
  } else {
    KXTList<KXDPoint2> samples;
    Sample(0.01, 0, params, samples, -1e9, 1e9);
    for (KXInteger i = 0; i < samples.count; ++i) {
      double const d = (samples[i] - q).GetSquareLength();
      if (d < best - 1e-5) best = d, nearest = i;
    }
  }
  if (params.count == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProjectOn.NotYetImplemented") << GetDescription2();
    return 0;
  }
  // The search starts from the nearest sample's own parameter.
  KXDPoint2 p;
  RefinePointOn(q, params[nearest], p, t, 1e-5, 1e-5);
  return 1;
}

int KXGeomBSpline2D::ProjectOn(KXDPoint2 const& q, double& t) const {
  t = 0;
  switch (GetGeomType()) {
    case KXGeomItem::BSpline2D_Circ:
    case KXGeomItem::BSpline2D_Ellipse: {
      KXDVector2 direction = q - centre;
      if (direction.GetSquareLength() <= 1e-10) return 0;
      direction.Normalize();
      double const theta = GetAngle(direction);
      if (theta > Math::kTwoPi - 1e-10) return 1;
      KXDPoint2 p;
      RefinePointOn(q, theta, p, t, 1e-5, 1e-5);
      return 1;
    }
    case KXGeomItem::BSpline2D:
      return ProjectOnFreeForm(q, t);
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "ProjectOn.NotYetImplemented") << GetDescription2();
      return 0;
  }
}

int KXGeomBSpline2D::Project(KXDPoint2 const& q, KXDPoint2& p) const {
  int const type = GetGeomType();
  if (type != KXGeomItem::BSpline2D_Circ && type != KXGeomItem::BSpline2D_Ellipse) {
    KXError::SetNonSystemError(kSource, __LINE__, "Project.NotYetImplemented") << GetDescription2();
    return 0;
  }
  double t = 0;
  int const found = ProjectOn(q, t);
  if (found) FastGetPoint(t, p);
  return found;
}

double KXGeomBSpline2D::Distance2D(KXDPoint2 const& q) const {
  if (GetGeomType() != KXGeomItem::BSpline2D_Circ) {
    KXError::SetNonSystemError(kSource, __LINE__, "Distance2D.NotYetImplemented") << GetDescription2();
    return -999;
  }
  double t = 0;
  if (!ProjectOn(q, t)) return radX - (centre - q).GetLength();
  KXDPoint2 p;
  FastGetPoint(t, p);
  return (q - p).GetLength();
}

int KXGeomBSpline2D::IntersectLine2D(double t0, double t1, R<KXGeomLine2D> const& line,
                                     KXTList<double>& paramsOnThis, KXTList<double>& paramsOnLine,
                                     KXTList<short>& codes) const {
  double const lo = std::min(t0, t1), hi = std::max(t0, t1);
  KXInteger const first = paramsOnThis.count;
  int count = line ? line->IntersectBSpline2D(-1e9, 1e9, R<KXGeomBSpline2D>(this), paramsOnLine, paramsOnThis,
                                              codes)
                   : 0;
  if (paramsOnThis.count != paramsOnLine.count) {
    paramsOnThis.RemoveAll();
    paramsOnLine.RemoveAll();
    KXError::SetNonSystemError(kSource, __LINE__, "IntersectLine2D.ListLengthError") << GetDescription2();
    return 0;
  }
  for (KXInteger i = first; i < paramsOnThis.count;) {
    double& t = paramsOnThis[i];
    if (t < lo - 1e-5 || t > hi + 1e-5) {
      RemoveEntry(i, paramsOnThis, paramsOnLine, codes);
      --count;
      continue;
    }
    t = std::clamp(t, lo, hi);
    ++i;
  }
  return count;
}

int KXGeomBSpline2D::IntersectCircleXCircle(R<KXGeomBSpline2D> const& otherRef, KXTList<double>& paramsOnThis,
                                            KXTList<double>& paramsOnOther, KXTList<short>& codes) const {
  KXGeomBSpline2D const* other = otherRef.Get();
  if (!other || GetGeomType() != KXGeomItem::BSpline2D_Circ || other->GetGeomType() != KXGeomItem::BSpline2D_Circ)
    return 0;
  double const r1 = radX, r2 = other->radX;
  KXDVector2 const between = other->centre - centre;
  double const d = between.GetLength();
  KXDVector2 const u = between.SafeNormalized();
  double const dr = std::fabs(r1 - r2);
  if (d > r1 + r2 + 1e-5 || d < dr - 1e-5) return 0;

  int appended = 0;
  auto add = [&](double onThis, double onOther, short code) {
    paramsOnThis.Add(onThis);
    paramsOnOther.Add(onOther);
    codes.Add(code);
    ++appended;
  };
  // The other circle's parameter of this circle's point at a, and the
  // converse; a projection that fails (a point at a centre) gives 0.
  auto otherAt = [&](double a) {
    KXDPoint2 p;
    FastGetPoint(a, p);
    double s = 0;
    (void)other->ProjectOn(p, s);
    return s;
  };
  auto thisAt = [&](double b) {
    KXDPoint2 p;
    other->FastGetPoint(b, p);
    double s = 0;
    (void)ProjectOn(p, s);
    return s;
  };

  if (d < dr + 1e-5 || d > r1 + r2 - 1e-5) {
    if (dr < 1e-5 && d < dr + 1e-5) {
      add(0, otherAt(0), 1);
      add(Math::kTwoPi, otherAt(Math::kTwoPi), -1);
    }
    if (r1 > r2) {
      double const alpha = WrapAngle(GetAngle(u));
      add(alpha, otherAt(alpha), 0);
    } else {
      double const beta = WrapAngle(other->GetAngle(-u));
      add(thisAt(beta), beta, 0);
    }
    return appended;
  }

  // Two crossings, seen from the larger circle (the other one on a tie):
  // its parameters of the centre line ± the half-angle of the chord.
  bool const fromThis = r1 > r2;
  double const big = fromThis ? r1 : r2, small = fromThis ? r2 : r1;
  double const cosine = std::clamp(((d + (big * big - small * small) / d) * 0.5) / big, -1.0, 1.0);
  double const phi = std::acos(cosine);
  double const theta = fromThis ? GetAngle(u) : other->GetAngle(-u);
  for (double a : {WrapAngle(theta + phi), WrapAngle(theta - phi)}) {
    if (fromThis)
      add(a, otherAt(a), 0);
    else
      add(thisAt(a), a, 0);
  }
  return appended;
}

int KXGeomBSpline2D::IntersectBSpline2D(double t0, double t1, R<KXGeomBSpline2D> const& other,
                                        KXTList<double>& paramsOnThis, KXTList<double>& paramsOnOther,
                                        KXTList<short>& codes) const {
  if (!other) {
    KXError::SetNonSystemError(kSource, __LINE__, "IntersectBSpline2D.InvalidInput") << GetDescription2();
    return 0;
  }
  double const lo = std::min(t0, t1), hi = std::max(t0, t1);
  KXInteger const first = paramsOnThis.count;
  int const raw = IntersectCircleXCircle(other, paramsOnThis, paramsOnOther, codes);

  bool overlap = false;
  for (int j = 0; j < raw; ++j) {
    double t = paramsOnThis[first + j];
    double const s = paramsOnOther[first + j];
    short const code = codes[first + j];
    if (code == 0) {
      (void)AddIntersectPoint(lo, hi, t, s, paramsOnThis, paramsOnOther, codes);
    } else if (code == 1) {
      bool const nextInside = j + 1 < raw && paramsOnThis[first + j + 1] > lo + 1e-5;
      if ((t < lo && nextInside) || t < hi - 1e-5) {
        t = std::max(t, lo);
        paramsOnThis.Add(t);
        paramsOnOther.Add(s);
        codes.Add(1);
        overlap = true;
      } else {
        overlap = false;
      }
    } else if (overlap) {
      t = std::min(t, hi);
      if (AddIntersectPoint(lo, hi, t, s, paramsOnThis, paramsOnOther, codes)) codes[codes.count - 1] = code;
    }
  }
  for (int j = 0; j < raw; ++j) RemoveEntry(first, paramsOnThis, paramsOnOther, codes);

  int const kept = paramsOnThis.count - first;
  for (KXInteger k = first; k < paramsOnThis.count; ++k)
    RefineIntersectPointOn(R<KXGeomCurve2D>(this), paramsOnThis[k], R<KXGeomCurve2D>(other), paramsOnOther[k], 1e-5,
                           1e-5);
  return kept;
}
