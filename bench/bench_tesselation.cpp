// Triangulation of a face of 5,000 points with 50 holes: the trapezoidation
// triangulator, and the kernel's whole face tessellation (edges in the
// surface's parameters, loops, triangles, lifting), against GEOS's
// constrained Delaunay triangulation of the same polygon, in the same run.
// Then the kernel XML of a set of 1,000 solids written and read back.

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "KXGMFactory.h"
#include "KXStreamFile.h"
#include "KXTestFactory.h"
#include "KXTop1Solid.h"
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

void BM_ComputeFaceTesselation(benchmark::State& state) {
  Face const& face = TheFace();
  KXGMFactory factory;
  KXTestFactory builder(&factory);
  KXTList<KXTestTopology::Loop> loops;
  int first = 1;
  for (int count : face.counts) {
    KXTestTopology::Loop loop;
    for (int i = 0; i < count; ++i) loop.Add(KXDPoint2(face.points[first + i][0], face.points[first + i][1]));
    loops.Add(loop);
    first += count;
  }
  R<KXTop1Face> f(builder.PlanarFace(factory.GetPlaneZ0().Get(), loops));
  R<KX3DGeometryModel> model;
  for (auto _ : state) {
    factory.ComputeFaceTesselation(f, KXGMFactory::kTessAgain);
    f->GetTesselationModel(model);
    benchmark::DoNotOptimize(model->triangleCount);
  }
  state.counters["triangles"] = model->triangleCount;
}
BENCHMARK(BM_ComputeFaceTesselation)->Unit(benchmark::kMillisecond);

// A solid set of 1,000 boxes in a factory, and the file it is written to.
struct BoxSet {
  KXGMFactory factory;
  KXTList<R<KXTop1Item>> items;
  std::string folder;
  std::string path;
  BoxSet() {
    KXTestFactory builder(&factory);
    KXTList<R<KXTop1Solid>> solids;
    for (int i = 0; i < 1000; ++i)
      solids.Add(R<KXTop1Solid>(builder.Box(i % 40 * 3, i / 40 * 3, 0, i % 40 * 3 + 2, i / 40 * 3 + 2, 2.5)));
    items.Add(R<KXTop1Item>(factory.CreateSolidSet_FromSolids(solids).Get()));
    char const* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-kxt-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    path = folder + "/set.kxt";
  }
  ~BoxSet() {
    unlink(path.c_str());
    rmdir(folder.c_str());
  }
  KXFilePath Path() const {
    KXString p;
    for (char c : path) p += static_cast<char16_t>(c);
    return KXFilePath(p);
  }
};

BoxSet& TheSet() {
  static BoxSet set;
  return set;
}

void BM_StreamSetOf1000Solids(benchmark::State& state) {
  BoxSet& set = TheSet();
  for (auto _ : state)
    if (set.factory.Stream(set.Path(), set.items)) state.SkipWithError("Stream failed");
}
BENCHMARK(BM_StreamSetOf1000Solids)->Unit(benchmark::kMillisecond);

void BM_UnStreamSetOf1000Solids(benchmark::State& state) {
  BoxSet& set = TheSet();
  if (set.factory.Stream(set.Path(), set.items)) state.SkipWithError("Stream failed");
  int items = 0;
  for (auto _ : state) {
    KXGMFactory target;
    KXStreamFile file;
    if (file.OpenRead(set.Path()) || target.UnStream(file)) state.SkipWithError("UnStream failed");
    items = target.GetNbTopItem() + target.GetNbGeomItem();
    (void)file.Close();
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_UnStreamSetOf1000Solids)->Unit(benchmark::kMillisecond);

}  // namespace
