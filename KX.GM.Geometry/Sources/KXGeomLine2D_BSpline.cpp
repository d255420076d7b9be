// Intersections of a 2D line with the 2D B-spline curves in a surface's
// parameter plane: exact for circles, from a sampling for the other kinds,
// and repeated one period away on surfaces closed in u or v.

#include <algorithm>
#include <cmath>

#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineMath.h"
#include "KXGeomLine2D.h"
#include "KXGeomSurf.h"

namespace Math = KXGeomBSplineMath;

int KXGeomLine2D::IntersectBSpline2D(double a, double b, R<KXGeomBSpline2D> const& curve, KXTList<double>& tLine,
                                     KXTList<double>& tCurve, KXTList<short>& kinds) const {
  if (!curve) return 0;
  double const lo = std::min(a, b), hi = std::max(a, b);
  int closedU = 0, closedV = 0;
  double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  if (KXGeomSurf const* surface = GetSurfaceItem()) {
    surface->IsClosed(closedU, closedV);
    surface->GetLimits(uMin, uMax, vMin, vMax);
  }
  double const periodU = uMax - uMin, periodV = vMax - vMin;

  auto pass = [&](KXGeomLine2D const& line) {
    switch (curve->GetGeomType()) {
      case KXGeomItem::BSpline2D_Circ: return line.IntersectBSpline2D_Circ(lo, hi, curve, tLine, tCurve, kinds);
      case KXGeomItem::BSpline2D_Line:
      case KXGeomItem::BSpline2D_Ellipse:
      case KXGeomItem::BSpline2D: return line.IntersectBSpline2D_2(lo, hi, curve, tLine, tCurve, kinds);
      default: return 0;
    }
  };
  int count = pass(*this);
  bool const acrossU = closedU && std::fabs(_direction.x) < 0.99999;
  bool const acrossV = closedV && std::fabs(_direction.y) < 0.99999;
  if (!acrossU && !acrossV) return count;

  // The shifted passes run on a copy of the line on the same surface, moved
  // one period along u (when the line is not along u), then along v, then
  // along u the other way: each move starts from where the last one left
  // the origin. The line itself never moves.
  KXGeomLine2D shifted{R<KXGeomLine2D>(this)};
  KXDPoint2 const saved = _origin;
  auto moveTo = [&shifted](KXDPoint2 const& origin) {
    shifted._origin = origin;
    shifted._UpdateSlopeForm();
  };
  auto shiftU = [&]() {
    moveTo({shifted._origin.x > periodU / 2 ? saved.x - periodU : saved.x + periodU, shifted._origin.y});
  };
  if (acrossU) {
    shiftU();
    count += pass(shifted);
  }
  if (acrossV) {
    moveTo({shifted._origin.x, shifted._origin.y > periodV / 2 ? saved.y - periodV : saved.y + periodV});
    count += pass(shifted);
  }
  if (acrossU) {
    shiftU();
    count += pass(shifted);
  }
  shifted.ClearLine2D(0);  // gives the surface's use back
  return count;
}

int KXGeomLine2D::IntersectBSpline2D_Circ(double lo, double hi, R<KXGeomBSpline2D> const& circle,
                                          KXTList<double>& tLine, KXTList<double>& tCurve, KXTList<short>& kinds) const {
  if (!circle) return 0;
  double r = 0;
  KXDPoint2 m;
  KXDVector2 xAxis, yAxis;
  circle->GetCircle2D(r, m, xAxis, yAxis);
  KXDPoint2 from, to;
  Get2DPosition(lo, from);
  Get2DPosition(hi, to);
  double const x1 = from.x - m.x, y1 = from.y - m.y, x2 = to.x - m.x, y2 = to.y - m.y;
  double const dx = x2 - x1, dy = y2 - y1;
  double const dr2 = dx * dx + dy * dy;
  if (dr2 == 0) return 0;  // a range of zero length crosses nothing
  double const cross = x1 * y2 - x2 * y1;
  double const delta = r * r * dr2 - cross * cross;
  if (delta < -1e-5) return 0;

  KXDPoint2 points[2];
  int found = 0;
  if (delta >= 1e-5) {
    double const s = std::sqrt(delta), sign = dy < 0 ? -1 : 1;
    points[found++] = KXDPoint2((cross * dy + sign * dx * s) / dr2 + m.x, (-cross * dx + std::fabs(dy) * s) / dr2 + m.y);
    points[found++] = KXDPoint2((cross * dy - sign * dx * s) / dr2 + m.x, (-cross * dx - std::fabs(dy) * s) / dr2 + m.y);
  } else {
    points[found++] = KXDPoint2(cross * dy / dr2 + m.x, -cross * dx / dr2 + m.y);
  }

  int appended = 0;
  for (int i = 0; i < found; ++i) {
    double t = (points[i] - _origin).Dot(_direction);
    double u = 0;
    (void)circle->ProjectOn(points[i], u);
    RefineIntersectPointOn(R<KXGeomCurve2D>(this), t, R<KXGeomCurve2D>(circle), u, 1e-5, 1e-5);
    appended += AddIntersectPoint(lo, hi, t, u, tLine, tCurve, kinds);
    // A crossing at the seam is reported at both ends of the circle's range.
    if (u < 1e-10 || u > Math::kTwoPi - 1e-10) appended += AddIntersectPoint(lo, hi, t, Math::kTwoPi, tLine, tCurve, kinds);
  }
  return appended;
}

int KXGeomLine2D::IntersectBSpline2D_2(double lo, double hi, R<KXGeomBSpline2D> const& curve,
                                       KXTList<double>& tLine, KXTList<double>& tCurve, KXTList<short>& kinds) const {
  if (!curve) return 0;
  KXGeomSurf const* surface = GetSurfaceItem();
  double const sag = surface && surface->GetGeomType() == KXGeomItem::Plane ? 0.1 : 0.001;
  KXTList<double> params;
  KXTList<KXDPoint2> samples;
  curve->GetPoints(sag, 1, params, samples, -1e9, 1e9);
  if (samples.count < 2 || params.count != samples.count) return 0;

  struct Candidate {
    double u;
    short kind;
  };
  KXTList<double> side;
  for (KXDPoint2 const& q : samples) side.Add(_direction.x * (q.y - _origin.y) - _direction.y * (q.x - _origin.x));
  auto onLine = [&side](KXInteger k) { return std::fabs(side[k]) < 1e-5; };

  KXTList<Candidate> candidates;
  for (KXInteger k = 1; k < samples.count; ++k) {
    bool const before = onLine(k - 1), after = onLine(k);
    if (before && after) {
      candidates.Add({params[k - 1], 1});
      candidates.Add({params[k], 1});
    } else if (before) {
      candidates.Add({params[k - 1], 0});
    } else if (after) {
      candidates.Add({params[k], 0});
    } else if ((side[k - 1] >= 0) != (side[k] >= 0)) {
      double const f = std::fabs(side[k - 1]) / std::fabs(side[k] - side[k - 1]);
      candidates.Add({params[k - 1] + f * (params[k] - params[k - 1]), 0});
    }
  }

  // Candidates closer than 1e−5 are one: an overlap end wins over a crossing.
  for (KXInteger i = 1; i < candidates.count;) {
    if (candidates[i].u - candidates[i - 1].u < 1e-5) {
      candidates.Remove(candidates[i - 1].kind != 0 ? i : i - 1);
    } else {
      ++i;
    }
  }
  // An overlapping stretch keeps only its two ends.
  KXTList<Candidate> ends;
  for (KXInteger i = 0; i < candidates.count; ++i) {
    bool const inner = candidates[i].kind == 1 && i > 0 && i + 1 < candidates.count &&
                       candidates[i - 1].kind == 1 && candidates[i + 1].kind == 1;
    if (!inner) ends.Add(candidates[i]);
  }

  int appended = 0;
  for (Candidate const& c : ends) {
    KXDPoint2 x;
    curve->Get2DPosition(c.u, x);
    double const t = (x - _origin).Dot(_direction);
    if (t < lo - 1e-10 || t > hi + 1e-10) continue;
    tLine.Add(std::clamp(t, lo, hi));
    tCurve.Add(c.u);
    kinds.Add(c.kind);
    ++appended;
  }
  return appended;
}
