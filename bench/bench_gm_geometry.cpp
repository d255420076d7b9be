// Costs of the kernel geometry's hot operations against the same arithmetic
// in Eigen (Hyperplane, ParametrizedLine), in the same run: projection on a
// plane, line against plane, a 2D line's point in space through its plane,
// two 2D lines crossing, and a ray against a 2D line. Each benchmark walks a
// table of 1,024 random cases and reports the time of one operation.

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <random>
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
};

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
  EigenPlane const e(KXGeomPlane(c.origin, c.normal, c.xAxis));
  std::vector<Eigen::Vector3d> points;
  for (KXDPoint3 const& p : c.points) points.push_back(E(p));
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector3d q = e.plane.projection(points[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaneProjection_Eigen);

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
  EigenPlane const e(KXGeomPlane(c.origin, c.normal, c.xAxis));
  std::vector<Eigen::ParametrizedLine<double, 3>> lines;
  for (int k = 0; k < kCases; ++k) lines.emplace_back(E(c.points[k]), E(c.directions[k]));
  int i = 0;
  for (auto _ : state) {
    // The same outputs: the line's parameter and the crossing's parameters.
    double t = lines[i].intersectionParameter(e.plane);
    Eigen::Vector3d r = lines[i].pointAt(t) - e.origin;
    Eigen::Vector2d uv(r.dot(e.x), r.dot(e.y));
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
  std::vector<KXGeomLine2D*> lines;
  for (int k = 0; k < kCases; ++k) lines.push_back(new KXGeomLine2D(c.points2[k], c.directions2[k], &plane));
  int i = 0;
  for (auto _ : state) {
    KXDPoint3 p;
    static_cast<KXGeomCurve2D const*>(lines[i])->Get3DPosition(c.params[i], p);
    benchmark::DoNotOptimize(p);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
  for (KXGeomLine2D* l : lines) delete l;
}
BENCHMARK(BM_Curve2DPositionThroughPlane_KX);

void BM_Curve2DPositionThroughPlane_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  EigenPlane const e(KXGeomPlane(c.origin, c.normal, c.xAxis));
  std::vector<Eigen::ParametrizedLine<double, 2>> lines;
  for (int k = 0; k < kCases; ++k) lines.emplace_back(E(c.points2[k]), E(c.directions2[k]));
  int i = 0;
  for (auto _ : state) {
    Eigen::Vector2d uv = lines[i].pointAt(c.params[i]);
    Eigen::Vector3d p = e.origin + uv.x() * e.x + uv.y() * e.y;
    benchmark::DoNotOptimize(p);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Curve2DPositionThroughPlane_Eigen);

void BM_IntersectLine2D_KX(benchmark::State& state) {
  Cases const& c = Data();
  std::vector<KXGeomLine2D*> lines;
  std::vector<R<KXGeomLine2D>> refs;
  for (int k = 0; k < kCases; ++k) {
    lines.push_back(new KXGeomLine2D(c.points2[k], c.directions2[k], R<KXGeomSurf>()));
    refs.emplace_back(lines.back());
  }
  KXTList<double> tThis, tOther;
  KXTList<short> kinds;
  int i = 0;
  for (auto _ : state) {
    tThis.count = tOther.count = kinds.count = 0;  // plain values: nothing to destroy
    int n = lines[i]->IntersectLine2D(-1e9, 1e9, refs[(i + 1) & (kCases - 1)], tThis, tOther, kinds);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tThis.items);
    i = (i + 1) & (kCases - 1);
  }
  state.SetItemsProcessed(state.iterations());
  refs.clear();
  for (KXGeomLine2D* l : lines) delete l;
}
BENCHMARK(BM_IntersectLine2D_KX);

void BM_IntersectLine2D_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  std::vector<Eigen::ParametrizedLine<double, 2>> lines;
  std::vector<Eigen::Hyperplane<double, 2>> planes;
  for (int k = 0; k < kCases; ++k) {
    lines.emplace_back(E(c.points2[k]), E(c.directions2[k]));
    planes.push_back(Eigen::Hyperplane<double, 2>::Through(E(c.points2[k]), E(c.points2[k] + c.directions2[k])));
  }
  KXTList<double> tThis, tOther;
  KXTList<short> kinds;
  int i = 0;
  for (auto _ : state) {
    // Both lines' parameters of the crossing, kept within the bounds, into
    // the same lists.
    tThis.count = tOther.count = kinds.count = 0;
    int const j = (i + 1) & (kCases - 1);
    double t = lines[i].intersectionParameter(planes[j]);
    double u = (lines[i].pointAt(t) - lines[j].origin()).dot(lines[j].direction());
    int n = KXGeomCurve2D::AddIntersectPoint(-1e9, 1e9, t, u, tThis, tOther, kinds);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tThis.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectLine2D_Eigen);

void BM_IntersectRay_KX(benchmark::State& state) {
  Cases const& c = Data();
  std::vector<KXGeomLine2D*> lines;
  for (int k = 0; k < kCases; ++k) lines.push_back(new KXGeomLine2D(c.points2[k], c.directions2[k], R<KXGeomSurf>()));
  KXTList<double> tCurve, tRay;
  int i = 0;
  for (auto _ : state) {
    tCurve.count = tRay.count = 0;
    int const j = (i + 1) & (kCases - 1);
    int n = static_cast<KXGeomCurve2D const*>(lines[i])->IntersectRay(c.points2[j], c.directions2[j], tCurve, tRay);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tRay.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
  for (KXGeomLine2D* l : lines) delete l;
}
BENCHMARK(BM_IntersectRay_KX);

void BM_IntersectRay_Eigen(benchmark::State& state) {
  Cases const& c = Data();
  std::vector<Eigen::ParametrizedLine<double, 2>> rays;
  std::vector<Eigen::Hyperplane<double, 2>> planes;
  for (int k = 0; k < kCases; ++k) {
    rays.emplace_back(E(c.points2[k]), E(c.directions2[k]));
    planes.push_back(Eigen::Hyperplane<double, 2>::Through(E(c.points2[k]), E(c.points2[k] + c.directions2[k])));
  }
  KXTList<double> tCurve, tRay;
  int i = 0;
  for (auto _ : state) {
    // The ray's parameter and the line's parameter of the crossing, kept
    // when the crossing is ahead of the ray, into the same lists.
    tCurve.count = tRay.count = 0;
    int const j = (i + 1) & (kCases - 1);
    double s = rays[j].intersectionParameter(planes[i]);
    int n = 0;
    if (s >= -1e-5) {
      tRay.Add(s);
      tCurve.Add((rays[j].pointAt(s) - rays[i].origin()).dot(rays[i].direction()));
      n = 1;
    }
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(tRay.items);
    i = j;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectRay_Eigen);

}  // namespace
