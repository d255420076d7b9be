// Costs of the kernel geometry's hot operations against the same arithmetic
// in Eigen (Hyperplane, ParametrizedLine), in the same run: projection on a
// plane, line against plane, a 2D line's point in space through its plane,
// two 2D lines crossing, and a ray against a 2D line. Each benchmark walks a
// table of 1,024 random cases and reports the time of one operation.
//
// Both sides give the same answer from the same work: the peer's side also
// classifies (parallel, lying on, crossing) where the kernel's operation
// does, and before timing, each peer benchmark compares its answers on the
// whole table with the kernel's, so that neither side can do less.

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

namespace {

constexpr int kCases = 1024;

struct Cases {
  KXDPoint3 origin{1, -2, 3};
  KXDVector3 normal, xAxis;
  std::vector<KXDPoint3> points;
  std::vector<KXDVector3> directions;
  std::vector<KXDPoint2> points2;
  std::vector<KXDVector2> directions2;
  std::vector<double> params;

  Cases() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    normal = KXDVector3(0.3, -0.4, 0.8).SafeNormalized();
    xAxis = normal.Cross(KXDVector3(1, 0, 0)).SafeNormalized();
    for (int i = 0; i < kCases; ++i) {
      points.emplace_back(u(rng), u(rng), u(rng));
      KXDVector3 w(u(rng), u(rng), u(rng));
      if (std::fabs(w.SafeNormalized().Dot(normal)) < 0.1) w = w + normal * 5;
      directions.push_back(w.SafeNormalized());
      points2.emplace_back(u(rng), u(rng));
      directions2.push_back(KXDVector2(u(rng), u(rng)).SafeNormalized());
      params.push_back(u(rng));
    }
  }
};

Cases const& Data() {
  static Cases const cases;
  return cases;
}

Eigen::Vector3d E(KXDPoint3 const& p) { return {p.x, p.y, p.z}; }
Eigen::Vector3d E(KXDVector3 const& v) { return {v.x, v.y, v.z}; }
Eigen::Vector2d E(KXDPoint2 const& p) { return {p.x, p.y}; }
Eigen::Vector2d E(KXDVector2 const& v) { return {v.x, v.y}; }


using Line2 = Eigen::ParametrizedLine<double, 2>;
using Line3 = Eigen::ParametrizedLine<double, 3>;
using Plane2 = Eigen::Hyperplane<double, 2>;

// Whether the two sides' values agree to rounding: they reach them by
// different formulas (the kernel through slope forms, the peer through normal
// forms), so large parameters of near-parallel cases keep a relative margin.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-7 * (1 + std::fabs(a) + std::fabs(b)); }

// Reports a peer benchmark whose answer on table case k differs from the
// kernel's; the benchmark then times nothing. Returns false.
bool Differs(benchmark::State& state, char const* what, int k) {
  state.SkipWithError((std::string(what) + " differs from the kernel's on case " + std::to_string(k)).c_str());
  return false;
}

// The table's 2D lines as kernel items on one support, with the references
// that the crossing operations take.
struct KXLines2D {
  std::vector<KXGeomLine2D*> lines;
  std::vector<R<KXGeomLine2D>> refs;
  KXLines2D(Cases const& c, R<KXGeomSurf> const& support) {
    for (int k = 0; k < kCases; ++k) {
      lines.push_back(new KXGeomLine2D(c.points2[k], c.directions2[k], support));
      refs.emplace_back(lines.back());
    }
  }
  ~KXLines2D() {
    refs.clear();
    for (KXGeomLine2D* l : lines) delete l;
  }
  KXLines2D(KXLines2D const&) = delete;
  KXLines2D& operator=(KXLines2D const&) = delete;
};

// The table's 2D lines in Eigen form: parametrised, and as the hyperplanes
// (normal form) that their crossings are computed against.
struct EigenLines2D {
  std::vector<Line2> lines;
  std::vector<Plane2> planes;
  explicit EigenLines2D(Cases const& c) {
    for (int k = 0; k < kCases; ++k) {
      lines.emplace_back(E(c.points2[k]), E(c.directions2[k]));
      planes.push_back(Plane2::Through(E(c.points2[k]), E(c.points2[k] + c.directions2[k])));
    }
  }
};

// The plane's frame in Eigen form: the hyperplane and the axes that give
// parameters.
struct EigenPlane {
  Eigen::Hyperplane<double, 3> plane;
  Eigen::Vector3d origin, x, y;
  explicit EigenPlane(KXGeomPlane const& p) {
    KXDPoint3 o;
    KXDVector3 n, xa, ya;
    p.GetInfo(o, n, xa, ya);
    plane = Eigen::Hyperplane<double, 3>(E(n), E(o));
    origin = E(o);
    x = E(xa);
    y = E(ya);
  }
  Eigen::Vector2d Parameters(Eigen::Vector3d const& p) const {
    Eigen::Vector3d const r = p - origin;
    return {r.dot(x), r.dot(y)};
  }
};

// The peer's operations are forced inline, as they would be when written in
// the timed loop itself (the checks call them too).

// Line against plane with the kernel's answer: 1 crossing at t with its
// parameters, 2 the line lies within 0.1 of the plane (t = 0, the origin's
// parameters), 0 parallel and apart.
[[gnu::always_inline]] inline int EigenIntersectLine(EigenPlane const& e, Line3 const& line, Eigen::Vector2d& uv, double& t) {
  if (std::fabs(e.plane.normal().dot(line.direction())) >= 1e-5) {
    t = line.intersectionParameter(e.plane);
    uv = e.Parameters(line.pointAt(t));
    return 1;
  }
  if (std::fabs(e.plane.signedDistance(line.origin())) < 0.1) {
    t = 0;
    uv = e.Parameters(line.origin());
    return 2;
  }
  return 0;
}

// Two 2D lines with the kernel's answer: parallel lines apart give nothing,
// the same line (within 0.1) both ends of [lo, hi] with kinds 1 and -1, a
// crossing both lines' parameters, kept within the bounds.
[[gnu::always_inline]] inline int EigenIntersectLines(double lo, double hi, Line2 const& a, Line2 const& b, Plane2 const& bPlane,
                        KXTList<double>& tThis, KXTList<double>& tOther, KXTList<short>& kinds) {
  // For unit directions, the other's normal against this direction is their
  // cross product up to its sign.
  if (std::fabs(bPlane.normal().dot(a.direction())) <= 1e-5) {
    if (std::fabs(bPlane.signedDistance(a.origin())) >= 0.10001) return 0;
    tThis.Add(lo);
    tOther.Add((a.pointAt(lo) - b.origin()).dot(b.direction()));
    kinds.Add(1);
    tThis.Add(hi);
    tOther.Add((a.pointAt(hi) - b.origin()).dot(b.direction()));
    kinds.Add(-1);
    return 2;
  }
  double const t = a.intersectionParameter(bPlane);
  double const u = (a.pointAt(t) - b.origin()).dot(b.direction());
  return KXGeomCurve2D::AddIntersectPoint(lo, hi, t, u, tThis, tOther, kinds);
}

// A ray against a 2D line with the kernel's answer: -1 when the ray lies on
// the line, 0 parallel apart or crossing behind, 1 with both parameters.
[[gnu::always_inline]] inline int EigenIntersectRay(Line2 const& line, Plane2 const& linePlane, Line2 const& ray, KXTList<double>& tCurve,
                      KXTList<double>& tRay) {
  if (std::fabs(linePlane.normal().dot(ray.direction())) < 1e-5)
    return std::fabs(linePlane.signedDistance(ray.origin())) < 1e-5 ? -1 : 0;
  double const s = ray.intersectionParameter(linePlane);
  if (s < -1e-5) return 0;
  tRay.Add(s);
  tCurve.Add((ray.pointAt(s) - line.origin()).dot(line.direction()));
  return 1;
}

// Makes the lists' addresses known outside, so that a timed loop keeps them
// in memory as a call into the kernel must: the answers are their contents,
// and an inlined peer could otherwise keep counts in registers and skip
// stores.
template <class... L>
void Escape(L&... lists) {
  (benchmark::DoNotOptimize(&lists), ...);
}

// Whether two runs appended the same answers.
bool SameLists(KXTList<double> const& a, KXTList<double> const& b) {
  if (a.count != b.count) return false;
  for (KXInteger k = 0; k < a.count; ++k)
    if (!Near(a[k], b[k])) return false;
  return true;
}

// The peer gives the foot itself, the kernel its parameters: the same point.
[[gnu::noinline]] bool SameFeet(benchmark::State& state, KXGeomPlane const& kx, EigenPlane const& e,
                                std::vector<Eigen::Vector3d> const& points) {
  Cases const& c = Data();
  for (int k = 0; k < kCases; ++k) {
    Eigen::Vector3d const q = e.plane.projection(points[k]);
    KXDPoint2 const uv = kx.ProjectOn(c.points[k]);
    KXDPoint3 foot;
    kx.Get3DPosition(uv.x, uv.y, foot);
    if (!Near(q.x(), foot.x) || !Near(q.y(), foot.y) || !Near(q.z(), foot.z))
      return Differs(state, "the projection", k);
  }
  return true;
}

void BM_PlaneProjection_KX(benchmark::State& state) {
  Cases const& c = Data();
  KXGeomPlane const plane(c.origin, c.normal, c.xAxis);
  int i = 0;
  for (auto _ : state) {
    KXDPoint2 uv = plane.ProjectOn(c.points[i]);
    benchmark::DoNotOptimize(uv);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaneProjection_KX);

void BM_PlaneProjection_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  KXGeomPlane const kx(c.origin, c.normal, c.xAxis);
  EigenPlane const e(kx);
  std::vector<Eigen::Vector3d> points;
  for (KXDPoint3 const& p : c.points) points.push_back(E(p));
  if (!SameFeet(state, kx, e, points)) return;
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector3d q = e.plane.projection(points[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaneProjection_Eigen);

[[gnu::noinline]] bool SamePlaneCrossings(benchmark::State& state, KXGeomPlane const& kx, EigenPlane const& e,
                                          std::vector<Line3> const& lines) {
  Cases const& c = Data();
  for (int k = 0; k < kCases; ++k) {
    KXDPoint2 uv;
    double t = 0;
    int const code = kx.IntersectLine(c.points[k], c.directions[k], uv, t);
    Eigen::Vector2d euv(0, 0);
    double et = 0;
    if (EigenIntersectLine(e, lines[k], euv, et) != code || !Near(et, t) || !Near(euv.x(), uv.x) ||
        !Near(euv.y(), uv.y))
      return Differs(state, "the line-plane crossing", k);
  }
  return true;
}

void BM_LinePlaneIntersection_KX(benchmark::State& state) {
  Cases const& c = Data();
  KXGeomPlane const plane(c.origin, c.normal, c.xAxis);
  int i = 0;
  for (auto _ : state) {
    KXDPoint2 uv;
    double t = 0;
    int code = plane.IntersectLine(c.points[i], c.directions[i], uv, t);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(uv);
    benchmark::DoNotOptimize(t);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinePlaneIntersection_KX);

void BM_LinePlaneIntersection_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  KXGeomPlane const kx(c.origin, c.normal, c.xAxis);
  EigenPlane const e(kx);
  std::vector<Line3> lines;
  for (int k = 0; k < kCases; ++k) lines.emplace_back(E(c.points[k]), E(c.directions[k]));
  if (!SamePlaneCrossings(state, kx, e, lines)) return;
  int i = 0;
  for (auto _ : state) {
    // The same outputs: the kind of answer, the line's parameter and the
    // crossing's parameters.
    Eigen::Vector2d uv;
    double t = 0;
    int code = EigenIntersectLine(e, lines[i], uv, t);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(uv);
    benchmark::DoNotOptimize(t);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinePlaneIntersection_Eigen);

void BM_Curve2DPositionThroughPlane_KX(benchmark::State& state) {
  Cases const& c = Data();
  KXGeomPlane plane(c.origin, c.normal, c.xAxis);
  KXLines2D const kx(c, R<KXGeomSurf>(&plane));
  int i = 0;
  for (auto _ : state) {
    KXDPoint3 p;
    static_cast<KXGeomCurve2D const*>(kx.lines[i])->Get3DPosition(c.params[i], p);
    benchmark::DoNotOptimize(p);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Curve2DPositionThroughPlane_KX);

// The checks of the answers stay out of line, so that each peer loop is
// compiled as it would be alone.
[[gnu::noinline]] bool SamePositions(benchmark::State& state, EigenPlane const& e, EigenLines2D const& lines) {
  Cases const& c = Data();
  KXGeomPlane plane(c.origin, c.normal, c.xAxis);
  KXLines2D const kx(c, R<KXGeomSurf>(&plane));
  for (int k = 0; k < kCases; ++k) {
    KXDPoint3 p;
    static_cast<KXGeomCurve2D const*>(kx.lines[k])->Get3DPosition(c.params[k], p);
    Eigen::Vector2d const uv = lines.lines[k].pointAt(c.params[k]);
    Eigen::Vector3d const q = e.origin + uv.x() * e.x + uv.y() * e.y;
    if (!Near(q.x(), p.x) || !Near(q.y(), p.y) || !Near(q.z(), p.z)) return Differs(state, "the position", k);
  }
  return true;
}

void BM_Curve2DPositionThroughPlane_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  EigenPlane const e(KXGeomPlane(c.origin, c.normal, c.xAxis));
  EigenLines2D const lines(c);
  if (!SamePositions(state, e, lines)) return;
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector2d uv = lines.lines[i].pointAt(c.params[i]);
    Eigen::Vector3d p = e.origin + uv.x() * e.x + uv.y() * e.y;
    benchmark::DoNotOptimize(p);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Curve2DPositionThroughPlane_Eigen);

[[gnu::noinline]] bool SameLineCrossings(benchmark::State& state, EigenLines2D const& e) {
  KXLines2D const kx(Data(), R<KXGeomSurf>());
  KXTList<double> tThis, tOther, kThis, kOther;
  KXTList<short> kinds, kKinds;
  for (int k = 0; k < kCases; ++k) {
    int const j = (k + 1) & (kCases - 1);
    tThis.count = tOther.count = kinds.count = kThis.count = kOther.count = kKinds.count = 0;
    int const n = kx.lines[k]->IntersectLine2D(-1e9, 1e9, kx.refs[j], kThis, kOther, kKinds);
    if (EigenIntersectLines(-1e9, 1e9, e.lines[k], e.lines[j], e.planes[j], tThis, tOther, kinds) != n ||
        !SameLists(tThis, kThis) || !SameLists(tOther, kOther))
      return Differs(state, "the crossing of 2D lines", k);
  }
  return true;
}

void BM_IntersectLine2D_KX(benchmark::State& state) {
  Cases const& c = Data();
  KXLines2D const kx(c, R<KXGeomSurf>());
  KXTList<double> tThis, tOther;
  KXTList<short> kinds;
  int i = 0;
  for (auto _ : state) {
    tThis.count = tOther.count = kinds.count = 0;  // plain values: nothing to destroy
    int const j = (i + 1) & (kCases - 1);
    int n = kx.lines[i]->IntersectLine2D(-1e9, 1e9, kx.refs[j], tThis, tOther, kinds);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tThis.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectLine2D_KX);

void BM_IntersectLine2D_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  EigenLines2D const e(c);
  KXTList<double> tThis, tOther;
  KXTList<short> kinds;
  if (!SameLineCrossings(state, e)) return;
  Escape(tThis, tOther, kinds);
  int i = 0;
  for (auto _ : state) {
    tThis.count = tOther.count = kinds.count = 0;
    int const j = (i + 1) & (kCases - 1);
    int n = EigenIntersectLines(-1e9, 1e9, e.lines[i], e.lines[j], e.planes[j], tThis, tOther, kinds);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tThis.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectLine2D_Eigen);

[[gnu::noinline]] bool SameRayCrossings(benchmark::State& state, EigenLines2D const& e) {
  Cases const& c = Data();
  KXLines2D const kx(c, R<KXGeomSurf>());
  KXTList<double> tCurve, tRay, kCurve, kRay;
  for (int k = 0; k < kCases; ++k) {
    int const j = (k + 1) & (kCases - 1);
    tCurve.count = tRay.count = kCurve.count = kRay.count = 0;
    int const n =
        static_cast<KXGeomCurve2D const*>(kx.lines[k])->IntersectRay(c.points2[j], c.directions2[j], kCurve, kRay);
    if (EigenIntersectRay(e.lines[k], e.planes[k], e.lines[j], tCurve, tRay) != n || !SameLists(tCurve, kCurve) ||
        !SameLists(tRay, kRay))
      return Differs(state, "the ray crossing", k);
  }
  return true;
}

void BM_IntersectRay_KX(benchmark::State& state) {
  Cases const& c = Data();
  KXLines2D const kx(c, R<KXGeomSurf>());
  KXTList<double> tCurve, tRay;
  int i = 0;
  for (auto _ : state) {
    tCurve.count = tRay.count = 0;
    int const j = (i + 1) & (kCases - 1);
    int n = static_cast<KXGeomCurve2D const*>(kx.lines[i])->IntersectRay(c.points2[j], c.directions2[j], tCurve, tRay);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tRay.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectRay_KX);

void BM_IntersectRay_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  EigenLines2D const e(c);
  KXTList<double> tCurve, tRay;
  if (!SameRayCrossings(state, e)) return;
  Escape(tCurve, tRay);
  int i = 0;
  for (auto _ : state) {
    // The ray's parameter and the line's parameter of the crossing, kept
    // when the crossing is ahead of the ray, into the same lists.
    tCurve.count = tRay.count = 0;
    int const j = (i + 1) & (kCases - 1);
    int n = EigenIntersectRay(e.lines[i], e.planes[i], e.lines[j], tCurve, tRay);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tRay.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectRay_Eigen);

}  // namespace
