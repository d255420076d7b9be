// The ray tracer's octree against Embree 3 in the same run: primary rays per
// second on 27 spheres (28,566 triangles) seen from outside the grid, and
// the build time of the octree and of Embree's BVH for 10^5 and 10^6 random
// triangles, with 1 and N build workers; the peak memory of both builds; a
// picture of the spheres rendered by 1 to N workers.

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DRayRender.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KXMainThreadSection.h"
#include "KXThread.h"
#include "KXUIHDRImage.h"

namespace {

constexpr int kSide = 1024;

// A scene owning its geometries.
struct Scene {
  KX3DGroup root;
  KX3DScene scene;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  Scene() { scene.SetObject(R<KX3DObject>(&root)); }
  ~Scene() { scene.SetObject(R<KX3DObject>()); }
  void Add(KX3DGeometryModel const& model) {
    auto g = std::make_unique<KX3DGeometry>();
    if (g->Set(model)) std::abort();
    root.children.Add(KX3DReference(R<KX3DObject>(g.get())));
    geometries.push_back(std::move(g));
  }
};

// 27 spheres of 1,058 triangles (23 slices, 24 stacks) on a 3 x 3 x 3 grid.
std::unique_ptr<Scene> Spheres() {
  auto scene = std::make_unique<Scene>();
  int const slices = 23, stacks = 24;
  for (int s = 0; s < 27; ++s) {
    KX3DGeometryModel model;
    float const cx = float(s % 3) * 300, cy = float(s / 3 % 3) * 300, cz = float(s / 9) * 300;
    auto vertex = [&](int stack, int slice) {
      double const theta = M_PI * stack / stacks, phi = 2 * M_PI * slice / slices;
      return model.AddVertex(cx + float(100 * std::sin(theta) * std::cos(phi)),
                             cy + float(100 * std::sin(theta) * std::sin(phi)), cz + float(100 * std::cos(theta)));
    };
    for (int st = 0; st < stacks; ++st)
      for (int sl = 0; sl < slices; ++sl) {
        KXInteger const a = vertex(st, sl), b = vertex(st + 1, sl), c = vertex(st + 1, sl + 1),
                        d = vertex(st, sl + 1);
        if (st != 0) {
          for (KXInteger i : {a, b, d}) model.indices.Add(i);
          ++model.triangleCount;
        }
        if (st != stacks - 1) {
          for (KXInteger i : {b, c, d}) model.indices.Add(i);
          ++model.triangleCount;
        }
      }
    scene->Add(model);
  }
  return scene;
}

std::unique_ptr<Scene> Random(int count) {
  auto scene = std::make_unique<Scene>();
  std::mt19937 g(5);
  std::uniform_real_distribution<float> centre(-1000, 1000), edge(-10, 10);
  KX3DGeometryModel model;
  for (int i = 0; i < count; ++i) {
    float const c[3] = {centre(g), centre(g), centre(g)};
    for (int v = 0; v < 3; ++v) model.indices.Add(model.AddVertex(c[0] + edge(g), c[1] + edge(g), c[2] + edge(g)));
    ++model.triangleCount;
  }
  scene->Add(model);
  return scene;
}

// The primary ray of pixel (x, y): from (-700, -900, 1000) towards the grid.
void PrimaryRay(int x, int y, float* origin, float* direction) {
  origin[0] = -700, origin[1] = -900, origin[2] = 1000;
  float const tx = float(x) / kSide * 1000 - 200, ty = float(y) / kSide * 1000 - 200;
  float d[3] = {tx - origin[0], ty - origin[1], 300 - origin[2]};
  float const l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int a = 0; a < 3; ++a) direction[a] = d[a] / l;
}

RTCScene EmbreeScene(RTCDevice device, KX3DRayRender const& tracer) {
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto const& table = tracer.octree;
  float* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                         3 * sizeof(float), table.vertices.size()));
  unsigned* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), table.triangles.size()));
  for (size_t i = 0; i < table.vertices.size(); ++i)
    v[3 * i] = table.vertices[i].x, v[3 * i + 1] = table.vertices[i].y, v[3 * i + 2] = table.vertices[i].z;
  for (size_t i = 0; i < table.triangles.size(); ++i)
    t[3 * i] = unsigned(table.triangles[i].i), t[3 * i + 1] = unsigned(table.triangles[i].j),
          t[3 * i + 2] = unsigned(table.triangles[i].k);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  return scene;
}

void BM_OctreePrimaryRays(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Spheres();
  KX3DRayRender tracer;
  if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("scene");
  int hits = 0;
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        KX3DRayRender::Ray ray;
        PrimaryRay(x, y, ray.origin, ray.direction);
        ray.Init();
        KX3DRayRender::IntersectResult result;
        hits += tracer.Intersect(ray, result, 0) == 0;
      }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["rays/s"] = benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OctreePrimaryRays)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmbreePrimaryRays(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Spheres();
  KX3DRayRender tracer;
  if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("scene");
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene embree = EmbreeScene(device, tracer);
  int hits = 0;
  for (auto _ : state) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        float o[3], d[3];
        PrimaryRay(x, y, o, d);
        RTCRayHit rh{};
        rh.ray.org_x = o[0], rh.ray.org_y = o[1], rh.ray.org_z = o[2];
        rh.ray.dir_x = d[0], rh.ray.dir_y = d[1], rh.ray.dir_z = d[2];
        rh.ray.tfar = INFINITY;
        rh.ray.mask = ~0u;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(embree, &context, &rh);
        hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
      }
  }
  benchmark::DoNotOptimize(hits);
  rtcReleaseScene(embree);
  rtcReleaseDevice(device);
  state.counters["rays/s"] = benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EmbreePrimaryRays)->Unit(benchmark::kMillisecond)->UseRealTime();

// Octree build of n triangles with w workers (0: one per processor).
void BM_OctreeBuild(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Random(int(state.range(0)));
  for (auto _ : state) {
    KX3DRayRender tracer;
    tracer.SetWorkerCount(int(state.range(1)));
    if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("build");
  }
}
BENCHMARK(BM_OctreeBuild)->Args({100000, 1})->Args({100000, 0})->Args({1000000, 0})->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Embree's BVH build over the same triangles (the octree's tables given).
void BM_EmbreeBuild(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Random(int(state.range(0)));
  KX3DRayRender tracer;
  if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("scene");
  RTCDevice device = rtcNewDevice(nullptr);
  for (auto _ : state) rtcReleaseScene(EmbreeScene(device, tracer));
  rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreeBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak memory, the process's resident high-water mark, with n random
// triangles: the scene alone (second argument 0), with the octree (1), with
// the octree and Embree's BVH over its tables (2). Each case must run in a
// process of its own, the differences giving each structure's peak:
//   bench_ray_render --benchmark_filter='BM_PeakMemory/1000000/1/'
void BM_PeakMemory(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Random(int(state.range(0)));
  for (auto _ : state) {
    if (state.range(1) == 0) continue;
    KX3DRayRender tracer;
    if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("build");
    if (state.range(1) == 2) {
      RTCDevice device = rtcNewDevice(nullptr);
      rtcReleaseScene(EmbreeScene(device, tracer));
      rtcReleaseDevice(device);
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_PeakMemory)->ArgsProduct({{100000, 1000000}, {0, 1, 2}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A 512 x 512 picture of the spheres (hard shadows, one sample a pixel)
// rendered by w workers (0: one per processor).
void BM_RenderWorkers(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  auto scene = Spheres();
  scene->scene.viewpoint.eye = KXPoint3(-700, -900, 1000);
  scene->scene.viewpoint.sight = KXVector3(1000, 1200, -700);
  scene->scene.viewpoint.up = KXVector3(0, 0, 1);
  scene->scene.viewpoint.fov = 0.9f;
  KX3DRayRender tracer;
  tracer.SetWorkerCount(int(state.range(0)));
  tracer.SetSoftShadow(0);
  tracer.SetAntialiasing(1);
  if (tracer.SetScene(R<KX3DScene>(&scene->scene))) state.SkipWithError("scene");
  KXUIHDRImage image;
  if (image.Create(512, 512, 3)) state.SkipWithError("image");
  for (auto _ : state)
    if (tracer.Render(image)) state.SkipWithError("render");
  state.counters["workers"] = state.range(0) ? double(state.range(0)) : double(KXThread::GetProcessorCount());
}
BENCHMARK(BM_RenderWorkers)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
