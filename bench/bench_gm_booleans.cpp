// Costs of the face boolean against GEOS in the same run: the union of a
// level's 200 wall rectangles (overlap option on) against GEOSUnaryUnion of
// the same rectangles, and a slab minus 50 holes against GEOSDifference of
// the slab and the holes. Building the faces (or geometries) and deleting
// them is left out of the timing.

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <vector>

#include "KXGMBoolean2DOpe.h"
#include "KXGMFactory.h"
#include "KXTop1Wire.h"

namespace {

struct Rect {
  double x0, y0, x1, y1;
};

/// 10 rows and 10 columns of walls 200 thick around rooms of 4000 by 3000,
/// each wall overlapping the next by its thickness.
std::vector<Rect> Walls() {
  std::vector<Rect> walls;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      double const x = i * 4000, y = j * 3000;
      walls.push_back({x, y, x + 4200, y + 200});
      walls.push_back({x, y, x + 200, y + 3200});
    }
  return walls;
}

/// A 60,000 by 40,000 slab and 50 holes of 500 by 500 in a grid.
std::vector<Rect> SlabAndHoles() {
  std::vector<Rect> out = {{0, 0, 60000, 40000}};
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 10; ++i) {
      double const x = 2000 + i * 5800, y = 3000 + j * 7500;
      out.push_back({x, y, x + 500, y + 500});
    }
  return out;
}

R<KXTop1Face> Face(KXGMFactory& f, Rect const& r) {
  KXTList<KXDPoint2> points;
  points.Add(KXDPoint2(r.x0, r.y0));
  points.Add(KXDPoint2(r.x1, r.y0));
  points.Add(KXDPoint2(r.x1, r.y1));
  points.Add(KXDPoint2(r.x0, r.y1));
  points.Add(KXDPoint2(r.x0, r.y0));
  R<KXTop1Wire> wire = f.CreateWire_From2DPoints(points, R<KXGeomSurf>(f.GetPlaneZ0()), 0);
  return f.CreateFace_FromWires(wire, KXTList<R<KXTop1Wire>>());
}

void RunKernel(benchmark::State& state, std::vector<Rect> const& rects, int type, int overlap, int expected) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      KXGMFactory f;
      R<KXTop1Face> main = Face(f, rects[0]);
      KXTList<R<KXTop1Item>> tools;
      for (size_t i = 1; i < rects.size(); ++i) tools.Add(R<KXTop1Item>(Face(f, rects[i]).Get()));
      KXGMBoolean2DOpe ope(&f, main, tools, type, 0);
      ope.SetOverlapOption(overlap);
      state.ResumeTiming();
      if (ope.Run() || ope.GetResults().count != expected) state.SkipWithError("unexpected result");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

GEOSGeometry* GeosRect(GEOSContextHandle_t h, Rect const& r) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 5, 2);
  double const xy[5][2] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}};
  for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(h, s, i, xy[i][0], xy[i][1]);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

GEOSGeometry* GeosCollection(GEOSContextHandle_t h, std::vector<Rect> const& rects, size_t from) {
  std::vector<GEOSGeometry*> parts;
  for (size_t i = from; i < rects.size(); ++i) parts.push_back(GeosRect(h, rects[i]));
  return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
}

void BM_UnionOf200Walls(benchmark::State& state) { RunKernel(state, Walls(), 11, 1, 1); }
BENCHMARK(BM_UnionOf200Walls)->Unit(benchmark::kMillisecond);

void BM_Geos_UnaryUnionOf200Walls(benchmark::State& state) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<Rect> const walls = Walls();
  for (auto _ : state) {
    state.PauseTiming();
    GEOSGeometry* all = GeosCollection(h, walls, 0);
    state.ResumeTiming();
    GEOSGeometry* u = GEOSUnaryUnion_r(h, all);
    state.PauseTiming();
    if (!u || GEOSGetNumGeometries_r(h, u) != 1) state.SkipWithError("unexpected result");
    GEOSGeom_destroy_r(h, u);
    GEOSGeom_destroy_r(h, all);
    state.ResumeTiming();
  }
  GEOS_finish_r(h);
}
BENCHMARK(BM_Geos_UnaryUnionOf200Walls)->Unit(benchmark::kMillisecond);

void BM_SlabMinus50Holes(benchmark::State& state) { RunKernel(state, SlabAndHoles(), 12, 0, 1); }
BENCHMARK(BM_SlabMinus50Holes)->Unit(benchmark::kMillisecond);

void BM_Geos_DifferenceSlabMinus50Holes(benchmark::State& state) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<Rect> const rects = SlabAndHoles();
  for (auto _ : state) {
    state.PauseTiming();
    GEOSGeometry* slab = GeosRect(h, rects[0]);
    GEOSGeometry* holes = GeosCollection(h, rects, 1);
    state.ResumeTiming();
    GEOSGeometry* d = GEOSDifference_r(h, slab, holes);
    state.PauseTiming();
    if (!d || GEOSGetNumInteriorRings_r(h, d) != 50) state.SkipWithError("unexpected result");
    GEOSGeom_destroy_r(h, d);
    GEOSGeom_destroy_r(h, holes);
    GEOSGeom_destroy_r(h, slab);
    state.ResumeTiming();
  }
  GEOS_finish_r(h);
}
BENCHMARK(BM_Geos_DifferenceSlabMinus50Holes)->Unit(benchmark::kMillisecond);

}  // namespace
