// Costs of the solid boolean against CGAL's corefinement in the same run, on
// a level's walls: the union of 100 wall prisms (a grid of rooms, each
// wall's ends inside the walls it meets), then 40 windows (z 900 to 2100)
// cut through the united walls one after the other. The peer unites
// and subtracts the same prisms, triangulated, with
// Polygon_mesh_processing::corefine_and_compute_union and
// corefine_and_compute_difference on Surface_mesh over the exact-predicates
// kernel. Building the inputs is left out of the timing. A run of ours that
// fails skips with its first error key.

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <string>
#include <vector>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTop1Wire.h"

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef CGAL::Surface_mesh<Kernel::Point_3> Mesh;
namespace PMP = CGAL::Polygon_mesh_processing;

struct Prism {
  double x0, y0, x1, y1, z0, z1;
};

constexpr double kHeight = 2500;
constexpr double kRoomX = 4000, kRoomY = 3000;

/// 10 walls along y, 200 thick and running the whole level, and 90 walls
/// along x between each pair of neighbours, 200 thick, each end 50 inside
/// the wall it meets. The walls along x alternate by 600 in y from one
/// column to the next, so that no two walls lie in line. The walls along y
/// are alongY high, the others kHeight.
std::vector<Prism> Walls(double alongY = kHeight) {
  std::vector<Prism> walls;
  double const length = 10 * kRoomY;
  for (int i = 0; i < 10; ++i) {
    double const x = i * kRoomX;
    walls.push_back({x - 100, -500, x + 100, length + 500, 0, alongY});
  }
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 10; ++j) {
      double const x = i * kRoomX, y = j * kRoomY + (i % 2) * 600;
      walls.push_back({x + 50, y - 100, x + kRoomX - 50, y + 100, 0, kHeight});
    }
  return walls;
}

/// 40 windows of 800 by 1200, each through the middle of one wall along x,
/// 100 proud of the wall on both sides.
std::vector<Prism> Windows() {
  std::vector<Prism> windows;
  std::vector<Prism> const walls = Walls();
  for (size_t k = 10; k < walls.size() && windows.size() < 40; k += 2) {
    Prism const& w = walls[k];
    double const mx = (w.x0 + w.x1) / 2, my = (w.y0 + w.y1) / 2;
    windows.push_back({mx - 400, my - 200, mx + 400, my + 200, 900, 2100});
  }
  return windows;
}

R<KXTop1Solid> KernelPrism(KXGMFactory& f, Prism const& p) {
  KXTList<KXDPoint2> points;
  for (KXDPoint2 q : {KXDPoint2(p.x0, p.y0), KXDPoint2(p.x1, p.y0), KXDPoint2(p.x1, p.y1), KXDPoint2(p.x0, p.y1),
                      KXDPoint2(p.x0, p.y0)})
    points.Add(q);
  R<KXGeomSurf> plane(f.CreatePlaneFloor(p.z0, 1).Get());
  R<KXTop1Wire> wire = f.CreateWire_From2DPoints(points, plane, 0);
  R<KXTop1Face> face = f.CreateFace_FromWires(wire, KXTList<R<KXTop1Wire>>());
  return f.CreateSolid_ExtrudeFace(face, p.z1 - p.z0);
}

std::string FirstKey(char const* stage) {
  char const* key = KXError::GetLastError().GetFirstKey();
  return std::string(stage) + ": " + (key ? key : "no error key");
}

/// Unites the walls (the first wall with the others as tools); null with
/// the reason in why when the run fails.
R<KXTop1Solid> UniteWalls(KXGMFactory& f, std::vector<Prism> const& walls, int run2D, std::string& why) {
  R<KXTop1Solid> first = KernelPrism(f, walls[0]);
  KXTList<R<KXTop1Item>> tools;
  for (size_t i = 1; i < walls.size(); ++i) tools.Add(R<KXTop1Item>(KernelPrism(f, walls[i]).Get()));
  KXGMBooleanOpe ope(&f, first, tools, KXGMBooleanOpe::BOOL_UNION, 0);
  ope.SetRun2D(run2D);
  KXError::GetLastError().Clear();
  if (ope.Run()) {
    why = FirstKey("union");
    return R<KXTop1Solid>();
  }
  KXTList<R<KXTop1Item>> const results = ope.GetResults();
  if (results.count != 1 || !results[0]->IsTopType(KXTop1Item::Solid)) {
    why = "union: " + std::to_string(results.count) + " results";
    return R<KXTop1Solid>();
  }
  return R<KXTop1Solid>(&results[0]->_As<KXTop1Solid>());
}

/// Argument 0: the walls along y 100 higher, so that every union goes
/// through the 3D pipeline; 1: walls of one height, which take the section
/// run (the face boolean and one extrusion), as a level build does.
std::vector<Prism> WallsOfRun(int64_t sections) { return Walls(sections ? kHeight : kHeight + 100); }

void BM_KernelUnion(benchmark::State& state) {
  std::vector<Prism> const walls = WallsOfRun(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string why;
    {
      KXGMFactory f;
      state.ResumeTiming();
      R<KXTop1Solid> united = UniteWalls(f, walls, 1, why);
      state.PauseTiming();
    }
    state.ResumeTiming();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
}

void BM_KernelOpenings(benchmark::State& state) {
  std::vector<Prism> const walls = Walls(), windows = Windows();
  for (auto _ : state) {
    state.PauseTiming();
    std::string why;
    {
      KXGMFactory f;
      R<KXTop1Solid> solid = UniteWalls(f, walls, 1, why);
      std::vector<R<KXTop1Solid>> cuts;
      for (Prism const& w : windows) cuts.push_back(KernelPrism(f, w));
      state.ResumeTiming();
      for (size_t k = 0; k < cuts.size() && solid.Get(); ++k) {
        KXGMBooleanOpe ope(&f, solid, cuts[k], KXGMBooleanOpe::BOOL_DIFF, 0);
        KXError::GetLastError().Clear();
        if (ope.Run() || ope.GetResults().count != 1) {
          why = FirstKey(("opening " + std::to_string(k)).c_str());
          solid = nullptr;
        } else {
          solid = R<KXTop1Solid>(&ope.GetResult()->_As<KXTop1Solid>());
        }
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
}

/// The prism as 12 triangles facing out.
Mesh MeshPrism(Prism const& p) {
  Mesh m;
  Mesh::Vertex_index v[8];
  for (int k = 0; k < 8; ++k)
    v[k] = m.add_vertex(Kernel::Point_3(k & 1 ? p.x1 : p.x0, k & 2 ? p.y1 : p.y0, k & 4 ? p.z1 : p.z0));
  int const quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (auto const& q : quads) {
    m.add_face(v[q[0]], v[q[1]], v[q[2]]);
    m.add_face(v[q[0]], v[q[2]], v[q[3]]);
  }
  return m;
}

/// The union of the wall meshes, one after the other; false on a failure.
bool CgalUnion(std::vector<Mesh> meshes, Mesh& out) {
  out = meshes[0];
  for (size_t i = 1; i < meshes.size(); ++i) {
    Mesh next;
    if (!PMP::corefine_and_compute_union(out, meshes[i], next)) return false;
    out = std::move(next);
  }
  return true;
}

void BM_CgalUnion(benchmark::State& state) {
  std::vector<Mesh> meshes;
  for (Prism const& p : WallsOfRun(state.range(0))) meshes.push_back(MeshPrism(p));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Mesh> copies = meshes;
    Mesh united;
    state.ResumeTiming();
    if (!CgalUnion(std::move(copies), united)) {
      state.SkipWithError("corefine_and_compute_union failed");
      break;
    }
  }
}

void BM_CgalOpenings(benchmark::State& state) {
  std::vector<Mesh> walls, windows;
  for (Prism const& p : Walls()) walls.push_back(MeshPrism(p));
  for (Prism const& p : Windows()) windows.push_back(MeshPrism(p));
  Mesh united;
  if (!CgalUnion(walls, united)) {
    state.SkipWithError("corefine_and_compute_union failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Mesh solid = united;
    std::vector<Mesh> cuts = windows;
    state.ResumeTiming();
    for (Mesh& cut : cuts) {
      Mesh next;
      if (!PMP::corefine_and_compute_difference(solid, cut, next)) {
        state.SkipWithError("corefine_and_compute_difference failed");
        break;
      }
      solid = std::move(next);
    }
  }
}

}  // namespace

BENCHMARK(BM_KernelUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelOpenings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalOpenings)->Unit(benchmark::kMillisecond);
