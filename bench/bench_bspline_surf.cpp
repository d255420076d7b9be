// Costs of the B-spline surfaces against OpenCASCADE in the same run: point
// and normal evaluation on the nets of a cylinder, a sphere and a torus (the
// peer's Geom_BSplineSurface::D1 on the same net, with the normal made from
// its derivatives), the grid tessellation of a cylinder and the face
// tessellation of a half cylinder at sag 0.1 (the peer's BRepMesh on the
// lateral face of a cylinder with the sag as linear deflection).
// Evaluation walks a table of 1,024 parameters and reports one evaluation;
// tessellation reports one whole mesh and its triangle count.

#include <benchmark/benchmark.h>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Cylinder.hxx>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KX3DGeometryModel.h"
#include "KXGeomBSplineSurf.h"

namespace {

constexpr int kCases = 1024;
constexpr double kPi = 3.141592653589793;
constexpr double kSag = 0.1;

void Distinct(KXTList<double> const& knots, std::vector<double>& values, std::vector<int>& mults) {
  for (double k : knots) {
    if (!values.empty() && values.back() == k) {
      ++mults.back();
    } else {
      values.push_back(k);
      mults.push_back(1);
    }
  }
}

Handle(Geom_BSplineSurface) Peer(KXGeomBSplineSurf const& s) {
  int const nU = static_cast<int>(s.controlNet.count), nV = static_cast<int>(s.controlNet[0].count);
  TColgp_Array2OfPnt poles(1, nU, 1, nV);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      KXDPoint3 const& p = s.controlNet[i][j];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  std::vector<double> uk, vk;
  std::vector<int> um, vm;
  Distinct(s.uKnots, uk, um);
  Distinct(s.vKnots, vk, vm);
  TColStd_Array1OfReal uKnots(1, static_cast<int>(uk.size())), vKnots(1, static_cast<int>(vk.size()));
  TColStd_Array1OfInteger uMults(1, static_cast<int>(um.size())), vMults(1, static_cast<int>(vm.size()));
  for (size_t i = 0; i < uk.size(); ++i) {
    uKnots.SetValue(static_cast<int>(i) + 1, uk[i]);
    uMults.SetValue(static_cast<int>(i) + 1, um[i]);
  }
  for (size_t i = 0; i < vk.size(); ++i) {
    vKnots.SetValue(static_cast<int>(i) + 1, vk[i]);
    vMults.SetValue(static_cast<int>(i) + 1, vm[i]);
  }
  int degU, degV, a, b, c, d;
  s.GetSizes(degU, degV, a, b, c, d);
  return new Geom_BSplineSurface(poles, uKnots, vKnots, uMults, vMults, degU, degV);
}

enum Form { Cylinder, Sphere, Torus };

struct Case {
  KXGeomBSplineSurf surface;
  Handle(Geom_BSplineSurface) peer;
  std::vector<std::pair<double, double>> at;

  explicit Case(Form form) {
    KXDVector3 const x(1, 0, 0), y(0, 1, 0);
    int failed = 0;
    switch (form) {
      case Cylinder:
        failed = surface.CreateCylinder(KXDPoint3(), x, y, 1, 0, 2);
        break;
      case Sphere:
        failed = surface.CreateSphere(KXDPoint3(), 1);
        break;
      case Torus:
        failed = surface.CreateTorus(KXDPoint3(), x, y, 2, 0.5);
        break;
    }
    if (failed) std::abort();
    peer = Peer(surface);
    std::mt19937_64 rng(7);
    double const u1 = surface.uKnots[surface.uKnots.count - 1], v1 = surface.vKnots[surface.vKnots.count - 1];
    std::uniform_real_distribution<double> u(0, u1), v(0, v1);
    for (int i = 0; i < kCases; ++i) at.push_back({u(rng), v(rng)});
  }
};

Case const& Get(Form form) {
  static Case const cases[] = {Case(Cylinder), Case(Sphere), Case(Torus)};
  return cases[form];
}

void BM_Ours_PointAndNormal(benchmark::State& state) {
  Case const& c = Get(static_cast<Form>(state.range(0)));
  size_t i = 0;
  KXDPoint3 p;
  KXDVector3 n;
  for (auto _ : state) {
    auto const& [u, v] = c.at[i++ & (kCases - 1)];
    c.surface.GetDerivative(u, v, p, n, nullptr);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(n);
  }
}

void BM_OpenCASCADE_D1(benchmark::State& state) {
  Case const& c = Get(static_cast<Form>(state.range(0)));
  size_t i = 0;
  gp_Pnt p;
  gp_Vec du, dv;
  for (auto _ : state) {
    auto const& [u, v] = c.at[i++ & (kCases - 1)];
    c.peer->D1(u, v, p, du, dv);
    gp_Vec n = du.Crossed(dv);
    double const l = n.Magnitude();
    if (l > 0) n /= l;
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(BM_Ours_PointAndNormal)->ArgName("cylinder0_sphere1_torus2")->DenseRange(0, 2);
BENCHMARK(BM_OpenCASCADE_D1)->ArgName("cylinder0_sphere1_torus2")->DenseRange(0, 2);

void BM_Ours_GridCylinder(benchmark::State& state) {
  KXGeomBSplineSurf s;
  if (s.CreateCylinder(KXDPoint3(), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1, 0, 1)) std::abort();
  s.SetSag(kSag);
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXTList<int> triangles;
  KXTList<KXTList<int>> rings;
  KX3DGeometryModel model;
  for (auto _ : state) {
    (void)s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 1);
    benchmark::DoNotOptimize(model.indices.items);
  }
  state.counters["triangles"] = static_cast<double>(triangles.count / 3);
}

// The half cylinder's boundary points in parameter space, joined as a strip.
void HalfCylinderFace(KX3DGeometryModel& model) {
  model.Reset();
  int const steps = 8;
  for (int i = 0; i <= steps; ++i) model.AddVertex(kPi * i / steps, 0, 0);
  for (int i = steps; i >= 0; --i) model.AddVertex(kPi * i / steps, 1, 0);
  for (int i = 0; i < steps; ++i) {
    int const a = i, b = i + 1, c = 2 * steps + 1 - (i + 1), d = 2 * steps + 1 - i;
    for (int k : {a, b, c, a, c, d}) model.indices.Add(k);
    model.triangleCount += 2;
  }
}

void BM_Ours_FaceHalfCylinder(benchmark::State& state) {
  KXGeomBSplineSurf s;
  if (s.CreateCylinder(KXDPoint3(), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1, 0, 1)) std::abort();
  s.SetSag(kSag);
  KX3DGeometryModel model;
  for (auto _ : state) {
    state.PauseTiming();
    HalfCylinderFace(model);
    state.ResumeTiming();
    (void)s.GetTesselation3DFrom2DTesselation(R<KX3DGeometryModel>(&model), 0);
    benchmark::DoNotOptimize(model.indices.items);
  }
  state.counters["triangles"] = static_cast<double>(model.triangleCount);
}

void MeshLateralFace(benchmark::State& state, double angle) {
  // The lateral face of a cylinder primitive of radius 1 and height 1,
  // made directly: Debian's OpenCASCADE headers of the primitives and of
  // BRep_Tool need a header the package does not install.
  BRepBuilderAPI_MakeFace maker(gp_Cylinder(gp_Ax3(), 1), 0, angle, 0, 1);
  TopoDS_Face const face = maker.Face();
  for (auto _ : state) {
    BRepTools::Clean(face);
    BRepMesh_IncrementalMesh mesh(face, kSag);
    benchmark::DoNotOptimize(mesh.IsDone());
  }
  // The installed headers cannot declare the triangulation class, so its
  // triangle count is read from the face's written form ("Triangulations N",
  // then "nodes triangles ..." of the first).
  std::ostringstream written;
  BRepTools::Write(face, written);
  std::istringstream in(written.str());
  int triangles = 0;
  for (std::string word; in >> word;)
    if (word == "Triangulations") {
      int count = 0, nodes = 0;
      in >> count >> nodes >> triangles;
      break;
    }
  state.counters["triangles"] = triangles;
}

void BM_OpenCASCADE_MeshCylinder(benchmark::State& state) { MeshLateralFace(state, 2 * kPi); }
void BM_OpenCASCADE_MeshHalfCylinder(benchmark::State& state) { MeshLateralFace(state, kPi); }

BENCHMARK(BM_Ours_GridCylinder);
BENCHMARK(BM_OpenCASCADE_MeshCylinder);
BENCHMARK(BM_Ours_FaceHalfCylinder);
BENCHMARK(BM_OpenCASCADE_MeshHalfCylinder);

}  // namespace
