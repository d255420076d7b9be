// Import times of the foreign-format readers against assimp reading the same
// files in the same run: an OBJ and an ASCII STL file of a 1,000,000-
// triangle grid, and a DXF drawing of 200,000 3D faces. The files are
// written once to a temporary folder. Our readers weld equal corners, so
// assimp is asked to join identical vertices too.

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KXDXFParser.h"
#include "KXFilePath.h"
#include "KXOBJParser.h"
#include "KXSTLParser.h"
#include "KXStreamFile.h"

namespace {

/// Quads per side of the grid: 2 x 707 x 707 = 999,698 triangles.
constexpr int kSide = 707;
constexpr int kFaces = 200000;

/// The three files, written on first use and removed at exit.
struct Files {
  std::string folder, obj, stl, dxf;

  Files() {
    char pattern[] = "/tmp/kx-bench-formats-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    obj = folder + "/grid.obj";
    stl = folder + "/grid.stl";
    dxf = folder + "/faces.dxf";
    WriteObj();
    WriteStl();
    WriteDxf();
    // Read once, so that every reader finds the files in the page cache.
    for (std::string const& path : {obj, stl, dxf}) Warm(path);
  }

  static void Warm(std::string const& path) {
    static char block[1 << 16];
    FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(block, 1, sizeof block, f) == sizeof block) {
    }
    std::fclose(f);
  }
  ~Files() {
    for (std::string const& path : {obj, stl, dxf}) std::remove(path.c_str());
    rmdir(folder.c_str());
  }

  static double Height(int i, int j) { return ((i * 7 + j * 13) % 17) * 0.25; }

  void WriteObj() const {
    FILE* f = std::fopen(obj.c_str(), "w");
    for (int i = 0; i <= kSide; ++i)
      for (int j = 0; j <= kSide; ++j) std::fprintf(f, "v %d %d %.2f\n", i, j, Height(i, j));
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        int const a = i * (kSide + 1) + j + 1, b = a + kSide + 1;
        std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, b, b + 1, a, b + 1, a + 1);
      }
    std::fclose(f);
  }

  void WriteStl() const {
    FILE* f = std::fopen(stl.c_str(), "w");
    std::fputs("solid grid\n", f);
    auto facet = [f](double const (*p)[3]) {
      std::fputs("facet normal 0.000000 0.000000 1.000000\nouter loop\n", f);
      for (int k = 0; k < 3; ++k) std::fprintf(f, "vertex %f %f %f\n", p[k][0], p[k][1], p[k][2]);
      std::fputs("endloop\nendfacet\n", f);
    };
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        double const a[3] = {double(i), double(j), Height(i, j)}, b[3] = {i + 1.0, double(j), Height(i + 1, j)},
                     c[3] = {i + 1.0, j + 1.0, Height(i + 1, j + 1)}, d[3] = {double(i), j + 1.0, Height(i, j + 1)};
        double const t1[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
        double const t2[3][3] = {{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}};
        facet(t1);
        facet(t2);
      }
    std::fputs("endsolid grid\n", f);
    std::fclose(f);
  }

  void WriteDxf() const {
    FILE* f = std::fopen(dxf.c_str(), "w");
    std::fputs("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
    for (int n = 0; n < kFaces; ++n) {
      int const i = n / 400, j = n % 400;
      std::fprintf(f,
                   "0\n3DFACE\n8\n0\n62\n%d\n10\n%d.0\n20\n%d.0\n30\n0.0\n11\n%d.0\n21\n%d.0\n31\n0.0\n12\n%d.0\n22\n"
                   "%d.0\n32\n1.0\n13\n%d.0\n23\n%d.0\n33\n1.0\n",
                   1 + n % 7, i, j, i + 1, j, i + 1, j + 1, i, j + 1);
    }
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

template <int (*Parse)(KXStream&, KX3DGroup&)>
void Ours(benchmark::State& state, std::string const& path) {
  for (auto _ : state) {
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(KXString::ConvertCP(path.c_str(), KXCP_UTF8)))) state.SkipWithError("open");
    auto* group = new KX3DGroup;
    if (Parse(file, *group)) state.SkipWithError("parse");
    benchmark::DoNotOptimize(group->children.count);
    KX3DDeleteImported(R<KX3DObject>(group));
  }
}

void Assimp(benchmark::State& state, std::string const& path) {
  for (auto _ : state) {
    Assimp::Importer importer;
    aiScene const* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
}

void BM_ObjOurs(benchmark::State& state) { Ours<KXOBJParser::Parse>(state, TheFiles().obj); }
void BM_ObjAssimp(benchmark::State& state) { Assimp(state, TheFiles().obj); }
void BM_StlOurs(benchmark::State& state) { Ours<KXSTLParser::Parse>(state, TheFiles().stl); }
void BM_StlAssimp(benchmark::State& state) { Assimp(state, TheFiles().stl); }

void BM_DxfOurs(benchmark::State& state) {
  for (auto _ : state) {
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(KXString::ConvertCP(TheFiles().dxf.c_str(), KXCP_UTF8)))) state.SkipWithError("open");
    KXDXFParser parser;
    KXDXFParser::Document document;
    if (parser.Unstream(file, document)) state.SkipWithError("parse");
    benchmark::DoNotOptimize(document.faceModels.GetCount());
  }
}
void BM_DxfAssimp(benchmark::State& state) { Assimp(state, TheFiles().dxf); }

BENCHMARK(BM_ObjOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StlOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StlAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
