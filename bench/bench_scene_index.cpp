// The scene index's pass over 10,000 placed geometries (1,000 distinct, in
// 100 groups of 100 references), against the floor: a plain recursive walk
// over the same graph that only composes the transforms. And the rate of
// CompressGeometry on a 1,000,000-triangle list in strip order.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DSceneIndex.h"
#include "KX3DSceneStat.h"
#include "KX3DSimplifyServices.h"
#include "KXSelectionSet.h"

namespace {

struct Scene {
  KX3DGroup root;
  std::vector<std::unique_ptr<KX3DGroup>> groups;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  KX3DMaterial plain, glass;

  Scene() {
    glass.opacity = 0.5f;
    for (int g = 0; g < 1000; ++g) {
      KX3DGeometryModel model;
      model.AddVertex(0, 0, 0);
      model.AddVertex(20, 0, 0);  // large enough to be seen from every placement
      model.AddVertex(0, 0, 20);
      for (KXInteger i : {0, 1, 2}) model.indices.Add(i);
      model.triangleCount = 1;
      auto geometry = std::make_unique<KX3DGeometry>();
      if (geometry->Set(model)) std::abort();
      geometry->material = g % 10 == 0 ? &glass : &plain;  // a tenth translucent, sorted
      geometries.push_back(std::move(geometry));
    }
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-400, 400), ahead(100, 900);
    for (int g = 0; g < 100; ++g) {
      auto group = std::make_unique<KX3DGroup>();
      for (int r = 0; r < 100; ++r) {
        KXTransform3 t;
        KXTransform3::GetTranslation(KXVector3(u(random), ahead(random), u(random) * 0.5f), t);
        group->children.Add(KX3DReference(R<KX3DObject>(geometries[static_cast<size_t>((g * 100 + r) % 1000)].get()), t));
      }
      root.children.Add(KX3DReference(R<KX3DObject>(group.get())));
      groups.push_back(std::move(group));
    }
    root.ComputeBS();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_SceneIndexFilter(benchmark::State& state) {
  Scene& scene = TheScene();
  KX3DSceneIndex index;
  KX3DViewpoint viewpoint;
  viewpoint.eye = KXPoint3(0, -100, 0);
  viewpoint.SetSight(KXVector3(0, 1, 0));
  viewpoint.fov = 2.5f;  // wide: every placement is in view
  KX3DViewport const viewport = KX3DViewport::Whole(1920, 1080);
  KXTDictionary<R<KXObject>, R<KX3DObject>> none;
  KXTList<KXPlane> planes;
  KXSelectionSet selection;
  KX3DSceneStat& stat = KX3DSceneStat::_Instance();
  stat._StartRecording();
  for (auto _ : state) {
    (void)index.Filter(R<KX3DObject>(&scene.root), none, R<KX3DCellManager>(), R<KX3DRTRadiosity>(), viewpoint,
                       viewpoint, viewport, planes, selection, nullptr, R<KX3DMaterialShader>(), DrawPassCamera);
    if (stat.IndexationCount() > 1000) stat._StartRecording();  // the statistics are a 3D pass's
  }
  stat._StopRecording();
  int entries = 0;
  for (auto const& layer : index.layers) entries += static_cast<int>(layer.GetCount());
  if (entries != 10000) state.SkipWithError("not every placement was indexed");
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SceneIndexFilter)->Unit(benchmark::kMicrosecond);

// The floor: the same graph walked, each reference's transform composed.
void Walk(KX3DObject* object, KXTransform3 const& transform, float& sink) {
  KXObject const* kind = object;
  if (!kind->GetType().Is(KX3DGroup::GetClassType())) {
    sink += transform(3, 0);
    return;
  }
  for (KX3DReference const& r : static_cast<KX3DGroup*>(object)->children) {
    KXTransform3 t = transform;
    r.AddTransfo(t);
    Walk(r.object.Get(), t, sink);
  }
}

void BM_PlainWalk(benchmark::State& state) {
  Scene& scene = TheScene();
  float sink = 0;
  for (auto _ : state) {
    Walk(&scene.root, KXTransform3(), sink);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMicrosecond);

void BM_CompressGeometry(benchmark::State& state) {
  KX3DGeometryModel in;
  constexpr KXInteger kTriangles = 1000000;
  for (KXInteger i = 0; i < kTriangles + 2; ++i) in.AddVertex(double(i / 2), double(i % 2), 0);
  for (KXInteger i = 0; i < kTriangles; ++i) {
    KXInteger const t[3] = {i, i % 2 ? i + 2 : i + 1, i % 2 ? i + 1 : i + 2};
    for (KXInteger k : t) in.indices.Add(k);
  }
  in.triangleCount = kTriangles;
  for (auto _ : state) {
    KX3DGeometryModel out;
    (void)KX3DSimplifyServices::CompressGeometry(in, out);
    if (out.stripLengths.GetCount() != 1) state.SkipWithError("the list is one strip");
    benchmark::DoNotOptimize(out.indices.begin());
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_CompressGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
