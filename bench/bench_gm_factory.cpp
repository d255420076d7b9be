// Costs of the kernel factory against OpenCASCADE in the same run:
// registering a solid set of 1,000 box solids and deleting it against
// building 1,000 BRepPrimAPI_MakeBox boxes into a compound and dropping it;
// SmartTopDuplicate(set, 1, 0) and the deletion of the duplicate against
// BRepBuilderAPI_Copy of that compound; a lookup by tag; and
// CreateSolid_ExtrudeFace of a 200-sided face with 10 holes against
// BRepPrimAPI_MakePrism of the same face.

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <cmath>
#include <vector>

#include "KXGMFactory.h"
#include "KXTestFactory.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Wire.h"

namespace {

constexpr int kBoxes = 1000;

R<KXTop1Item> BoxSet(KXGMFactory& f) {
  KXTestFactory b(&f);
  KXTop1SolidSet* set = new KXTop1SolidSet();
  for (int i = 0; i < kBoxes; ++i) set->AddTopBorder(b.Box(i * 2, 0, 0, i * 2 + 1, 1, 1), 0, 0);
  f.AddTopItem(R<KXTop1Item>(set));
  return R<KXTop1Item>(set);
}

TopoDS_Compound OcctBoxes() {
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  for (int i = 0; i < kBoxes; ++i) builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(i * 2, 0, 0), 1, 1, 1).Shape());
  return compound;
}

void BM_RegisterAndDeleteBoxSet(benchmark::State& state) {
  KXGMFactory f;
  for (auto _ : state) {
    R<KXTop1Item> set = BoxSet(f);
    benchmark::DoNotOptimize(set.Get());
    if (f.DelTopology(set) != 0) state.SkipWithError("not deleted");
  }
}
BENCHMARK(BM_RegisterAndDeleteBoxSet)->Unit(benchmark::kMillisecond);

void BM_Occt_MakeAndDropBoxCompound(benchmark::State& state) {
  for (auto _ : state) {
    TopoDS_Compound compound = OcctBoxes();
    benchmark::DoNotOptimize(compound);
  }
}
BENCHMARK(BM_Occt_MakeAndDropBoxCompound)->Unit(benchmark::kMillisecond);

void BM_SmartTopDuplicateBoxSet(benchmark::State& state) {
  KXGMFactory f;
  R<KXTop1Item> set = BoxSet(f);
  for (auto _ : state) {
    R<KXTop1Item> dup = f.SmartTopDuplicate(set, 1, 0);
    if (f.DelTopology(dup) != 0) state.SkipWithError("not deleted");
  }
}
BENCHMARK(BM_SmartTopDuplicateBoxSet)->Unit(benchmark::kMillisecond);

void BM_Occt_CopyBoxCompound(benchmark::State& state) {
  TopoDS_Compound compound = OcctBoxes();
  for (auto _ : state) {
    BRepBuilderAPI_Copy copy(compound);
    benchmark::DoNotOptimize(copy.Shape());
  }
}
BENCHMARK(BM_Occt_CopyBoxCompound)->Unit(benchmark::kMillisecond);

void BM_LookupByTag(benchmark::State& state) {
  KXGMFactory f;
  R<KXTop1Item> set = BoxSet(f);
  int const n = f.GetNewTopTag();
  int tag = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.GetTopFromTag(tag).Get());
    tag = tag + 7919 < n ? tag + 7919 : (tag + 7919) % n;
  }
}
BENCHMARK(BM_LookupByTag);

// The face: a 200-sided star-free polygon of radius 100 with 10 square holes.
std::vector<std::vector<KXDPoint2>> FaceRings() {
  std::vector<std::vector<KXDPoint2>> rings(1);
  for (int i = 0; i < 200; ++i) {
    double const a = i * 2 * M_PI / 200, r = 100 + 5 * std::sin(7 * a);
    rings[0].push_back(KXDPoint2(r * std::cos(a), r * std::sin(a)));
  }
  for (int k = 0; k < 10; ++k) {
    double const a = k * 2 * M_PI / 10, cx = 50 * std::cos(a), cy = 50 * std::sin(a);
    // Clockwise holes.
    rings.push_back({{cx - 4, cy - 4}, {cx - 4, cy + 4}, {cx + 4, cy + 4}, {cx + 4, cy - 4}});
  }
  return rings;
}

R<KXTop1Face> KernelFace(KXGMFactory& f, std::vector<std::vector<KXDPoint2>> const& rings) {
  KXTList<R<KXTop1Wire>> wires;
  for (auto const& ring : rings) {
    KXTList<KXDPoint2> points;
    for (KXDPoint2 const& p : ring) points.Add(p);
    points.Add(ring[0]);
    wires.Add(f.CreateWire_From2DPoints(points, nullptr, 0));
  }
  R<KXTop1Wire> outer = wires[0];
  wires.Remove(0);
  return f.CreateFace_FromWires(outer, wires);
}

void BM_ExtrudeFace200With10Holes(benchmark::State& state) {
  KXGMFactory f;
  auto const rings = FaceRings();
  for (auto _ : state) {
    state.PauseTiming();
    R<KXTop1Face> face = KernelFace(f, rings);
    state.ResumeTiming();
    R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 3);
    state.PauseTiming();
    if (!solid.Get() || f.DelTopology(R<KXTop1Item>(solid.Get())) != 0) state.SkipWithError("no solid");
    f.ClearFactory(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExtrudeFace200With10Holes)->Unit(benchmark::kMillisecond);

void BM_Occt_MakePrism200With10Holes(benchmark::State& state) {
  auto const rings = FaceRings();
  std::vector<TopoDS_Wire> wires;
  for (auto const& ring : rings) {
    BRepBuilderAPI_MakePolygon polygon;
    for (KXDPoint2 const& p : ring) polygon.Add(gp_Pnt(p.x, p.y, 0));
    polygon.Close();
    wires.push_back(polygon.Wire());
  }
  BRepBuilderAPI_MakeFace makeFace(wires[0], Standard_True);
  for (size_t i = 1; i < wires.size(); ++i) makeFace.Add(wires[i]);
  TopoDS_Face const face = makeFace.Face();
  for (auto _ : state) {
    BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, 3));
    benchmark::DoNotOptimize(prism.Shape());
  }
}
BENCHMARK(BM_Occt_MakePrism200With10Holes)->Unit(benchmark::kMillisecond);

}  // namespace
