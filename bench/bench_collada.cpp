// Importing a 50 MB COLLADA document through the COLLADA streamer against
// assimp reading the same file, in the same run: time per import, and the
// peak memory of one import alone (measured in a child process, so that
// neither side sees the other's pages). The document is a grid of 1,475,762
// triangles whose corners index positions and normals at separate offsets;
// it is written once to a temporary folder.

#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "KX3DDoc.h"
#include "KX3DDocStreamer.h"
#include "KXFactories.h"
#include "KXFilePath.h"
#include "KXStreamFile.h"

namespace {

/// Vertices per side of the grid: 2 x 859 x 859 = 1,475,762 triangles, a
/// document of 50 MB.
constexpr int kSide = 860;
constexpr int kNormals = 17;

struct File {
  std::string folder, path;
  File() {
    char pattern[] = "/tmp/kx-bench-collada-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    path = folder + "/grid.dae";
    Write();
  }
  ~File() {
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  void Write() const {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
               "version=\"1.4.1\"><asset><unit meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>\n"
               "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><color>"
               "0.8 0.6 0.4 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>\n"
               "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>\n"
               "<library_geometries><geometry id=\"g\"><mesh>\n",
               f);
    int const vertices = kSide * kSide;
    std::fprintf(f, "<source id=\"p\"><float_array id=\"pa\" count=\"%d\">", 3 * vertices);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) std::fprintf(f, "%d %d %.2f\n", i, j, ((i * 7 + j * 13) % 17) * 0.25);
    std::fprintf(f, "</float_array><technique_common><accessor source=\"#pa\" count=\"%d\" stride=\"3\"><param "
                    "name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
    std::fprintf(f, "<source id=\"n\"><float_array id=\"na\" count=\"%d\">", 3 * kNormals);
    for (int k = 0; k < kNormals; ++k) std::fprintf(f, "%.4f %.4f 0.9 ", 0.01 * k, -0.01 * k);
    std::fprintf(f, "</float_array><technique_common><accessor source=\"#na\" count=\"%d\" stride=\"3\"><param "
                    "name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", kNormals);
    std::fputs("<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n", f);
    std::fprintf(f, "<triangles material=\"s\" count=\"%d\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                    "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><p>", 2 * (kSide - 1) * (kSide - 1));
    for (int i = 0; i + 1 < kSide; ++i)
      for (int j = 0; j + 1 < kSide; ++j) {
        int const a = i * kSide + j, b = a + kSide, n = (i + j) % kNormals;
        std::fprintf(f, "%d %d %d %d %d %d %d %d %d %d %d %d\n", a, n, b, n, b + 1, n, a, n, b + 1, n, a + 1, n);
      }
    std::fputs("</p></triangles></mesh></geometry></library_geometries>\n<library_visual_scenes><visual_scene "
               "id=\"s1\"><node id=\"n1\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
               "<instance_material symbol=\"s\" target=\"#m\"/></technique_common></bind_material>"
               "</instance_geometry></node></visual_scene></library_visual_scenes>\n<scene><instance_visual_scene "
               "url=\"#s1\"/></scene></COLLADA>\n",
               f);
    std::fclose(f);
  }
};

File& TheFile() {
  static File file;
  return file;
}

int ImportOurs() {
  std::unique_ptr<KX3DDocStreamer> streamer(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamerDAE")));
  KXStreamFile file;
  if (!streamer || file.OpenRead(KXFilePath(KXString::ConvertCP(TheFile().path.c_str(), KXCP_UTF8)))) return 1;
  R<KX3DDoc> doc;
  int const failed = streamer->Load(KXString(u"grid.dae"), file, doc);
  delete doc.Get();
  return failed;
}

int ImportAssimp() {
  Assimp::Importer importer;
  aiScene const* scene = importer.ReadFile(TheFile().path, 0);
  return scene && scene->mNumMeshes ? 0 : 1;
}

/// The peak resident memory of one import in a child process, in MB.
double PeakMegabytes(std::function<int()> const& import) {
  pid_t const child = fork();
  if (child == 0) _exit(import());
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status)) return -1;
  return usage.ru_maxrss / 1024.0;
}

void Run(benchmark::State& state, int (*import)()) {
  TheFile();
  for (auto _ : state)
    if (import()) state.SkipWithError("import failed");
  state.counters["peak_MB"] = PeakMegabytes(import);
}

void BM_ColladaOurs(benchmark::State& state) { Run(state, ImportOurs); }
void BM_ColladaAssimp(benchmark::State& state) { Run(state, ImportAssimp); }

BENCHMARK(BM_ColladaOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColladaAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
