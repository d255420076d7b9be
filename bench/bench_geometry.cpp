// Expanding the compact geometry record of a mesh of 1,000,000 vertices
// (a 1000 x 1000 grid with varied normals, first texture set, 1,996,002
// triangles) in modes All and Positions, against the floor: copying the same
// drawable mesh from plain arrays into the same lists.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "KX3DGeometry.h"

namespace {

constexpr int kSide = 1000;

/// The drawable mesh as plain arrays, and its compact record.
struct Mesh {
  std::vector<KX3DGeometryVisu::Vertex> vertices;
  std::vector<KXPoint2> uv;
  std::vector<int> indices;
  KX3DGeometry geometry;

  Mesh() {
    KX3DGeometryModel model;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        KX3DGeometryModel::Vertex* v = model.vertices.Add();
        double const z = 100 * std::sin(x * 0.01) * std::cos(y * 0.013);
        v->position = KXDPoint3(x * 10.0, y * 10.0, z);
        KXDVector3 n(-std::cos(x * 0.01), std::sin(y * 0.013), 3);
        n.Normalize();
        v->normal = n;
        model.uv1.Add(KXDPoint2(x / 100.0, y / 100.0));
      }
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        int const a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
        for (int i : {a, b, d, a, d, c}) model.indices.Add(i);
        model.triangleCount += 2;
      }
    if (geometry.Set(model)) std::abort();
    KX3DGeometryVisu visu;
    if (geometry.Get(visu, KX3DGeometry::All)) std::abort();
    vertices.assign(visu.vertices.begin(), visu.vertices.end());
    uv.assign(visu.uv1.begin(), visu.uv1.end());
    indices.assign(visu.indices.begin(), visu.indices.end());
  }
};

Mesh& TheMesh() {
  static Mesh mesh;
  return mesh;
}

template <class T>
void CopyInto(KXTList<T>& list, std::vector<T> const& from) {
  list.RemoveAll();
  list._Resize(static_cast<KXInteger>(from.size()));
  std::memcpy(static_cast<void*>(list.items), from.data(), from.size() * sizeof(T));
  list.count = static_cast<KXInteger>(from.size());
}

void BM_GetAll(benchmark::State& state) {
  Mesh& mesh = TheMesh();
  KX3DGeometryVisu visu;
  for (auto _ : state) {
    if (mesh.geometry.Get(visu, KX3DGeometry::All)) state.SkipWithError("Get failed");
    benchmark::DoNotOptimize(visu.vertices.items);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GetAll)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state) {
  Mesh& mesh = TheMesh();
  KX3DGeometryVisu visu;
  for (auto _ : state) {
    CopyInto(visu.vertices, mesh.vertices);
    CopyInto(visu.uv1, mesh.uv);
    CopyInto(visu.indices, mesh.indices);
    visu.triangleCount = static_cast<int>(mesh.indices.size() / 3);
    benchmark::DoNotOptimize(visu.vertices.items);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

void BM_GetPositions(benchmark::State& state) {
  Mesh& mesh = TheMesh();
  KX3DGeometryVisu visu;
  for (auto _ : state) {
    if (mesh.geometry.Get(visu, KX3DGeometry::Positions)) state.SkipWithError("Get failed");
    benchmark::DoNotOptimize(visu.vertices.items);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GetPositions)->Unit(benchmark::kMillisecond);

void BM_CopyPositions(benchmark::State& state) {
  Mesh& mesh = TheMesh();
  KX3DGeometryVisu visu;
  for (auto _ : state) {
    CopyInto(visu.vertices, mesh.vertices);
    CopyInto(visu.uv1, mesh.uv);
    benchmark::DoNotOptimize(visu.vertices.items);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CopyPositions)->Unit(benchmark::kMillisecond);

}  // namespace
