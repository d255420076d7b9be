// Rendering jobs and painted shadows.
//
// BM_ShadowGenerate: KX3DShadow::Generate of a 10,000-triangle object (a
// sphere of 50 x 100 x 2 triangles, radius 300, on the floor), that is
// 128 x 128 x 256 = 4,194,304 rays plus the tracer's octree, the blur, the
// JPEG and the file; against BM_ShadowEmbree, the same rays (the same
// origins, the same directions from the same generator) through Embree's
// rtcOccluded1 on the same triangles, its scene built once outside the
// timing.
//
// BM_JobService and BM_JobLocal: one 512 x 256 image (32 tiles) through a
// loopback fake render service (which sends constant tiles at once), and
// the same image rendered by local workers only, of a small scene; counter
// "tiles_per_s".

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DGroupLoader.h"
#include "KX3DMaterial.h"
#include "KX3DRenderingClient.h"
#include "KX3DScene.h"
#include "KX3DShadow.h"
#include "KXBox.h"
#include "KXMainThreadSection.h"
#include "KXSettings.h"
#include "KXTestScenes.h"
#include "KXUIHDRImage.h"

namespace {

constexpr int kRings = 50, kSegments = 100;
constexpr float kRadius = 300;

struct Sphere {
  std::vector<float> vertices;  // x, y, z
  std::vector<unsigned> indices;
  Sphere() {
    for (int i = 0; i <= kRings; ++i) {
      double const theta = M_PI * i / kRings;
      for (int j = 0; j < kSegments; ++j) {
        double const phi = 2 * M_PI * j / kSegments;
        vertices.push_back(float(kRadius * std::sin(theta) * std::cos(phi)));
        vertices.push_back(float(kRadius * std::sin(theta) * std::sin(phi)));
        vertices.push_back(float(kRadius + kRadius * std::cos(theta)));
      }
    }
    for (int i = 0; i < kRings; ++i)
      for (int j = 0; j < kSegments; ++j) {
        unsigned const a = unsigned(i * kSegments + j), b = unsigned(i * kSegments + (j + 1) % kSegments);
        unsigned const c = a + kSegments, d = b + kSegments;
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
  }
};

Sphere const& TheSphere() {
  static Sphere sphere;
  return sphere;
}

float Uniform(std::mt19937_64& random) { return float(random() >> 40) * 0x1p-24f; }

void BM_ShadowGenerate(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  Sphere const& s = TheSphere();
  KX3DGeometryModel model;
  for (size_t i = 0; i < s.vertices.size(); i += 3) model.AddVertex(s.vertices[i], s.vertices[i + 1], s.vertices[i + 2]);
  for (unsigned index : s.indices) model.indices.Add(KXInteger(index));
  model.triangleCount = KXInteger(s.indices.size() / 3);
  KX3DGeometry geometry;
  if (geometry.Set(model)) state.SkipWithError("mesh");
  KX3DMaterial material;
  material.diffusion = 0.5f;
  geometry.material = &material;
  KX3DGroup group;
  group.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
  group.ComputeBS();
  char folder[] = "/tmp/kxbenchXXXXXX";
  if (!mkdtemp(folder)) state.SkipWithError("folder");
  KXString const name = KXString::ConvertCP(folder, KXCP_UTF8) + u"/sphere";
  KX3DGroupLoader::_GetBoxCache().Set(name, KXBox(KXPoint3(-kRadius, -kRadius, 0), KXPoint3(kRadius, kRadius, 2 * kRadius)));
  for (auto _ : state)
    if (KX3DShadow::Generate(name, R<KX3DObject>(&group))) state.SkipWithError("Generate");
  state.counters["rays_per_s"] = benchmark::Counter(4194304.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  std::remove((std::string(folder) + "/sphere.kxs").c_str());
  rmdir(folder);
}
BENCHMARK(BM_ShadowGenerate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadowEmbree(benchmark::State& state) {
  Sphere const& s = TheSphere();
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), s.vertices.size() / 3));
  std::copy(s.vertices.begin(), s.vertices.end(), v);
  auto* ix = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                            3 * sizeof(unsigned), s.indices.size() / 3));
  std::copy(s.indices.begin(), s.indices.end(), ix);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  // The grid of Generate for the same box.
  float const r = std::sqrt(3 * (2 * kRadius) * (2 * kRadius)) / 2, h = kRadius;
  float const side = std::sqrt((1000 + r) * (1000 + r) - h * h);
  long occluded = 0;
  for (auto _ : state) {
    std::mt19937_64 random(KX3DShadow::kSeed);
    for (int j = -64; j < 64; ++j)
      for (int i = -64; i < 64; ++i)
        for (int k = 0; k < 256; ++k) {
          float const u1 = Uniform(random), u2 = Uniform(random), u3 = Uniform(random);
          float dx = 2 * u3 - 1, dy = 2 * u2 - 1, dz = u1;
          float const n = std::sqrt(dx * dx + dy * dy + dz * dz);
          RTCRay ray{};
          ray.org_x = (float(i) + 0.5f) * side / 64;
          ray.org_y = (float(j) + 0.5f) * side / 64;
          ray.org_z = 0;
          ray.dir_x = dx / n, ray.dir_y = dy / n, ray.dir_z = dz / n;
          ray.tnear = 0;
          ray.tfar = 1000;
          ray.mask = 0xFFFFFFFFu;
          rtcOccluded1(scene, &context, &ray);
          occluded += ray.tfar < 0;
        }
  }
  benchmark::DoNotOptimize(occluded);
  state.counters["rays_per_s"] = benchmark::Counter(4194304.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}
BENCHMARK(BM_ShadowEmbree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fake service, started once for the run and killed at its end.
struct Fake {
  pid_t pid = -1;
  int port = 0;
  Fake() {
    int out[2];
    if (pipe(out)) return;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      std::string const script = std::string(KX_SOURCE_DIR) + "/KX.3D/Tests/Data/fake_render_service.py";
      execl("/usr/bin/python3", "python3", script.c_str(), "/dev/null", "{}", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) port = std::atoi(line.c_str() + 5);
  }
  ~Fake() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct JobScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DGeometry box;
  KX3DMaterial material;
  JobScene() {
    KX3DGeometryModel model;
    KXTest::BoxModel(model, 200, 400);
    (void)box.Set(model);
    material.diffusion = 0.6f;
    box.material = &material;
    root.children.Add(KX3DReference(R<KX3DObject>(&box)));
    root.ComputeBS();
    scene.SetObject(R<KX3DObject>(&root));
    scene.viewpoint.Set(KXPoint3(0, -1500, 800), KXPoint3(0, 0, 200));
  }
  ~JobScene() { scene.SetObject(R<KX3DObject>()); }
};

void RunJob(benchmark::State& state, KX3DRenderingClient::Dispatching dispatching) {
  KXMainThreadUnsafeScope section;
  static Fake fake;
  if (dispatching == KX3DRenderingClient::Remote && fake.port == 0) state.SkipWithError("fake service");
  KXSettings::GetSettings(KXString(u"Rendering"), KXString(u"Service"))
      ->strings.Set(KXString(u"address"),
                    KXString::ConvertCP(("http://127.0.0.1:" + std::to_string(fake.port)).c_str(), KXCP_UTF8));
  JobScene s;
  KX3DRenderingClient job;
  job.SetDispatching(dispatching).SetAntialiasing(2).SetRadiosity(KX3DRayRender::RadiosityNone);
  (void)job.SetImageSize(KXVector2(512, 256));
  if (job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>())) state.SkipWithError("scene");
  for (auto _ : state) {
    KXUIHDRImage image;
    if (job.Render(image)) state.SkipWithError("Render");
  }
  state.counters["tiles_per_s"] = benchmark::Counter(32.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_JobService(benchmark::State& state) { RunJob(state, KX3DRenderingClient::Remote); }
void BM_JobLocal(benchmark::State& state) { RunJob(state, KX3DRenderingClient::Local); }
BENCHMARK(BM_JobService)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobLocal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
