// The outdoor scene's costly builds, timed for the record (no peer fits):
// a first build of the environment map files from the built-in resources,
// the highlights of AddSpecular on six 128 x 128 faces, a terrain of
// 1,024 x 1,024 samples, and the largest tree the caps allow (16 side
// branches over 5 levels: 88,741 branches).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DMeshElevation.h"
#include "KX3DTree.h"
#include "KXFilePath.h"

namespace {

void BuildCubeMaps(benchmark::State& state) {
  char folder[] = "/tmp/kxbench-maps-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("mkdtemp");
    return;
  }
  setenv("XDG_DATA_HOME", folder, 1);
  KX3DEnvironment& environment = KX3DEnvironment::Instance();
  std::string const stamp = KXString::UTF8(KX3DEnvironment::_GetMapPath(KXString(u"stamp"))).Get();
  for (auto _ : state) {
    unlink(stamp.c_str());  // every round is a first build
    KX3DEnvironment::_ResetBuildOnce();
    if (environment._BuildCubeMaps()) state.SkipWithError("build failed");
  }
  (void)KXFilePath(KXString::FromBytes(folder, static_cast<KXInteger>(strlen(folder)), KXCP_UTF8)).DeleteDirectory();
}
BENCHMARK(BuildCubeMaps)->Unit(benchmark::kMillisecond);

void AddSpecular(benchmark::State& state) {
  KX3DCubeMap map;
  for (KXUIImageData& face : map.faces) {
    (void)face.Create(128, 128);
    (void)face.Fill(KXUIColor::FromARGB(255, 40, 60, 80));
  }
  KXTList<R<KX3DCubeMap>> maps;
  maps.Add(R<KX3DCubeMap>(&map));
  KXTList<KXFloat> powers;
  powers.Add(0.5f);
  KXTList<KX3DLight> lights;
  lights.Add(KX3DLight::CreateAmbient(KXUIColor(0x00808080)));
  lights.Add(KX3DLight::CreateDirectional(KXUIColor(0x00808080), KXVector3(0, 0, -1)));
  lights.Add(KX3DLight::CreateDirectional(KXUIColor(0x00202020), KXVector3(0.5f, 0, -0.5f)));
  for (auto _ : state)
    if (KX3DCubeMap::AddSpecular(powers, lights, maps)) state.SkipWithError("AddSpecular failed");
}
BENCHMARK(AddSpecular)->Unit(benchmark::kMillisecond);

void Terrain1024(benchmark::State& state) {
  KX3DMeshElevation terrain;
  // 1,022 steps of 500 in both directions: steps of 0.999 x 500 give
  // 1,024 x 1,024 samples.
  KXFloat const side = 1022 * 500;
  terrain.controlPoints.Add(KXPoint3(0, 0, 0));
  terrain.controlPoints.Add(KXPoint3(side, 0, 2000));
  terrain.controlPoints.Add(KXPoint3(0, side, 1000));
  terrain.controlPoints.Add(KXPoint3(side, side, 0));
  terrain.controlPoints.Add(KXPoint3(side / 3, side / 2, 4000));
  for (auto _ : state) {
    terrain.Invalidate();
    if (terrain.Fill()) state.SkipWithError("build failed");
  }
  KX3DGeometry::Stats stats;
  if (!terrain.surface->GetStats(stats)) state.counters["vertices"] = stats.vertices;
}
BENCHMARK(Terrain1024)->Unit(benchmark::kMillisecond);

void LargestTree(benchmark::State& state) {
  KX3DTree tree;
  tree.specs.randomSeed = 7;
  tree.specs.childCount = KX3DTree::kMaxChildren;
  tree.specs.levelcount = 5;
  if (tree.specs.GetBranchCount() > KX3DTree::kMaxBranches) state.SkipWithError("beyond the caps");
  if (tree.Fill()) state.SkipWithError("fill failed");
  for (auto _ : state)
    if (tree.Build()) state.SkipWithError("build failed");
  state.counters["branches"] = static_cast<double>(tree.specs.GetBranchCount());
}
BENCHMARK(LargestTree)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
