#pragma once
// The arithmetic that the 3D and the 2D B-spline curves share: de Boor's
// evaluation, the sag of a point against a chord, the quadratic control
// polygon of an ellipse, the checks of a knot vector and the sampling of a
// parameter range refined to a sag. Written once over the point type
// (KXDPoint2 or KXDPoint3).
//
// De Boor works on the p + 1 control points of the span only, on the stack
// for degrees up to 5, so an evaluation allocates nothing, holds no state
// between calls and takes curves of any number of control points.

#include <cmath>
#include <vector>

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXString.h"
#include "KXTList.h"

namespace KXGeomBSplineMath {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;  // 6.283185307179586
/// Knot and point coincidence.
constexpr double kKnotTolerance = 1e-10;
/// The refinement of a sampling stops once the list holds more points.
constexpr KXInteger kMaxSamples = 100000;
/// The highest degree a valid curve has.
constexpr int kMaxDegree = 5;

inline KXDPoint2 Sentinel(KXDPoint2 const*) { return {-999, -999}; }
inline KXDPoint3 Sentinel(KXDPoint3 const*) { return {-999, -999, -999}; }

/// (1 − alpha)·a + alpha·b, coordinate by coordinate.
inline KXDPoint2 Blend(KXDPoint2 const& a, KXDPoint2 const& b, double alpha) {
  return {(1 - alpha) * a.x + alpha * b.x, (1 - alpha) * a.y + alpha * b.y};
}
inline KXDPoint3 Blend(KXDPoint3 const& a, KXDPoint3 const& b, double alpha) {
  return {(1 - alpha) * a.x + alpha * b.x, (1 - alpha) * a.y + alpha * b.y, (1 - alpha) * a.z + alpha * b.z};
}

inline bool IsFinite(KXDPoint2 const& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool IsFinite(KXDPoint3 const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// The point at the knot value u by de Boor's algorithm, on a curve of at
/// least one knot and one control point. The span is the last knot at or
/// below u + 1e-10; a span whose result falls outside the control polygon
/// gives the sentinel (−999, ...). The control polygon is read as if its
/// last point were repeated once more.
template <class P>
P DeBoor(KXTList<double> const& knots, KXTList<P> const& points, double u) {
  int const n = knots.count, m = points.count;
  double const* knot = knots.items;
  P const sentinel = Sentinel(static_cast<P const*>(nullptr));
  int const p = n - m - 1;

  int i = 1;
  while (i < n && !(knot[i] > u + kKnotTolerance)) ++i;
  int const k = i - 1;
  int s = 0;
  if (std::fabs(u - knot[k]) < kKnotTolerance) {
    s = 1;
    for (int j = 0; j < k; ++j)
      if (std::fabs(knot[j] - u) < kKnotTolerance) ++s;
  }
  int const h = p - s;
  auto control = [&](int index) -> P {
    if (index >= 0 && index < m) return points.items[index];
    return index == m ? points.items[m - 1] : sentinel;
  };
  if (k - s < 0 || k - s > m) return sentinel;
  if (h <= 0) return control(k - s);

  // w[j] is the point of index k − p + j; each round replaces, from the
  // top down, w[j] by the blend of w[j − 1] and w[j]. The point of index 0
  // is carried unchanged; indices outside the polygon are never read.
  P local[kMaxDegree + 1];
  std::vector<P> wide;
  P* w = local;
  if (h + 1 > kMaxDegree + 1) {
    wide.resize(static_cast<size_t>(h) + 1);
    w = wide.data();
  }
  int const base = k - p;
  for (int j = 0; j <= h; ++j) w[j] = control(base + j);
  for (int r = 1; r <= h; ++r) {
    for (int index = k - s; index >= base + r; --index) {
      if (index <= 0 || index > m) continue;
      double const alpha = (u - knot[index]) / (knot[index + p + 1 - r] - knot[index]);
      int const j = index - base;
      w[j] = Blend(w[j - 1], w[j], alpha);
    }
  }
  return w[h];
}

/// The point at the knot value t with the ends taken exactly: the first
/// control point at or below the first knot + 1e−10, the last one at or
/// above the last knot − 1e−10. Leaves the point as it was on a curve
/// without knots or without control points.
template <class P>
void EvaluateAtKnot(KXTList<double> const& knots, KXTList<P> const& points, double t, P& out) {
  if (knots.count == 0 || points.count == 0) return;
  if (t <= knots[0] + kKnotTolerance)
    out = points[0];
  else if (t >= knots[knots.count - 1] - kKnotTolerance)
    out = points[points.count - 1];
  else
    out = DeBoor(knots, points, t);
}

/// The distance from m to the line through a and b; 0 when a and b are
/// closer than 1e−10.
template <class P>
double Sag(P const& a, P const& m, P const& b) {
  auto chord = b - a;
  double const length = chord.GetLength();
  if (length < kKnotTolerance) return 0;
  chord /= length;
  auto offset = m - a;
  auto const across = offset - chord * offset.Dot(chord);
  return across.GetLength();
}

/// Replaces the lists by the quadratic ellipse of centre o, axes u and v and
/// radii a and b: 17 control points, one on the ellipse every 45 degrees
/// with the tangents' crossings between them, and 20 knots from 0 to 2π.
template <class P, class V>
void EllipseForm(P const& o, V const& u, V const& v, double a, double b, KXTList<P>& points, KXTList<double>& knots) {
  double const k = 0.41421356237309515;      // √2 − 1
  double const h = 1.4142135623730951 * 0.5;  // √2 / 2
  V const au = u * a, bv = v * b;
  P const polygon[17] = {
      o + au,           o + au + bv * k,  o + au * h + bv * h,  o + au * k + bv,  o + bv,
      o - au * k + bv,  o - au * h + bv * h, o - au + bv * k,   o - au,           o - au - bv * k,
      o - au * h - bv * h, o - au * k - bv, o - bv,             o + au * k - bv,  o + au * h - bv * h,
      o + au - bv * k,  o + au};
  double const knotValues[20] = {0,          0,          0,          kPi / 4,        kPi / 4,
                                 kPi / 2,    kPi / 2,    3 * kPi / 4, 3 * kPi / 4,   kPi,
                                 kPi,        5 * kPi / 4, 5 * kPi / 4, 3 * kPi / 2,  3 * kPi / 2,
                                 7 * kPi / 4, 7 * kPi / 4, kTwoPi,     kTwoPi,        kTwoPi};
  points.RemoveAll();
  knots.RemoveAll();
  for (P const& point : polygon) points.Add(point);
  for (double value : knotValues) knots.Add(value);
}

/// Which check of a curve's lists failed, in the order they are made.
enum class Fault {
  KnotSize,            // fewer than 2 knots
  ControlPointSize,    // more control points than knots
  Degree,              // degree outside 0..5
  StartExtremity,      // one of knots 1..p−1 differs from knot 0
  EndExtremity,        // one of knots n−2..n−p differs from the last
  KnotSequence,        // a knot decreases or is not finite
  ControlPoint,        // a coordinate is not finite
};

inline char const* FaultKey(Fault f) {
  switch (f) {
    case Fault::KnotSize: return "IsValid.InvalidKnotSize";
    case Fault::ControlPointSize: return "IsValid.InvalidControlPointSize";
    case Fault::Degree: return "IsValid.InvalidDegree";
    case Fault::StartExtremity: return "IsValid.StartExtremityNotOnControlPoint";
    case Fault::EndExtremity: return "IsValid.EndExtremityNotOnControlPoint";
    case Fault::KnotSequence: return "IsValid.InvalidKnotSequence";
    case Fault::ControlPoint: return "IsValid.InvalidControlPoint";
  }
  return "IsValid.Unknown";
}

/// Runs the checks in order, calling report(fault) for each failure; stops
/// at the first one unless all is set. Returns whether any failed.
template <class P, class Report>
bool CheckLists(KXTList<double> const& knots, KXTList<P> const& points, bool all, Report report) {
  int const n = knots.count, m = points.count, p = n - m - 1;
  bool failed = false;
  auto fail = [&](Fault f) {
    failed = true;
    report(f);
    return !all;
  };
  if (n < 2 && fail(Fault::KnotSize)) return true;
  if (n < m && fail(Fault::ControlPointSize)) return true;
  if ((p < 0 || p > kMaxDegree) && fail(Fault::Degree)) return true;
  for (int i = 1; i <= p - 1 && i < n; ++i) {
    if (knots[i] != knots[0] && fail(Fault::StartExtremity)) return true;
    if (knots[n - 1 - i] != knots[n - 1] && fail(Fault::EndExtremity)) return true;
  }
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
      if (fail(Fault::KnotSequence)) return true;
      break;
    }
  }
  for (P const& point : points) {
    if (!IsFinite(point)) {
      if (fail(Fault::ControlPoint)) return true;
      break;
    }
  }
  return failed;
}

/// Samples [lo, hi] for tessellation: a uniform pass of the given step (none
/// at all when the step is not positive), closed by the point at hi, then,
/// when refine is set, passes that put the midpoints of both neighbouring
/// parameter intervals around every point whose sag against its neighbours
/// exceeds tol, until a pass adds nothing or the list holds 100,000 points.
/// eval(t, point) evaluates; sag(a, m, b) measures. Appends to both lists.
template <class P, class Eval, class SagOf>
void Sample(double lo, double hi, double step, bool refine, double tol, Eval eval, SagOf sag, KXTList<double>& params,
            KXTList<P>& points) {
  if (!(step > 0)) return;
  KXTList<double> ts;
  KXTList<P> ps;
  for (double t = lo; t < hi + kKnotTolerance && ts.count < kMaxSamples - 1; t += step) {
    P point{};
    eval(t, point);
    ts.Add(t);
    ps.Add(point);
  }
  if (ts.count == 0 || hi - kKnotTolerance > ts[ts.count - 1]) {
    P point{};
    eval(hi, point);
    ts.Add(hi);
    ps.Add(point);
  }
  // A pass looks at each point between its neighbours as they were before
  // the pass; after a split it goes on two points further, so that no
  // interval is split twice in one pass.
  KXTList<bool> split;  // split[i]: a midpoint goes between points i and i + 1
  while (refine && ps.count < kMaxSamples) {
    split.RemoveAll();
    split.AddSet(ps.count);
    bool any = false;
    for (KXInteger j = 1; j + 1 < ps.count;) {
      if (sag(ps[j - 1], ps[j], ps[j + 1]) > tol) {
        split[j - 1] = split[j] = any = true;
        j += 2;
      } else {
        j += 1;
      }
    }
    if (!any) break;
    KXTList<double> nextT;
    KXTList<P> nextP;
    for (KXInteger i = 0; i < ps.count; ++i) {
      nextT.Add(ts[i]);
      nextP.Add(ps[i]);
      if (!split[i]) continue;
      double const t = (ts[i] + ts[i + 1]) / 2;
      P point{};
      eval(t, point);
      nextT.Add(t);
      nextP.Add(point);
    }
    ts = std::move(nextT);
    ps = std::move(nextP);
  }
  params.Add(ts);
  points.Add(ps);
}

/// Moves a curve's control points and centre as points and its axes as
/// vectors (t a KXDTransform3 or KXDTransform2); the radii take the lengths
/// of the moved axes, which become unit vectors.
template <class Curve, class Transform>
void TransformData(Curve& c, Transform const& t) {
  for (auto& point : c.controlPoints) point = t * point;
  c.centre = t * c.centre;
  auto const x = t * c.xAxis, y = t * c.yAxis;
  c.radX *= x.GetLength();
  c.radY *= y.GetLength();
  c.xAxis = x.SafeNormalized();
  c.yAxis = y.SafeNormalized();
}

/// Copies the B-spline data of one curve (3D or 2D) into another of its class.
template <class Curve>
void CopyData(Curve& to, Curve const& from) {
  to.controlPoints = from.controlPoints;
  to.knots = from.knots;
  to.kind = from.kind;
  to.radX = from.radX;
  to.radY = from.radY;
  to.centre = from.centre;
  to.xAxis = from.xAxis;
  to.yAxis = from.yAxis;
}

/// Inserts the value at the index (0 to the count); false, changing nothing,
/// for an index outside the list.
template <class T>
bool InsertAt(KXTList<T>& list, T const& value, int index) {
  if (index < 0 || index > list.count) return false;
  list.Insert(index, value);
  return true;
}

/// The first and last knot; untouched without knots.
inline void Limits(KXTList<double> const& knots, double& lo, double& hi) {
  if (knots.count == 0) return;
  lo = knots[0];
  hi = knots[knots.count - 1];
}

/// The coordinates of a 2D or 3D point or vector with "%g", joined by ",".
template <class T>
KXString Coordinates(T const& v) {
  KXString out = KXString::Format(v.x) + u"," + KXString::Format(v.y);
  if constexpr (requires { v.z; }) out += KXString(u",") + KXString::Format(v.z);
  return out;
}

/// What a curve's description says after the item's: " undifined ] " for
/// lists that make no curve; otherwise the degree and the counts when counts
/// is set; the centre and the two radii as vectors of a circle or an
/// ellipse, else the first and last control points; then the kind's mark
/// and the closing bracket.
template <class Curve>
KXString DescriptionBody(Curve const& c, bool counts) {
  // Checked without recording: a description is the argument of errors.
  if (CheckLists(c.knots, c.controlPoints, false, [](Fault) {})) return u" undifined ] ";
  int const n = c.knots.count, m = c.controlPoints.count;
  KXString out;
  if (counts)
    out += KXString(u" Deg=") + KXString::Format(n - m - 1) + u" ,NbPts=" + KXString::Format(m) + u" ,NbK=" +
           KXString::Format(n);
  if (c.kind > 2) {
    out += KXString(u" ,center(") + Coordinates(c.centre) + u")" + u" ,X(" + Coordinates(c.xAxis * c.radX) + u")" +
           u" ,Y(" + Coordinates(c.yAxis * c.radY) + u")";
  } else if (m > 0) {
    out += KXString(u" ,start(") + Coordinates(c.controlPoints[0]) + u")" + u" ,end(" +
           Coordinates(c.controlPoints[m - 1]) + u")";
  }
  switch (c.kind) {
    case 1: out += u" ] "; break;
    case 2: out += u" => Line ] "; break;
    case 3: out += u" => circ ] "; break;
    case 4: out += u" => elli ] "; break;
    default: break;
  }
  return out;
}

}  // namespace KXGeomBSplineMath
