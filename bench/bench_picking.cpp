// Rays per second of the scene query's hit test (IntersectWithDirection) on
// 100,000 triangles in 1,000 geometries, against Embree's rtcIntersect1 on
// the very same triangles (the geometries' decoded vertices carried into the
// root's frame). The query walks the graph with bounding spheres only, by
// design; Embree builds a bounding-volume hierarchy first (not timed).

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DQueries.h"

namespace {

constexpr int kGeometries = 1000;
constexpr int kTrianglesEach = 100;
constexpr int kRays = 4096;

struct Ray {
  KXPoint3 origin;
  KXVector3 direction;
};

// The scene, built once: geometries of small triangles clustered round their
// own origin, placed by random rigid references in a cube of side 1000.
struct Scene {
  KX3DGroup root;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<float> worldVertices;  // x, y, z per vertex, root frame
  std::vector<Ray> rays;

  Scene() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-1, 1);
    KX3DGeometryVisu mesh;
    for (int g = 0; g < kGeometries; ++g) {
      KX3DGeometryModel model;
      for (int t = 0; t < kTrianglesEach; ++t) {
        KXPoint3 const centre(10 * u(random), 10 * u(random), 10 * u(random));
        for (int k = 0; k < 3; ++k)
          model.indices.Add(
              model.AddVertex(centre.x + 2 * u(random), centre.y + 2 * u(random), centre.z + 2 * u(random)));
        ++model.triangleCount;
      }
      geometries.push_back(std::make_unique<KX3DGeometry>());
      KX3DGeometry& geometry = *geometries.back();
      (void)geometry.Set(model);
      geometry.flags &= ~4u;  // both faces, as Embree sees them
      KXTransform3 rotate, move;
      KXTransform3::GetRotation(KXVector3(u(random), u(random), u(random) + 1.5f), 3 * u(random), rotate);
      KXTransform3::GetTranslation(KXVector3(500 * u(random), 500 * u(random), 500 * u(random)), move);
      KXTransform3 const place = rotate * move;
      root.children.Add(KX3DReference(R<KX3DObject>(&geometry), place));
      (void)geometry.Get(mesh, KX3DGeometry::NoNormals);
      KX3DGeometryVisu::Iterator it = mesh.GetIterator();
      int a, b, c;
      while (mesh.GetNextTriangle(it, a, b, c))
        for (int i : {a, b, c}) {
          KXPoint3 const p = place * mesh.vertices[i].position;
          worldVertices.insert(worldVertices.end(), {p.x, p.y, p.z});
        }
    }
    root.ComputeBS();
    // Three rays in four aim at a triangle's centre (the nearest hit may be
    // another triangle on the way), the fourth at a random point.
    size_t const triangles = worldVertices.size() / 9;
    for (int r = 0; r < kRays; ++r) {
      KXPoint3 const origin(700 * u(random), 700 * u(random), 700 * u(random));
      KXPoint3 target(500 * u(random), 500 * u(random), 500 * u(random));
      if (r % 4 != 3) {
        float const* t = &worldVertices[9 * (random() % triangles)];
        target = KXPoint3((t[0] + t[3] + t[6]) / 3, (t[1] + t[4] + t[7]) / 3, (t[2] + t[5] + t[8]) / 3);
      }
      rays.push_back({origin, target - origin});
    }
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_PickQueries(benchmark::State& state) {
  Scene& scene = TheScene();
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    Ray const& ray = scene.rays[next++ % scene.rays.size()];
    KXFloat distance;
    KXVector3 normal;
    KX3DOccurence hit;
    hits += KX3DQueries::IntersectWithDirection(R<KX3DObject>(&scene.root), ray.origin, ray.direction, distance, normal,
                                                hit, R<KX3DMaterialShader>()) == 0;
    benchmark::DoNotOptimize(distance);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickQueries);

void BM_PickEmbree(benchmark::State& state) {
  Scene& scene = TheScene();
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene rtc = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  size_t const vertexCount = scene.worldVertices.size() / 3;
  float* vertices = static_cast<float*>(
      rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexCount));
  std::copy(scene.worldVertices.begin(), scene.worldVertices.end(), vertices);
  unsigned* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), vertexCount / 3));
  for (size_t i = 0; i < vertexCount; ++i) indices[i] = static_cast<unsigned>(i);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(rtc, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(rtc);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    Ray const& ray = scene.rays[next++ % scene.rays.size()];
    RTCRayHit rh;
    rh.ray.org_x = ray.origin.x;
    rh.ray.org_y = ray.origin.y;
    rh.ray.org_z = ray.origin.z;
    rh.ray.dir_x = ray.direction.x;
    rh.ray.dir_y = ray.direction.y;
    rh.ray.dir_z = ray.direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    rh.ray.time = 0;
    rh.ray.mask = 0xFFFFFFFF;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(rtc, &context, &rh);
    hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    benchmark::DoNotOptimize(rh.ray.tfar);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  rtcReleaseScene(rtc);
  rtcReleaseDevice(device);
}
BENCHMARK(BM_PickEmbree);

}  // namespace
