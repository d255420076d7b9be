// Costs of the kernel topology against peers in the same run: the full form
// of a face's point classification (curves cached by the caller) on a
// 200-vertex polygon with ten holes against Boost.Geometry's within on the
// same polygon; a point against a 64-sided prism against CGAL's
// Side_of_triangle_mesh on the prism's triangulation; the walks over a
// 10,000-face solid (GetTopBordersLevel down to the vertices and
// AddFamillyAndRep), reported per item walked.
// Classifications walk a table of 1,024 points and report one point each.

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "KXTestTopology.h"

namespace {

constexpr int kCases = 1024;
constexpr double kPi = 3.141592653589793;

typedef boost::geometry::model::d2::point_xy<double> BoostPoint;
typedef boost::geometry::model::polygon<BoostPoint, false, true> BoostPolygon;

// A star-shaped loop of n vertices around (cx, cy), counter-clockwise, or
// clockwise when reversed.
KXTestTopology::Loop Star(std::mt19937_64& rng, double cx, double cy, int n, double rMin, double rMax, bool cw) {
  std::uniform_real_distribution<double> radius(rMin, rMax);
  KXTestTopology::Loop loop;
  for (int i = 0; i < n; ++i) {
    double const a = (cw ? -1 : 1) * (i + 0.5) * 2 * kPi / n;
    double const r = radius(rng);
    loop.Add(KXDPoint2(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return loop;
}

// The face with its holes, its cached curves and box, the Boost polygon and
// the points, built once.
struct FaceCase {
  KXTestTopology builder;
  KXTop1Face* face = nullptr;
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> parameters;
  KXTList<short> orientations;
  KXDBox box;
  BoostPolygon polygon;
  std::vector<KXDPoint2> points;

  FaceCase() {
    std::mt19937_64 rng(200);
    KXTList<KXTestTopology::Loop> loops;
    loops.Add(Star(rng, 0, 0, 200, 9, 10, false));
    for (int h = 0; h < 10; ++h) {
      double const a = h * 2 * kPi / 10;
      loops.Add(Star(rng, 5 * std::cos(a), 5 * std::sin(a), 12, 0.8, 1.2, true));
    }
    KXGeomPlane* plane = builder.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
    face = builder.PlanarFace(plane, loops);
    face->ComputeBox2D(box);
    face->GetGeomCurves2DInfo(curves, parameters, orientations, 0);
    for (int k = 0; k < loops.count; ++k) {
      if (k > 0) polygon.inners().emplace_back();
      auto& ring = k == 0 ? polygon.outer() : polygon.inners().back();
      for (KXDPoint2 const& p : loops[k]) ring.push_back(BoostPoint(p.x, p.y));
      ring.push_back(ring.front());
    }
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int i = 0; i < kCases; ++i) points.push_back(KXDPoint2(coord(rng), coord(rng)));
  }
};

FaceCase& Face() {
  static FaceCase c;
  return c;
}

void BM_FaceClassify_Kernel(benchmark::State& state) {
  FaceCase& c = Face();
  int i = 0, inside = 0;
  R<KXTop1Item> item;
  for (auto _ : state) {
    int r = c.face->IsInOutFace(c.points[i], item, c.curves, c.parameters, c.orientations, c.box, 1e-6, 0);
    inside += r == 1;
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kCases;
  }
  state.counters["inside"] = double(inside) / double(state.iterations());
}
BENCHMARK(BM_FaceClassify_Kernel);

void BM_FaceClassify_BoostWithin(benchmark::State& state) {
  FaceCase& c = Face();
  int i = 0, inside = 0;
  for (auto _ : state) {
    bool r = boost::geometry::within(BoostPoint(c.points[i].x, c.points[i].y), c.polygon);
    inside += r;
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kCases;
  }
  state.counters["inside"] = double(inside) / double(state.iterations());
}
BENCHMARK(BM_FaceClassify_BoostWithin);

typedef CGAL::Exact_predicates_inexact_constructions_kernel CgalKernel;
typedef CGAL::Surface_mesh<CgalKernel::Point_3> CgalMesh;

// The 64-sided prism, its triangulation for the peer, and the points.
struct PrismCase {
  KXTestTopology builder;
  KXTop1Solid* solid = nullptr;
  CgalMesh mesh;
  std::vector<KXDPoint3> points;

  PrismCase() {
    int const n = 64;
    KXTestTopology::Loop base;
    for (int i = 0; i < n; ++i) base.Add(KXDPoint2(5 * std::cos(i * 2 * kPi / n), 5 * std::sin(i * 2 * kPi / n)));
    solid = builder.Prism(base, 0, 3);
    std::vector<CgalMesh::Vertex_index> low, high;
    for (KXDPoint2 const& p : base) {
      low.push_back(mesh.add_vertex(CgalKernel::Point_3(p.x, p.y, 0)));
      high.push_back(mesh.add_vertex(CgalKernel::Point_3(p.x, p.y, 3)));
    }
    for (int i = 1; i + 1 < n; ++i) {
      mesh.add_face(low[0], low[i + 1], low[i]);
      mesh.add_face(high[0], high[i], high[i + 1]);
    }
    for (int i = 0; i < n; ++i) {
      int const j = (i + 1) % n;
      mesh.add_face(low[i], low[j], high[j]);
      mesh.add_face(low[i], high[j], high[i]);
    }
    std::mt19937_64 rng(64);
    std::uniform_real_distribution<double> xy(-6, 6), z(-1, 4);
    for (int i = 0; i < kCases; ++i) points.push_back(KXDPoint3(xy(rng), xy(rng), z(rng)));
  }
};

PrismCase& Prism() {
  static PrismCase c;
  return c;
}

void BM_SolidClassify_Kernel(benchmark::State& state) {
  PrismCase& c = Prism();
  int i = 0, inside = 0;
  R<KXTop1Item> item;
  for (auto _ : state) {
    int r = c.solid->IsNotOn(c.points[i], item, 1e-6);
    inside += r == 1;
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kCases;
  }
  state.counters["inside"] = double(inside) / double(state.iterations());
}
BENCHMARK(BM_SolidClassify_Kernel);

void BM_SolidClassify_CgalSideOfTriangleMesh(benchmark::State& state) {
  PrismCase& c = Prism();
  CGAL::Side_of_triangle_mesh<CgalMesh, CgalKernel> side(c.mesh);
  int i = 0, inside = 0;
  for (auto _ : state) {
    CGAL::Bounded_side r = side(CgalKernel::Point_3(c.points[i].x, c.points[i].y, c.points[i].z));
    inside += r == CGAL::ON_BOUNDED_SIDE;
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kCases;
  }
  state.counters["inside"] = double(inside) / double(state.iterations());
}
BENCHMARK(BM_SolidClassify_CgalSideOfTriangleMesh);

// A prism of 9,998 sides: 10,000 faces.
struct BigSolid {
  KXTestTopology builder;
  KXTop1Solid* solid = nullptr;
  BigSolid() {
    int const n = 9998;
    KXTestTopology::Loop base;
    for (int i = 0; i < n; ++i) base.Add(KXDPoint2(100 * std::cos(i * 2 * kPi / n), 100 * std::sin(i * 2 * kPi / n)));
    solid = builder.Prism(base, 0, 3);
  }
};

BigSolid& Big() {
  static BigSolid c;
  return c;
}

void BM_GetTopBordersLevel_10000Faces(benchmark::State& state) {
  BigSolid& c = Big();
  KXTList<R<KXTop1Item>> out;
  for (auto _ : state) {
    c.solid->GetTopBordersLevel(5, out, 0);
    benchmark::DoNotOptimize(out.count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * out.count);
}
BENCHMARK(BM_GetTopBordersLevel_10000Faces)->Unit(benchmark::kMillisecond);

void BM_AddFamillyAndRep_10000Faces(benchmark::State& state) {
  BigSolid& c = Big();
  KXTList<R<KXTop1Item>> top;
  KXTList<R<KXGeomItem>> geom;
  for (auto _ : state) {
    top.RemoveAll();
    geom.RemoveAll();
    c.solid->AddFamillyAndRep(top, geom);
    benchmark::DoNotOptimize(top.count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (top.count + geom.count));
}
BENCHMARK(BM_AddFamillyAndRep_10000Faces)->Unit(benchmark::kMillisecond);

}  // namespace
