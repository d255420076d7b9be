// Triangulation of a face of 5,000 points with 50 holes: the trapezoidation
// triangulator against GEOS's constrained Delaunay triangulation of the same
// polygon, in the same run.

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "KXTriangulatePolygon.h"

namespace {

constexpr double kPi = 3.141592653589793;

// An outer ring of 4,500 points (a wavy circle) and 50 holes of 10 points on
// a 10 x 5 grid inside it, holes clockwise; point 0 unused.
struct Face {
  std::vector<int> counts;
  std::vector<std::array<double, 2>> points{{0, 0}};
  Face() {
    int const outer = 4500;
    counts.push_back(outer);
    for (int i = 0; i < outer; ++i) {
      double const a = 2 * kPi * i / outer;
      double const r = 1000 + 20 * std::sin(37 * a);
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int gx = 0; gx < 10; ++gx)
      for (int gy = 0; gy < 5; ++gy) {
        double const cx = -540 + 120 * gx, cy = -240 + 120 * gy;
        counts.push_back(10);
        for (int i = 0; i < 10; ++i) {
          double const a = -2 * kPi * i / 10;
          points.push_back({cx + 40 * std::cos(a), cy + 40 * std::sin(a)});
        }
      }
  }
};

Face const& TheFace() {
  static Face const face;
  return face;
}

void BM_TrapezoidationTriangulator(benchmark::State& state) {
  Face const& f = TheFace();
  std::vector<std::array<int, 3>> triangles(KXTrapezoidationTriangleTable);
  int count = 0;
  for (auto _ : state) {
    count = triangulate_polygon(static_cast<int>(f.counts.size()), f.counts.data(),
                                reinterpret_cast<double const(*)[2]>(f.points.data()),
                                reinterpret_cast<int(*)[3]>(triangles.data()));
    benchmark::DoNotOptimize(triangles.data());
  }
  state.counters["triangles"] = count;
}
BENCHMARK(BM_TrapezoidationTriangulator)->Unit(benchmark::kMillisecond);

void Quiet(char const*, ...) {}

void BM_GEOSConstrainedDelaunay(benchmark::State& state) {
  Face const& f = TheFace();
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, reinterpret_cast<GEOSMessageHandler>(Quiet));
  auto ring = [&](int first, int n) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n + 1, 2);
    for (int i = 0; i <= n; ++i) {
      auto const& p = f.points[first + i % n];
      GEOSCoordSeq_setXY_r(h, seq, i, p[0], p[1]);
    }
    return GEOSGeom_createLinearRing_r(h, seq);
  };
  std::vector<GEOSGeometry*> holes;
  int first = 1 + f.counts[0];
  for (size_t c = 1; c < f.counts.size(); ++c) {
    holes.push_back(ring(first, f.counts[c]));
    first += f.counts[c];
  }
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, ring(1, f.counts[0]), holes.data(), holes.size());
  int count = 0;
  for (auto _ : state) {
    GEOSGeometry* t = GEOSConstrainedDelaunayTriangulation_r(h, polygon);
    count = GEOSGetNumGeometries_r(h, t);
    GEOSGeom_destroy_r(h, t);
  }
  state.counters["triangles"] = count;
  GEOSGeom_destroy_r(h, polygon);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GEOSConstrainedDelaunay)->Unit(benchmark::kMillisecond);

}  // namespace
