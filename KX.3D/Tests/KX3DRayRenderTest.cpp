// The ray tracer's tables, octree and ray casts: against Embree 3 on a
// triangle soup (nearest hits and occlusion, axis-parallel rays included),
// the same hits whatever the number of build workers, and the edge cases of
// the leaf chains, one-sided faces, clipping planes and material opacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <sstream>
#include <memory>
#include <random>
#include <vector>

#include "KX3DCellManager.h"
#include "KX3DEvents.h"
#include "KX3DLightSource.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneTestKit.h"
#include "KXStreamBufferMemory.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DRayRender.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXTestPrinters.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIImageMipmap.h"
#include "KXError.h"
#include "KXTestKit.h"
#include "KXUIHDRImage.h"

#ifdef KX_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// A scene of geometries owned by the fixture; each geometry is a list of
// triangles (nine floats each).
struct Soup {
  KX3DGroup root;
  KX3DScene scene;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<std::unique_ptr<KX3DMaterial>> materials;

  Soup() { scene.SetObject(R<KX3DObject>(&root)); }
  ~Soup() { scene.SetObject(R<KX3DObject>()); }

  KX3DGeometry& Add(std::vector<float> const& xyz, bool oneSided = false, float opacity = -1) {
    KX3DGeometryModel model;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) model.AddVertex(xyz[i], xyz[i + 1], xyz[i + 2]);
    for (KXInteger i = 0; i < KXInteger(xyz.size() / 3); ++i) model.indices.Add(i);
    model.triangleCount = KXInteger(xyz.size() / 9);
    auto g = std::make_unique<KX3DGeometry>();
    EXPECT_EQ(g->Set(model), 0);
    if (!oneSided) g->flags &= ~KXUInteger(KX3DObject::Solid);
    if (opacity >= 0) {
      auto m = std::make_unique<KX3DMaterial>();
      m->diffusion = 0.5f;
      m->opacity = opacity;
      g->material = R<KX3DMaterial>(m.get());
      materials.push_back(std::move(m));
    }
    root.children.Add(KX3DReference(R<KX3DObject>(g.get())));
    geometries.push_back(std::move(g));
    return *geometries.back();
  }
};

std::vector<float> RandomTriangles(int count, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> centre(-1000, 1000), edge(-60, 60);
  std::vector<float> xyz;
  for (int i = 0; i < count; ++i) {
    float const c[3] = {centre(g), centre(g), centre(g)};
    for (int v = 0; v < 3; ++v)
      for (int a = 0; a < 3; ++a) xyz.push_back(c[a] + edge(g));
  }
  return xyz;
}

struct Cast {
  KXPoint3 origin;
  KXVector3 direction;
  float tMax;
};

// Random rays from around and inside the soup, with every tenth ray along an
// axis, half of them limited in length.
std::vector<Cast> RandomRays(int count, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> place(-1500, 1500), unit(-1, 1), length(100, 3000);
  std::vector<Cast> rays;
  for (int i = 0; i < count; ++i) {
    Cast c;
    c.origin = KXPoint3(place(g), place(g), place(g));
    if (i % 10 == 0) {
      int const axis = (i / 10) % 3;
      float const sign = (i / 30) % 2 ? 1 : -1;
      c.direction = KXVector3(axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0);
    } else {
      do c.direction = KXVector3(unit(g), unit(g), unit(g));
      while (c.direction.GetLength() < 0.1f || c.direction.GetLength() > 1);
      c.direction.Normalize();
    }
    c.tMax = i % 2 ? length(g) : -1;
    rays.push_back(c);
  }
  return rays;
}

KX3DRayRender::Ray MakeRay(Cast const& c) {
  KX3DRayRender::Ray r;
  r.origin[0] = c.origin.x, r.origin[1] = c.origin.y, r.origin[2] = c.origin.z;
  r.direction[0] = c.direction.x, r.direction[1] = c.direction.y, r.direction[2] = c.direction.z;
  r.Init();
  return r;
}

struct Hit {
  int hit;
  float t;
  int triangle;
  float u, v;
};

Hit CastOne(KX3DRayRender const& tracer, Cast const& c, int anyHit = 0, int skipTranslucent = 0) {
  KX3DRayRender::IntersectResult result;
  result.t = c.tMax;
  result.anyHit = anyHit;
  int const miss = tracer.Intersect(MakeRay(c), result, skipTranslucent);
  return {miss ? 0 : 1, result.t, result.triangle, result.u, result.v};
}

bool NearEdge(float u, float v) { return u < 1e-3f || v < 1e-3f || u + v > 1 - 1e-3f; }

}  // namespace

TEST(KX3DRayRenderTest, NearestHitsAndOcclusionAgreeWithEmbree) {
#ifndef KX_HAVE_EMBREE
  FAIL() << "Embree 3 is missing: install the Debian package libembree-dev";
#else
  std::vector<float> const xyz = RandomTriangles(3000, 7);
  Soup soup;
  soup.Add(xyz);
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  ASSERT_EQ(tracer.octree.triangleCount, 3000);

  RTCDevice device = rtcNewDevice(nullptr);
  ASSERT_NE(device, nullptr);
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  // The peer gets the tracer's own vertex table: the stored geometry
  // quantises positions, and the intersection is what is compared.
  auto const& table = tracer.octree;
  float* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), table.vertices.size()));
  unsigned* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), table.triangles.size()));
  for (size_t i = 0; i < table.vertices.size(); ++i) {
    vertices[3 * i] = table.vertices[i].x;
    vertices[3 * i + 1] = table.vertices[i].y;
    vertices[3 * i + 2] = table.vertices[i].z;
  }
  for (size_t i = 0; i < table.triangles.size(); ++i) {
    indices[3 * i] = unsigned(table.triangles[i].i);
    indices[3 * i + 1] = unsigned(table.triangles[i].j);
    indices[3 * i + 2] = unsigned(table.triangles[i].k);
  }
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);

  std::vector<Cast> const rays = RandomRays(40000, 11);
  int compared = 0, differing = 0, hits = 0, axisHits = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    Cast const& c = rays[i];
    float const far = c.tMax < 0 ? INFINITY : c.tMax;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = c.origin.x, rh.ray.org_y = c.origin.y, rh.ray.org_z = c.origin.z;
    rh.ray.dir_x = c.direction.x, rh.ray.dir_y = c.direction.y, rh.ray.dir_z = c.direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = far;
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    RTCRay occluded = rh.ray;
    rtcIntersect1(scene, &context, &rh);
    rtcOccluded1(scene, &context, &occluded);
    bool const theirs = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    Hit const ours = CastOne(tracer, c);
    Hit const any = CastOne(tracer, c, 1);
    // Grazing hits on an edge may go either way in either tracer.
    if ((theirs && NearEdge(rh.hit.u, rh.hit.v)) || (ours.hit && NearEdge(ours.u, ours.v))) continue;
    if (any.hit && NearEdge(any.u, any.v)) continue;
    ++compared;
    hits += theirs;
    if (theirs && i % 10 == 0) ++axisHits;
    EXPECT_EQ(any.hit, occluded.tfar < 0 ? 1 : 0) << "occlusion of ray " << i;
    if (ours.hit != int(theirs) || (theirs && std::fabs(ours.t - rh.ray.tfar) > 1e-4f * rh.ray.tfar)) ++differing;
  }
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
  EXPECT_GT(compared, 39000);
  EXPECT_GT(hits, 2000) << "the rays must meet the soup often enough to compare";
  EXPECT_GT(axisHits, 100);
  EXPECT_LE(differing, compared / 10000) << differing << " of " << compared;
#endif
}

TEST(KX3DRayRenderTest, OneOrEightBuildWorkersGiveTheSameHits) {
  Soup soup;
  soup.Add(RandomTriangles(4000, 3));
  std::vector<Cast> const rays = RandomRays(5000, 5);
  std::vector<std::vector<Hit>> results;
  for (int workers : {1, 8}) {
    KX3DRayRender tracer;
    tracer.SetWorkerCount(workers);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
    std::vector<Hit> hits;
    for (Cast const& c : rays) hits.push_back(CastOne(tracer, c));
    results.push_back(hits);
  }
  for (size_t i = 0; i < rays.size(); ++i) {
    EXPECT_EQ(results[0][i].hit, results[1][i].hit) << i;
    EXPECT_EQ(results[0][i].triangle, results[1][i].triangle) << i;
    EXPECT_EQ(results[0][i].t, results[1][i].t) << i;
  }
}

TEST(KX3DRayRenderTest, MoreThanSixteenTrianglesInOneFinestCellStayInAChain) {
  // 40 small parallel triangles 0.01 apart inside one finest cell of a box
  // some 4000 wide: each is the first hit of a ray cast down from just
  // above it.
  Soup soup;
  soup.Add({-2000, -2000, -2000, 2000, -2000, -2000, -2000, 2000, -2000});
  std::vector<float> xyz;
  for (int i = 0; i < 40; ++i) {
    float const z = 0.01f * float(i);
    for (float p : {0.f, 0.f, z, 0.2f, 0.f, z, 0.f, 0.2f, z}) xyz.push_back(p);
  }
  soup.Add(xyz);
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  ASSERT_EQ(tracer.octree.triangleCount, 41);
  for (int i = 0; i < 40; ++i) {
    for (KXVector3 d : {KXVector3(0, 0, -1), KXVector3(0.001f, 0.002f, -1)}) {
      d.Normalize();
      Hit const h = CastOne(tracer, {KXPoint3(0.05f, 0.05f, 0.01f * float(i) + 0.004f), d, -1});
      ASSERT_EQ(h.hit, 1) << i;
      EXPECT_EQ(h.triangle, i + 1);
      EXPECT_NEAR(h.t, 0.004, 1e-4);
    }
  }
}

TEST(KX3DRayRenderTest, FacesSidesEdgesAndAnyHit) {
  // Two unit-ish squares facing +Z at z = 0 (one-sided) and z = 10
  // (two-sided).
  Soup soup;
  std::vector<float> const square = {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 0, 0, 100, 100, 0, 0, 100, 0};
  std::vector<float> lifted = square;
  for (size_t i = 2; i < lifted.size(); i += 3) lifted[i] = 10;
  soup.Add(square, true);
  soup.Add(lifted, false);
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  struct Case {
    char const* what;
    Cast ray;
    int hit;
    float t;
  } const cases[] = {
      {"from above: the two-sided square first", {KXPoint3(30, 60, 50), KXVector3(0, 0, -1), -1}, 1, 40},
      {"from between, down: the front of the one-sided square", {KXPoint3(30, 60, 5), KXVector3(0, 0, -1), -1}, 1, 5},
      {"from below, up: through the one-sided back to the other", {KXPoint3(30, 60, -5), KXVector3(0, 0, 1), -1}, 1,
       15},
      {"limited short of the first square", {KXPoint3(30, 60, 50), KXVector3(0, 0, -1), 39}, 0, 39},
      {"beside the squares", {KXPoint3(130, 60, 50), KXVector3(0, 0, -1), -1}, 0, -1},
  };
  for (Case const& c : cases) {
    Hit const h = CastOne(tracer, c.ray);
    EXPECT_EQ(h.hit, c.hit) << c.what;
    EXPECT_NEAR(h.t, c.t, 1e-3) << c.what;
    // A slightly tilted ray finds the same (the axis-parallel path against
    // the general one).
    KXVector3 d = c.ray.direction + KXVector3(1e-5f, 2e-5f, 0);
    d.Normalize();
    Hit const tilted = CastOne(tracer, {c.ray.origin, d, c.ray.tMax});
    EXPECT_EQ(tilted.hit, c.hit) << c.what;
    EXPECT_NEAR(tilted.t, c.t, 1e-2) << c.what;
  }
  // Points on the edges u = 0 and u + v = 1 of the lifted square's first
  // triangle, taken from the tracer's own (quantised) vertices, count as hits.
  auto const& table = tracer.octree;
  KX3DRayRender::Triangle const& first = table.triangles[2];
  KXPoint3 const pi = table.vertices[size_t(first.i)], pj = table.vertices[size_t(first.j)],
                 pk = table.vertices[size_t(first.k)];
  for (KXPoint3 const& edge : {pi + (pk - pi) * 0.5f, pj + (pk - pj) * 0.25f}) {
    Hit const h = CastOne(tracer, {edge + KXVector3(0, 0, 10), KXVector3(0, 0, -1), -1});
    EXPECT_EQ(h.hit, 1) << edge.x << " " << edge.y;
    EXPECT_NEAR(h.t, 10, 1e-3);
  }
  // Any-hit stops at a triangle found, not necessarily the nearest; the
  // convenience form reports the nearest.
  Hit const any = CastOne(tracer, {KXPoint3(30, 60, 50), KXVector3(0, 0, -1), -1}, 1);
  EXPECT_EQ(any.hit, 1);
  EXPECT_TRUE(std::fabs(any.t - 40) < 1e-3 || std::fabs(any.t - 50) < 1e-3) << any.t;
  float distance = -1;
  EXPECT_EQ(tracer.Intersect(KXPoint3(30, 60, 50), KXVector3(0, 0, -1), distance, 0), 0);
  EXPECT_NEAR(distance, 40, 1e-3);
}

TEST(KX3DRayRenderTest, ClippingPlanesCutTheScene) {
  Soup soup;
  soup.Add({0, 0, 0, 100, 0, 0, 0, 100, 0});  // z = 0
  soup.Add({0, 0, 50, 100, 0, 50, 0, 100, 50});  // z = 50
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KXPlane below;  // keeps z < 30: -z + 30 > 0
  below.c = -1;
  below.d = 30;
  tracer.clippingPlanes.Add(below);
  struct Case {
    char const* what;
    Cast ray;
    int hit;
    float t;
  } const cases[] = {
      {"from the removed side towards the kept one: t from the start",
       {KXPoint3(10, 10, 80), KXVector3(0, 0, -1), -1}, 1, 80},
      {"from the removed side, moving away", {KXPoint3(10, 10, 80), KXVector3(0, 0, 1), -1}, 0, -1},
      {"limit reached before the plane", {KXPoint3(10, 10, 80), KXVector3(0, 0, -1), 40}, 0, 40},
      {"from the kept side, up: the removed square unseen", {KXPoint3(10, 10, 10), KXVector3(0, 0, 1), -1}, 0, -1},
      {"from the kept side, down", {KXPoint3(10, 10, 10), KXVector3(0, 0, -1), -1}, 1, 10},
  };
  for (Case const& c : cases) {
    Hit const h = CastOne(tracer, c.ray);
    EXPECT_EQ(h.hit, c.hit) << c.what;
    EXPECT_NEAR(h.t, c.t, 1e-3) << c.what;
  }
}

TEST(KX3DRayRenderTest, TablesFollowOpacityAndDropDegenerateTriangles) {
  Soup soup;
  soup.Add({0, 0, 0, 100, 0, 0, 0, 100, 0}, false, 0);       // invisible: no triangle
  soup.Add({0, 0, 10, 100, 0, 10, 0, 100, 10}, false, 0.5f);  // translucent
  soup.Add({0, 0, 20, 50, 0, 20, 100, 0, 20});                // collinear: dropped
  soup.Add({0, 0, 30, 100, 0, 30, 0, 100, 30}, true);         // opaque, one-sided, default material
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  ASSERT_EQ(tracer.octree.triangleCount, 2);
  uint32_t const translucent = tracer.octree.triangles[0].word, opaque = tracer.octree.triangles[1].word;
  EXPECT_TRUE(translucent & KX3DRayRender::Translucent);
  EXPECT_FALSE(translucent & KX3DRayRender::OneSided);
  EXPECT_FALSE(opaque & KX3DRayRender::Translucent);
  EXPECT_TRUE(opaque & KX3DRayRender::OneSided);
  EXPECT_NE(translucent & KX3DRayRender::MaterialMask, opaque & KX3DRayRender::MaterialMask);
  EXPECT_EQ(tracer.materials[opaque & KX3DRayRender::MaterialMask].opacity, 1);
  EXPECT_EQ(tracer.materials[translucent & KX3DRayRender::MaterialMask].opacity, 0.5f);
  Cast const up{KXPoint3(10, 10, -5), KXVector3(0, 0, 1), -1};
  EXPECT_NEAR(CastOne(tracer, up).t, 15, 1e-3);
  Hit const skipping = CastOne(tracer, up, 0, 1);
  EXPECT_EQ(skipping.hit, 0) << "the translucent face skipped, the one-sided face seen from behind";

  // The same scene again keeps the tables and takes the new viewpoint.
  KX3DRayRender::OctreeNode const* root = tracer.octree.root;
  soup.scene.viewpoint.eye = KXPoint3(1, 2, 3);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  EXPECT_EQ(tracer.octree.root, root);
  EXPECT_EQ(tracer.viewpoint.eye.z, 3);

  // An empty scene: every ray misses.
  Soup empty;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&empty.scene)), 0);
  EXPECT_EQ(tracer.octree.triangleCount, 0);
  EXPECT_EQ(CastOne(tracer, up).hit, 0);
}

TEST(KX3DRayRenderTest, FixedSeedGivesTheSameSunDisc) {
  Soup soup;
  soup.Add({0, 0, 0, 100, 0, 0, 0, 100, 0});
  KX3DRayRender a, b;
  a.SetSeed(42);
  b.SetSeed(42);
  ASSERT_EQ(a.SetScene(R<KX3DScene>(&soup.scene)), 0);
  ASSERT_EQ(b.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KXVector3 const s = a.sunDirections[0];
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(a.sunDirections[i].x, b.sunDirections[i].x);
    EXPECT_EQ(a.sunDirections[i].y, b.sunDirections[i].y);
    // Every jittered direction lies within the sun's disc.
    EXPECT_GE(a.sunDirections[i].Dot(s), a.sunRadius[1] - 1e-6f) << i;
  }
  EXPECT_NE(a.sunDirections[1].x, a.sunDirections[2].x);
}

TEST(KX3DRayRenderTest, ProbeCastsRaysThroughAProbeScene) {
  // A square at z = 0; the probe scene's meshes are two-sided.
  KXTest::TempDir dir;
  std::string const scene = dir.File("square.txt");
  std::ofstream(scene) << "material 0 1 0.5 1\n"
                          "tri 0 0 0 100 0 0 100 100 0\n"
                          "tri 0 0 0 100 100 0 0 100 0\n";
  KXTest::RunResult const r = KXTest::Probe({"rt-cast", scene},
                                            "30 60 10 0 0 -1 -1\n"
                                            "30 60 -5 0 0 1 -1\n"
                                            "30 60 10 0 0 -1 9.5\n"
                                            "130 60 10 0 0 -1 -1\n"
                                            "30 60 10 0.6 0 -0.8 -1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 10\n1 5\n0\n0\n1 12.5\n");
  KXTest::RunResult const bad = KXTest::Probe({"rt-cast", scene}, "1 2 3\n");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("rt-cast.BadLine"), std::string::npos) << "[" << bad.err << "][" << bad.out << "]";
}

TEST(KX3DRayRenderTest, EnvironmentsTexturesAndSceneEdits) {
  KX3DRayRender tracer;
  // The built-in environments are read when the tracer takes its first
  // scene, not when it is made.
  EXPECT_EQ(tracer.outsideSky.faces[0].GetWidth(), 0);
  // A material whose texture cannot be read renders with the green stand-in.
  Soup soup;
  KX3DGeometry& g = soup.Add({0, 0, 0, 100, 0, 0, 0, 100, 0}, false, 1);
  KX3DTexture missing(KXString(u"/no/such/texture.png"));
  g.material->texture = R<KX3DTexture>(&missing);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  for (int f = 0; f < KX3DCubeMap::kFaceCount; ++f) {
    EXPECT_GT(tracer.outsideSky.faces[f].GetWidth(), 0) << f;
    EXPECT_GT(tracer.insideEnvironment.faces[f].GetWidth(), 0) << f;
  }
  int const id = tracer.materials[tracer.octree.triangles[0].word & KX3DRayRender::MaterialMask].texture;
  ASSERT_EQ(id, 0);
  EXPECT_EQ(tracer.GetTexture(-1), nullptr);
  KXUIImageMipmap* mipmap = tracer.GetTexture(id);
  ASSERT_NE(mipmap, nullptr);
  ASSERT_GT(mipmap->levels.count, 0);
  KXUIImageData const& level = *mipmap->levels[0];
  EXPECT_EQ(level.GetWidth(), 16);
  EXPECT_EQ(level.At(5, 7).value, 0xFF00FF00u);
  EXPECT_EQ(tracer.GetTexture(id), mipmap) << "made once";

  // An edit of the scene's graph stops the work and drops the scene; an
  // edit of another scene changes nothing.
  Soup other;
  KX3DEvents::ModifiedGraph(R<KX3DScene>(&other.scene));
  EXPECT_EQ(tracer.scene.Get(), &soup.scene);
  EXPECT_EQ(tracer.interrupted.load(), 0);
  KX3DEvents::ModifiedGraph(R<KX3DScene>(&soup.scene));
  EXPECT_EQ(tracer.scene.Get(), nullptr);
  EXPECT_EQ(tracer.interrupted.load(), 1);
  soup.Add({0, 0, 10, 100, 0, 10, 0, 100, 10});
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  EXPECT_EQ(tracer.interrupted.load(), 0);
  EXPECT_EQ(tracer.octree.triangleCount, 2) << "the tables were rebuilt";
  g.material->texture = R<KX3DTexture>();
}

namespace {

// Traces one primary ray; returns TraceRay's result with the colour.
int Trace(KX3DRayRender& tracer, KXPoint3 const& o, KXVector3 d, float* colour, unsigned* counter = nullptr,
          int budget = 4) {
  d.Normalize();
  KX3DRayRender::Ray ray = MakeRay({o, d, -1});
  ray.spread = 0.001f;
  KX3DRayRender::TraceRayArgs args;
  args.ray = &ray;
  args.budget = budget;
  args.sampleCounter = counter;
  int const result = tracer.TraceRay(args);
  for (int c = 0; c < 3; ++c) colour[c] = args.colour[c];
  return result;
}

}  // namespace

TEST(KX3DRayRenderTest, ShadingAmbientSunShadowsAndBackground) {
  // A white floor 1000 wide at z = 0 (default material) and a small roof at
  // z = 100 over the floor's corner near the origin.
  Soup soup;
  soup.Add({-500, -500, 0, 500, -500, 0, 500, 500, 0, -500, -500, 0, 500, 500, 0, -500, 500, 0});
  soup.Add({-100, -100, 100, 0, -100, 100, 0, 0, 100, -100, -100, 100, 0, 0, 100, -100, 0, 100});
  KX3DRayRender tracer;
  tracer.SetSoftShadow(0);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KXVector3 sun(0.3f, 0.2f, -1);
  sun.Normalize();
  tracer.sunDirections[0] = sun;
  float const ambient = 80.0f / 255.0f, lit = ambient + (-sun.z);
  float colour[3];
  struct Case {
    char const* what;
    KXPoint3 target;
    float expected;
  } const cases[] = {
      {"in the sun", KXPoint3(300, 300, 0), lit},
      {"in the roof's shadow", KXPoint3(-50 - 100 * sun.x / sun.z, -50 - 100 * sun.y / sun.z, 0), ambient},
  };
  for (Case const& c : cases) {
    ASSERT_EQ(Trace(tracer, c.target + KXVector3(0, 0, 50), KXVector3(0, 0, -1), colour), 0) << c.what;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], c.expected, 1e-4) << c.what;
  }
  // A ray that leaves the scene: transparent background for primary rays,
  // the sky otherwise (its texels, not black), black with the sun set.
  tracer.SetBackground(KX3DRayRender::BackgroundTransparent);
  EXPECT_EQ(Trace(tracer, KXPoint3(300, 300, 10), KXVector3(0, 0, 1), colour), 1);
  tracer.SetBackground(KX3DRayRender::BackgroundAmbient);
  ASSERT_EQ(Trace(tracer, KXPoint3(300, 300, 10), KXVector3(0, 0, 1), colour), 0);
  EXPECT_GT(colour[0] + colour[1] + colour[2], 0.1f);
  tracer.sunDirections[0] = KXVector3(0, 0, 1);
  ASSERT_EQ(Trace(tracer, KXPoint3(300, 300, 10), KXVector3(0, 0, 1), colour), 0);
  EXPECT_EQ(colour[0] + colour[1] + colour[2], 0) << "night: no sky";
  ASSERT_EQ(Trace(tracer, KXPoint3(300, 300, 50), KXVector3(0, 0, -1), colour), 0);
  EXPECT_NEAR(colour[0], ambient, 1e-5) << "night: ambient only";
}

TEST(KX3DRayRenderTest, SoftShadowSamplesAndMirrors) {
  Soup soup;
  KX3DGeometry& floor = soup.Add({-500, -500, 0, 500, -500, 0, 500, 500, 0, -500, -500, 0, 500, 500, 0, -500, 500, 0},
                                 false, 1);
  // A wall standing at x = 200 facing the mirror floor.
  soup.Add({200, -500, 0, 200, 500, 0, 200, 500, 400, 200, -500, 0, 200, 500, 400, 200, -500, 400});
  KX3DRayRender tracer;
  struct Samples {
    float softShadow;
    unsigned rays;
  } const samples[] = {{0.2f, 10}, {0.01f, 1}, {0, 1}};
  for (Samples const& s : samples) {
    tracer.SetSoftShadow(s.softShadow);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
    unsigned counter = 0;
    float colour[3];
    ASSERT_EQ(Trace(tracer, KXPoint3(-300, 0, 50), KXVector3(0, 0, -1), colour, &counter), 0);
    EXPECT_EQ(counter, s.rays) << "soft shadow " << s.softShadow;
  }
  // The floor becomes a mirror: at budget 1 its reflection is the sky, with
  // budget left it is the wall.
  floor.material->reflection = 1;
  floor.material->roughness = 0;
  KX3DRayRender mirror;
  mirror.SetSoftShadow(0);
  ASSERT_EQ(mirror.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KXVector3 const down(1, 0, -1), up(1, 0, 1);
  float plain[3], sky[3], once[3], deeper[3];
  floor.material->reflection = 0;
  KX3DRayRender matte;
  matte.SetSoftShadow(0);
  ASSERT_EQ(matte.SetScene(R<KX3DScene>(&soup.scene)), 0);
  ASSERT_EQ(Trace(matte, KXPoint3(-100, 0, 50), down, plain), 0);
  ASSERT_EQ(Trace(matte, KXPoint3(-50, 0, 0.1f), up, sky, nullptr, 0), 0);  // budget 0: the environment
  ASSERT_EQ(Trace(mirror, KXPoint3(-100, 0, 50), down, once, nullptr, 1), 0);
  ASSERT_EQ(Trace(mirror, KXPoint3(-100, 0, 50), down, deeper), 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(once[c], plain[c] + sky[c], 1e-3) << c;
  EXPECT_GT(std::fabs(deeper[0] - once[0]) + std::fabs(deeper[2] - once[2]), 1e-3) << "the wall, not the sky";
}

TEST(KX3DRayRenderTest, TilesComeInRowsOfSixtyFour) {
  std::vector<KX3DRayRender::TileRect> const tiles = KX3DRayRender::GetTiles(130, 70);
  int const expected[][4] = {{0, 0, 64, 64}, {64, 0, 64, 64}, {128, 0, 2, 64},
                             {0, 64, 64, 6}, {64, 64, 64, 6}, {128, 64, 2, 6}};
  ASSERT_EQ(tiles.size(), 6u);
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i].left, expected[i][0]) << i;
    EXPECT_EQ(tiles[i].top, expected[i][1]) << i;
    EXPECT_EQ(tiles[i].width, expected[i][2]) << i;
    EXPECT_EQ(tiles[i].height, expected[i][3]) << i;
  }
}

namespace {

// A floor covering x <= edge at z = 0 under an eye at (0, 0, 100) looking
// straight down (up +Y): the image's middle column boundary sees x = 0.
struct HalfFloor {
  Soup soup;
  explicit HalfFloor(float edge) {
    soup.Add({-1000, -1000, 0, edge, -1000, 0, edge, 1000, 0, -1000, -1000, 0, edge, 1000, 0, -1000, 1000, 0});
    soup.scene.viewpoint.eye = KXPoint3(0, 0, 100);
    soup.scene.viewpoint.sight = KXVector3(0, 0, -1);
    soup.scene.viewpoint.up = KXVector3(0, 1, 0);
    soup.scene.viewpoint.fov = 0.5f;
  }
};

}  // namespace

TEST(KX3DRayRenderTest, CoverageDistanceAndSamples) {
  int const W = 16, H = 8;
  float const k = std::tan(0.25f) / (H / 2.0f);
  // The floor's edge halfway through column W/2: with 2 x 2 samples, half of
  // them leave the scene there.
  HalfFloor scene(0.5f * k * 100);
  struct Case {
    int antialiasing;
    KX3DRayRender::BackgroundMode background;
    float edgeCoverage;  // column W/2
    float beyond;        // coverage of column W/2 + 2
    float beyondDistance;
  } const cases[] = {
      {2, KX3DRayRender::BackgroundTransparent, 0.5f, 0, -1},
      {0, KX3DRayRender::BackgroundTransparent, 0, 0, -1},   // one sample, at the pixel's centre: beyond the edge
      {-3, KX3DRayRender::BackgroundTransparent, 0, 0, -1},
      {2, KX3DRayRender::BackgroundAmbient, 1, 1, 0},        // the sky counts, at distance 0
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "antialiasing " << c.antialiasing << " background " << c.background);
    KX3DRayRender tracer;
    tracer.SetAntialiasing(c.antialiasing);
    tracer.SetBackground(c.background);
    tracer.SetSoftShadow(0);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&scene.soup.scene)), 0);
    KXUIHDRImage image;
    ASSERT_EQ(image.Create(W, H, 3), 0);
    ASSERT_EQ(tracer.Render(image), 0);
    float const* distance = image.GetLayer(0);
    float const* coverage = image.GetLayer(1);
    for (int y = 0; y < H; ++y) {
      EXPECT_EQ(coverage[0 + y * W], 1);
      // Layer 0 holds the nearest sample's distance.
      int const n = std::max(1, c.antialiasing);
      float nearest = INFINITY;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          float const X = (j + 0.5f) / float(n) - W / 2, Y = H / 2 - (float(y) + (i + 0.5f) / float(n));
          nearest = std::min(nearest, 100 * std::sqrt(1 + (X * X + Y * Y) * k * k));
        }
      EXPECT_NEAR(distance[0 + y * W], nearest, 1e-2);
      EXPECT_EQ(coverage[W / 2 + y * W], c.edgeCoverage);
      EXPECT_EQ(coverage[W / 2 + 2 + y * W], c.beyond);
      EXPECT_EQ(distance[W / 2 + 2 + y * W], c.beyondDistance);
      if (c.edgeCoverage == 0.5f) {
        // The average of the samples that hit: the floor's colour.
        EXPECT_NEAR(image.At(W / 2, y).r, image.At(W / 2 - 2, y).r, 1e-5);
      }
    }
  }
}

TEST(KX3DRayRenderTest, SphericCameraCoversTheSphere) {
  // The eye inside a closed box: with a field of view of pi, an image twice
  // as wide as high sees a wall in every pixel.
  Soup soup;
  std::vector<float> box;
  float const lo = -100, hi = 100;
  auto quad = [&](KXPoint3 a, KXPoint3 b, KXPoint3 c, KXPoint3 d) {
    for (KXPoint3 p : {a, b, c, a, c, d}) box.insert(box.end(), {p.x, p.y, p.z});
  };
  quad({lo, lo, lo}, {hi, lo, lo}, {hi, hi, lo}, {lo, hi, lo});
  quad({lo, lo, hi}, {hi, lo, hi}, {hi, hi, hi}, {lo, hi, hi});
  quad({lo, lo, lo}, {hi, lo, lo}, {hi, lo, hi}, {lo, lo, hi});
  quad({lo, hi, lo}, {hi, hi, lo}, {hi, hi, hi}, {lo, hi, hi});
  quad({lo, lo, lo}, {lo, hi, lo}, {lo, hi, hi}, {lo, lo, hi});
  quad({hi, lo, lo}, {hi, hi, lo}, {hi, hi, hi}, {hi, lo, hi});
  soup.Add(box);
  soup.scene.viewpoint.eye = KXPoint3(10, -20, 5);
  soup.scene.viewpoint.sight = KXVector3(1, 0, 0);
  soup.scene.viewpoint.up = KXVector3(0, 0, 1);
  soup.scene.viewpoint.fov = 3.14159265f;
  KX3DRayRender tracer;
  tracer.SetProjection(KX3DRayRender::Spheric);
  tracer.SetBackground(KX3DRayRender::BackgroundTransparent);
  tracer.SetAntialiasing(1);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KXUIHDRImage image;
  ASSERT_EQ(image.Create(64, 32, 3), 0);
  ASSERT_EQ(tracer.Render(image), 0);
  float const* coverage = image.GetLayer(1);
  for (int i = 0; i < 64 * 32; ++i) ASSERT_EQ(coverage[i], 1) << i;
  // The top row looks straight up, to the ceiling 95 above the eye.
  EXPECT_NEAR(image.GetLayer(0)[32], 95, 1);
}

TEST(KX3DRayRenderTest, FixedSeedsRenderTheSameWhateverTheWorkers) {
  // Soft shadows and a glossy floor draw from the generators.
  HalfFloor scene(1000);
  scene.soup.Add({-20, -20, 30, 20, -20, 30, 20, 20, 30});
  KX3DMaterial glossy;
  glossy.diffusion = 0.5f;
  glossy.reflection = 0.6f;
  glossy.roughness = 0.5f;
  scene.soup.geometries[0]->material = R<KX3DMaterial>(&glossy);
  std::vector<std::vector<float>> pictures;
  for (int workers : {1, 4}) {
    KX3DRayRender tracer;
    tracer.SetSeed(77);
    tracer.SetWorkerCount(workers);
    tracer.SetSoftShadow(0.2f);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&scene.soup.scene)), 0);
    KXUIHDRImage image;
    ASSERT_EQ(image.Create(70, 66, 3), 0);
    ASSERT_EQ(tracer.Render(image), 0);
    std::vector<float> values;
    for (int i = 0; i < 70 * 66; ++i) {
      KXUIFColor const& p = image.GetPixels()[i];
      values.insert(values.end(), {p.r, p.g, p.b, image.GetLayer(0)[i], image.GetLayer(1)[i]});
    }
    pictures.push_back(values);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  scene.soup.geometries[0]->material = R<KX3DMaterial>();
}

TEST(KX3DRayRenderTest, ThumbnailsAndMissingScenes) {
  KXUIImageData image;
  ASSERT_EQ(image.Create(8, 8), 0);
  EXPECT_EQ(KX3DRayRender::GenerateThumbnail(R<KX3DScene>(), image), 1);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "GenerateThumbnail.NoScene");
  KX3DRayRender tracer;
  KXUIHDRImage hdr;
  ASSERT_EQ(hdr.Create(4, 4, 3), 0);
  EXPECT_EQ(tracer.Render(hdr), 1);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Render.NoScene");
  // Alpha from coverage: the floor fills the left half only.
  HalfFloor scene(0);
  ASSERT_EQ(KX3DRayRender::GenerateThumbnail(R<KX3DScene>(&scene.soup.scene), image), 0);
  EXPECT_EQ(image.At(1, 4).value >> 24, 255u);
  EXPECT_EQ(image.At(6, 4).value >> 24, 0u);
}

TEST(KX3DRayRenderTest, ProbeTraceLayersAgreeWithNumpyRayCast) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  std::string const scene = dir.File("scene.txt"), raw = dir.File("out.raw");
  std::ofstream(scene) << "view 0 -500 300 0 0.8574929 -0.5144958 0.1 0 1 0.6\n"
                          "material 0 0 1 1\n"
                          "tri -200 -200 0 200 -200 0 200 200 0\n"
                          "tri -200 -200 0 200 200 0 -200 200 0\n"
                          "material 0.3 1 0.5 1\n"
                          "tri -50 -50 50 50 -50 50 40 60 120\n";
  KXTest::RunResult const ours = KXTest::Probe({"rt-trace", scene, "48", "36", "2", raw, "3"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  // The camera of the tracer: k = tan(fov/2) / (H/2), right = D x Up and
  // up = right x D scaled by k, n x n samples per pixel at (i + 0.5) / n;
  // two-sided Moller-Trumbore against every triangle.
  std::string const script = R"(
import sys, numpy as np
scene, raw, W, H, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
tris = []
for line in open(scene):
    w = line.split()
    if w and w[0] == 'view': v = np.array(list(map(float, w[1:])))
    if w and w[0] == 'tri': tris.append(np.array(list(map(float, w[1:]))).reshape(3, 3))
E, D, Up, fov = v[0:3], v[3:6] / np.linalg.norm(v[3:6]), v[6:9], v[9]
k = np.tan(fov / 2) / (H / 2)
R = np.cross(D, Up); R = R / np.linalg.norm(R); U = np.cross(R, D); U = U / np.linalg.norm(U)
R, U = R * k, U * k
y, x, i, j = np.meshgrid(np.arange(H), np.arange(W), np.arange(n), np.arange(n), indexing='ij')
X = x + (j + 0.5) / n - W / 2
Y = H / 2 - (y + (i + 0.5) / n)
d = X[..., None] * R + Y[..., None] * U + D
d = d / np.linalg.norm(d, axis=-1, keepdims=True)
best = np.full(X.shape, np.inf)
for t in tris:
    e1, e2 = t[1] - t[0], t[2] - t[0]
    p = np.cross(d, e2); det = p @ e1
    ok = np.abs(det) > 1e-12
    inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
    s = E - t[0]
    u = (p @ s) * inv
    q = np.cross(s, e1)
    vv = (d @ q) * inv
    tt = (q @ e2) * inv
    hit = ok & (u >= 0) & (vv >= 0) & (u + vv <= 1) & (tt > 0)
    best = np.where(hit & (tt < best), tt, best)
hits = np.isfinite(best)
cov = hits.reshape(H, W, n * n).mean(axis=2)
near = np.where(hits, best, np.inf).reshape(H, W, n * n).min(axis=2)
near = np.where(np.isfinite(near), near, -1)
a = np.fromfile(raw, '<f4').reshape(H, W, 5)
covd = np.abs(a[:, :, 4] - cov) > 1e-6
both = (cov == 1) & (a[:, :, 4] == 1)
reld = np.abs(a[:, :, 3] - near)[both] / near[both]
print(int(covd.sum()), int(both.sum()), float(reld.max()), int((cov > 0).sum()), int((cov < 1).sum()))
)";
  KXTest::RunResult const theirs = KXTest::Run({"/usr/bin/python3", "-c", script, scene, raw, "48", "36", "2"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  std::istringstream words(theirs.out);
  int coverageDiffers = -1, covered = 0, seen = 0, uncovered = 0;
  double distanceError = 1;
  words >> coverageDiffers >> covered >> distanceError >> seen >> uncovered;
  EXPECT_GT(covered, 200);
  EXPECT_GT(uncovered, 100) << "the scene must leave part of the picture empty";
  EXPECT_LE(coverageDiffers, 48 * 36 / 200) << "coverage differs on under 0.5% of the pixels";
  EXPECT_LT(distanceError, 1e-4) << theirs.out;
}

TEST(KX3DRayRenderTest, FlatLitBoxesAgreeWithPovRay) {
  // Grey boxes under the sun straight overhead (the probe scene has no
  // location): ambient 80/255 plus N.L with hard shadows, the model POV-Ray
  // renders with a parallel light, ambient_light 1 and finish { ambient
  // 0.3137 diffuse 1 }. A slab floats over the floor and shadows it. Lit
  // colours stay below 1 so that POV-Ray's PNG does not clip them.
  KX_REQUIRE_PROGRAM("povray", "povray");
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir dir;
  struct Box {
    float lo[3], hi[3], grey;
  } const boxes[] = {
      {{-300, -300, -10}, {300, 300, 0}, 0.6f},
      {{-150, -120, 0}, {-30, 0, 110}, 0.7f},
      {{20, -60, 120}, {160, 60, 140}, 0.45f},
      {{60, 100, 0}, {140, 180, 60}, 0.3f},
  };
  std::ostringstream text;
  text << "view 60 -520 330 -0.1 0.85 -0.52 0 0 1 0.62\n";
  int const faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (Box const& b : boxes) {
    text << "material 0 0 " << b.grey << " 1\n";
    auto corner = [&](int i) {
      std::ostringstream c;
      c << (i & 1 ? b.hi : b.lo)[0] << " " << (i & 2 ? b.hi : b.lo)[1] << " " << (i & 4 ? b.hi : b.lo)[2] << " ";
      return c.str();
    };
    for (auto const& f : faces) {
      text << "tri " << corner(f[0]) << corner(f[1]) << corner(f[2]) << "\n";
      text << "tri " << corner(f[0]) << corner(f[2]) << corner(f[3]) << "\n";
    }
  }
  std::string const scene = dir.File("scene.txt"), raw = dir.File("ours.raw");
  KXTest::WriteFile(scene, text.str());
  KXTest::RunResult const ours = KXTest::Probe({"rt-trace", scene, "200", "150", "1", raw});
  ASSERT_EQ(ours.status, 0) << ours.err;
  // The same triangles and camera in POV-Ray's terms: the ray of image
  // coordinates (x, y) in -0.5..0.5 is direction + x right + y up, so the
  // tracer's camera is given as vectors (no look_at, so no handedness flip).
  std::string const script = R"(
import sys, subprocess, numpy as np
from PIL import Image
folder, W, H = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
v = None; groups = []
for line in open(folder + '/scene.txt'):
    w = line.split()
    if w[0] == 'view': v = np.array(list(map(float, w[1:])))
    if w[0] == 'material': groups.append((float(w[3]), []))
    if w[0] == 'tri': groups[-1][1].append(np.array(list(map(float, w[1:]))).reshape(3, 3))
E, D, Up, fov = v[0:3], v[3:6] / np.linalg.norm(v[3:6]), v[6:9], v[9]
k = np.tan(fov / 2) / (H / 2)
R = np.cross(D, Up); R = R / np.linalg.norm(R); U = np.cross(R, D); U = U / np.linalg.norm(U)
vec = lambda a: '<%.9g, %.9g, %.9g>' % tuple(a)
with open(folder + '/scene.pov', 'w') as f:
    f.write('#version 3.7;\nglobal_settings { assumed_gamma 1.0 ambient_light rgb <1, 1, 1> }\n')
    f.write('background { rgbt <0, 0, 0, 1> }\n')
    f.write('camera { perspective location %s direction %s right %s up %s }\n' % (vec(E), vec(D), vec(R * k * W), vec(U * k * H)))
    f.write('light_source { <0, 0, 1000000> color rgb <1, 1, 1> parallel point_at <0, 0, 0> }\n')
    for grey, tris in groups:
        f.write('union {\n')
        for t in tris: f.write('triangle { %s, %s, %s }\n' % (vec(t[0]), vec(t[1]), vec(t[2])))
        f.write('texture { pigment { rgb <%g, %g, %g> } finish { ambient 0.31372549 diffuse 1 specular 0 phong 0 } } }\n' % (grey, grey, grey))
run = subprocess.run(['povray', '+Iscene.pov', '+Opov.png', '+W%d' % W, '+H%d' % H, '+FN8', '+UA', '-A', '-D', '-P',
                      'File_Gamma=1.0'], cwd=folder, capture_output=True, text=True)
if run.returncode != 0: sys.exit(run.stderr)
p = np.array(Image.open(folder + '/pov.png').convert('RGBA')).astype(float) / 255
a = np.fromfile(folder + '/ours.raw', '<f4').reshape(H, W, 5)
povCover, ourCover = p[:, :, 3] > 0.5, a[:, :, 4] > 0.5
# Flat pixels: covered by both with a 3 x 3 neighbourhood of one colour in ours.
c = a[:, :, 0]
pad = np.pad(c, 1, mode='edge')
spread = np.max([np.abs(pad[1 + dy:H + 1 + dy, 1 + dx:W + 1 + dx] - c) for dy in (-1, 0, 1) for dx in (-1, 0, 1)], axis=0)
flat = povCover & ourCover & (spread < 1e-4)
flat[0, :] = flat[-1, :] = flat[:, 0] = flat[:, -1] = False
close = np.abs(p[:, :, :3] - a[:, :, :3]).max(axis=2) <= 3 / 255
shadowed = flat & (np.abs(c - 0.6 * 80 / 255) < 1e-3)
print(int((povCover != ourCover).sum()), int(ourCover.sum()), int(flat.sum()), int((flat & close).sum()), int(shadowed.sum()))
)";
  KXTest::RunResult const theirs = KXTest::Run({"/usr/bin/python3", "-c", script, dir.Path(), "200", "150"});
  ASSERT_EQ(theirs.status, 0) << theirs.err << theirs.out;
  std::istringstream words(theirs.out);
  int differ = -1, covered = 0, flat = 0, close = 0, shadowed = 0;
  words >> differ >> covered >> flat >> close >> shadowed;
  EXPECT_GT(covered, 200 * 150 / 2) << theirs.out;
  EXPECT_LT(differ, 200 * 150 / 200) << "coverage differs on under 0.5% of the pixels: " << theirs.out;
  EXPECT_GT(flat, 200 * 150 / 3) << theirs.out;
  EXPECT_GE(close, flat * 98 / 100) << "flat pixels within 3/255: " << theirs.out;
  EXPECT_GT(shadowed, 100) << "the slab's shadow on the floor: " << theirs.out;
}

TEST(KX3DRayRenderTest, EnvironmentMapFromTheEye) {
  // A red floor under the eye: the face looking down (-Z) sees it in every
  // texel, the face looking up (+Z) sees the sky.
  Soup soup;
  KX3DGeometry& floor = soup.Add({-500, -500, 0, 500, -500, 0, 500, 500, 0, -500, -500, 0, 500, 500, 0, -500, 500, 0},
                                 false, 1);
  floor.material->hue = 0;
  floor.material->saturation = 1;
  floor.material->diffusion = 0.5f;
  soup.scene.viewpoint.eye = KXPoint3(0, 0, 50);
  soup.scene.viewpoint.sight = KXVector3(0.6f, 0.8f, 0);
  soup.scene.viewpoint.fov = 0.9f;
  KX3DViewpoint const before = soup.scene.viewpoint;
  KX3DCubeMap map;
  ASSERT_EQ(map.CreateEnvMap(R<KX3DScene>(&soup.scene), 8), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, soup.scene.viewpoint, before);
  for (int f = 0; f < KX3DCubeMap::kFaceCount; ++f) {
    EXPECT_EQ(map.faces[f].GetWidth(), 8) << f;
    EXPECT_EQ(map.faces[f].GetHeight(), 8) << f;
  }
  auto red = [](KXUIColor c) { return ((c.value >> 16) & 255) > 2 * ((c.value >> 8) & 255) + 10; };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_TRUE(red(map.faces[5].At(x, y))) << x << " " << y;
      EXPECT_FALSE(red(map.faces[4].At(x, y))) << x << " " << y;
    }
  // +X looks along the horizon with up -Y: its image's right is D x up =
  // -Z, so the floor fills the right half of every row.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(red(map.faces[0].At(x, y)), x >= 4) << x << " " << y;
  // Each failure's text is found: the size's in the cube map's dictionary,
  // the tracer's limit in the tracer's.
  auto expectText = [](char16_t const* id) {
    KXTList<KXString> ids, messages;
    KXError::GetLastError().GetErrorStack(ids, messages);
    ASSERT_GE(messages.count, 1);
    EXPECT_EQ(ids[0], KXString(id));
    EXPECT_NE(KXTest::Utf8(messages[0]).substr(0, 7), "Error [") << KXTest::Utf8(messages[0]);
  };
  EXPECT_EQ(map.CreateEnvMap(R<KX3DScene>(&soup.scene), 0), 1);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "CreateEnvMap.BadSize");
  expectText(u"KX3DCubeMap/Error.CreateEnvMap.BadSize");
  // Faces the tracer cannot render: the tracer's error, the viewpoint back.
  EXPECT_EQ(map.CreateEnvMap(R<KX3DScene>(&soup.scene), 20000), 1);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Render.TooLarge");
  expectText(u"KX3DRayRender/Error.Render.TooLarge");
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, soup.scene.viewpoint, before);
}

TEST(KX3DRayRenderTest, TextureAlphaCutsHolesOrMakesSurfacesTransparent) {
  // A fully transparent blue texture on a square at z = 10 above a white
  // floor at z = 0, seen from above.
  KXUIImageData pixels;
  ASSERT_EQ(pixels.Create(4, 4), 0);
  (void)pixels.Fill(KXUIColor(0x000000FFu));
  KXUIImage picture;
  ASSERT_EQ(picture.SetImageData(pixels), 0);
  KX3DTexture texture(picture);
  struct Case {
    float opacity;
    float distance;  // the summed hit distances of the primary ray
  } const cases[] = {
      {1, 50},      // a hole: the ray goes on to the floor, the square's distance included
      {0.99f, 40},  // alpha 0 makes the surface fully transparent: the floor shows through a child ray
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "opacity " << c.opacity);
    Soup soup;
    soup.Add({-500, -500, 0, 500, -500, 0, 500, 500, 0, -500, -500, 0, 500, 500, 0, -500, 500, 0});
    KX3DGeometry& square = soup.Add({-50, -50, 10, 50, -50, 10, 50, 50, 10, -50, -50, 10, 50, 50, 10, -50, 50, 10},
                                    false, c.opacity);
    square.material->diffusion = 1;
    square.material->texture = R<KX3DTexture>(&texture);
    KX3DRayRender tracer;
    tracer.SetSoftShadow(0);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
    tracer.sunDirections[0] = KXVector3(0, 0, 1);  // night: ambient only
    KX3DRayRender::Ray ray = MakeRay({KXPoint3(1, 2, 50), KXVector3(0, 0, -1), -1});
    ray.spread = 0.001f;
    KX3DRayRender::TraceRayArgs args;
    args.ray = &ray;
    ASSERT_EQ(tracer.TraceRay(args), 0);
    EXPECT_NEAR(args.hitDistance, c.distance, 0.2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(args.colour[k], 80.0f / 255.0f, 1e-4) << "the white floor, ambient";
    square.material->texture = R<KX3DTexture>();
  }
}

namespace {

// A room A = [0, 1000] x [0, 1000] x [0, 300] (a visibility cell) with a
// floor reaching beyond it and a roof at z = 300 with a 200 x 200 skylight
// over the middle (an opening to the outside). Room B beyond x = 1000
// shares an interior door with A; a shut hatch sits in A's roof too. The
// sun shines straight down (no location). Every face's normal points up.
struct PhotonRoom {
  Soup soup;
  KX3DCellManager* cells = new KX3DCellManager;
  KX3DGeometryVisu* roomA = BoxMesh(KXPoint3(0, 0, 0), KXPoint3(1000, 1000, 300));
  KX3DGeometryVisu* roomB = BoxMesh(KXPoint3(1000, 0, 0), KXPoint3(2000, 1000, 300));
  KX3DGeometryVisu* skylight = RectMesh(KXPoint3(400, 400, 300), KXVector3(200, 0, 0), KXVector3(0, 200, 0));
  KX3DGeometryVisu* door = RectMesh(KXPoint3(1000, 400, 0), KXVector3(0, 200, 0), KXVector3(0, 0, 200));
  KX3DGeometryVisu* hatch = RectMesh(KXPoint3(100, 100, 300), KXVector3(200, 0, 0), KXVector3(0, 200, 0));

  static void Quad(std::vector<float>& xyz, float x0, float y0, float x1, float y1, float z) {
    for (float v : {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z}) xyz.push_back(v);
  }

  explicit PhotonRoom(bool roof = true) {
    std::vector<float> floor, top;
    Quad(floor, -500, -500, 2500, 1500, 0);
    soup.Add(floor);
    if (roof) {
      Quad(top, 0, 0, 1000, 400, 300);
      Quad(top, 0, 600, 1000, 1000, 300);
      Quad(top, 0, 400, 400, 600, 300);
      Quad(top, 600, 400, 1000, 600, 300);
      soup.Add(top);
    }
    int found = 0;
    KX3DCellManager::Cell* a = cells->cells.GetCreate(R<KX3DGeometryVisu>(roomA), found);
    for (KX3DGeometryVisu* g : {skylight, door, hatch}) a->gateKeys.Add(R<KX3DGeometryVisu>(g));
    cells->cells.GetCreate(R<KX3DGeometryVisu>(roomB), found)->gateKeys.Add(R<KX3DGeometryVisu>(door));
    cells->gates.GetCreate(R<KX3DGeometryVisu>(skylight), found)->cell1 = R<KXObject>(roomA);
    KX3DCellManager::Gate* d = cells->gates.GetCreate(R<KX3DGeometryVisu>(door), found);
    d->cell1 = R<KXObject>(roomA);
    d->cell2 = R<KXObject>(roomB);
    KX3DCellManager::Gate* h = cells->gates.GetCreate(R<KX3DGeometryVisu>(hatch), found);
    h->cell2 = R<KXObject>(roomA);
    h->closed = 1;
    soup.scene.cellManager = R<KX3DCellManager>(cells);
    soup.scene.viewpoint.eye = KXPoint3(500, 500, 150);
    soup.scene.viewpoint.sight = KXVector3(1, 0, 0);
    soup.scene.viewpoint.up = KXVector3(0, 0, 1);
  }
  ~PhotonRoom() {
    soup.scene.cellManager = R<KX3DCellManager>();
    delete cells;
  }
};

// The photons of the sun (on the floor) and of the sky (under the
// skylight), told apart by their height.
struct PhotonCounts {
  int sun = 0, sky = 0;
  double sunEnergy = 0, skyEnergy = 0;
};
PhotonCounts CountPhotons(KX3DRayRender const& tracer) {
  PhotonCounts counts;
  for (KX3DRayRender::Photon const& p : tracer.photons) {
    if (std::fabs(p.position[2] - 1) < 1e-3f && p.direction[2] == 1) {
      ++counts.sun;
      counts.sunEnergy += p.colour[0];
    } else if (std::fabs(p.position[2] - 250) < 1e-3f && p.direction[2] == -1) {
      ++counts.sky;
      counts.skyEnergy += p.colour[0];
    }
  }
  return counts;
}

}  // namespace

TEST(KX3DRayRenderTest, PhotonsComeFromLightSourcesAndTheEyeRoomsOpenings) {
  PhotonRoom room;
  // A point light at (0, 0, 0) of its own, placed at (300, 700, 250).
  KX3DLightSourcePoint* lamp = new KX3DLightSourcePoint;
  lamp->SetLight(KXUIFColor(0.5f, 0.25f, 1));
  KXTransform3 place;
  place(3, 0) = 300, place(3, 1) = 700, place(3, 2) = 250;
  room.soup.root.children.Add(KX3DReference(R<KX3DObject>(lamp), place));

  // The sun grid: (n + 1)^2 rays 2r / n apart over the skylight's sphere
  // (r = 100 sqrt 2), n = floor(sqrt(8 count)); those through the skylight
  // light the floor inside the room. Its photons carry the sunlight of the
  // skylight's area whatever the count; the sky's carry 0.4 per unit area.
  auto throughSkylight = [](int count) {
    int const n = int(std::floor(std::sqrt(8.0 * count)));
    double const r = 100 * std::sqrt(2.0), m = 2 * r / n;
    int inside = 0;
    for (int i = 0; i <= n; ++i) inside += std::fabs(-r + i * m) < 100;
    return inside * inside;
  };
  struct Case {
    char const* what;
    KXPoint3 eye;
    int count;
    bool night;
    int sun, sky;
  } const cases[] = {
      {"day, eye in the room", {500, 500, 150}, 100, false, throughSkylight(100), 4},
      {"more photons", {500, 500, 150}, 1000, false, throughSkylight(1000), 40},
      {"too few for the sky", {500, 500, 150}, 24, false, throughSkylight(24), 0},
      {"night", {500, 500, 150}, 100, true, 0, 0},
      {"eye in the next room", {1500, 500, 150}, 100, false, 0, 0},
      {"eye outside", {500, 500, 1000}, 100, false, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    room.soup.scene.viewpoint.eye = c.eye;
    KX3DRayRender tracer;
    tracer.SetPhotonCount(c.count);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&room.soup.scene)), 0);
    if (c.night) tracer.sunDirections[0] = KXVector3(0, 0, 1);
    ASSERT_EQ(tracer.SendPhotons(), 0);
    PhotonCounts const counts = CountPhotons(tracer);
    EXPECT_EQ(counts.sun, c.sun);
    EXPECT_EQ(counts.sky, c.sky);
    EXPECT_EQ(int(tracer.photons.size()), c.sun + c.sky) << "no other photon";
    if (c.count >= 100 && c.sun > 0) {
      EXPECT_NEAR(counts.sunEnergy, 200 * 200 * 0.64, 200 * 200 * 0.64 * 0.1);
    }
    if (c.sky > 0) {
      EXPECT_NEAR(counts.skyEnergy, 200 * 200 * 0.4, 1);
    }
    EXPECT_EQ(tracer.openingSunPoints.size(), c.sun > 0 ? 1u : 0u);
    // The light source's point, placed by its reference, in every case.
    ASSERT_EQ(tracer.pointLights.size(), 1u);
    EXPECT_FLOAT_EQ(tracer.pointLights[0].position[0], 300);
    EXPECT_FLOAT_EQ(tracer.pointLights[0].position[1], 700);
    EXPECT_FLOAT_EQ(tracer.pointLights[0].position[2], 250);
    EXPECT_FLOAT_EQ(tracer.pointLights[0].colour[2], 1000000);
    // A second call makes the same lights again, not more.
    std::vector<KX3DRayRender::Photon> const first = tracer.photons;
    ASSERT_EQ(tracer.SendPhotons(), 0);
    ASSERT_EQ(tracer.photons.size(), first.size());
    EXPECT_TRUE(first.empty() ||
                std::memcmp(tracer.photons.data(), first.data(), first.size() * sizeof(first[0])) == 0);
    EXPECT_EQ(tracer.pointLights.size(), 1u);
    // A new count drops the photons; the same count keeps them.
    tracer.SetPhotonCount(c.count);
    EXPECT_EQ(tracer.photons.size(), first.size());
    tracer.SetPhotonCount(c.count + 1);
    EXPECT_TRUE(tracer.photons.empty());
  }
  // Sunlight falling into the cut-out holes of the floor's texture lights
  // nothing there.
  KXUIImageData clear;
  ASSERT_EQ(clear.Create(4, 4), 0);
  (void)clear.Fill(KXUIColor(0x00FFFFFFu));
  KXUIImage picture;
  ASSERT_EQ(picture.SetImageData(clear), 0);
  KX3DTexture holes(picture);
  KX3DMaterial cutOut;
  cutOut.diffusion = 1;
  cutOut.texture = R<KX3DTexture>(&holes);
  room.soup.geometries[0]->material = R<KX3DMaterial>(&cutOut);
  room.soup.scene.viewpoint.eye = KXPoint3(500, 500, 150);
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&room.soup.scene)), 0);
  ASSERT_EQ(tracer.SendPhotons(), 0);
  EXPECT_EQ(CountPhotons(tracer).sun, 0);
  EXPECT_EQ(CountPhotons(tracer).sky, 4);
  room.soup.geometries[0]->material = R<KX3DMaterial>();
  cutOut.texture = R<KX3DTexture>();  // the material owns its texture otherwise
  room.soup.root.children.Remove(room.soup.root.children.GetCount() - 1);
  delete lamp;
}

TEST(KX3DRayRenderTest, IndirectLightOfPhotonsAndPointLights) {
  // One wall at x = 50 between the receiver at the origin (normal +Z) and
  // the lights at x = 100.
  Soup soup;
  soup.Add({50, -10, -10, 50, 10, -10, 50, 10, 30, 50, -10, -10, 50, 10, 30, 50, -10, 30});
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  KX3DRayRender::Photon photon;
  photon.colour[0] = 1000, photon.colour[1] = 2000, photon.colour[2] = 3000;
  photon.direction[2] = -1;
  KX3DRayRender::PointLight lamp;
  lamp.colour[0] = lamp.colour[1] = lamp.colour[2] = 5000;
  KXUIFColor colour;
  KXPoint3 const point(0, 0, 0);
  KXVector3 const up(0, 0, 1);
  // From Q = point + normal = (0, 0, 1): a photon at (0, 0, 11) lights with
  // a b / |L|^4 = 10 * 10 / 10^4, clamped at 400 when the clamp is larger.
  struct Case {
    char const* what;
    float position[3];
    float direction;
    float clamp;
    KX3DRayRender::RadiosityMode mode;
    float red;
  } const cases[] = {
      {"overhead", {0, 0, 11}, -1, 0, KX3DRayRender::RadiosityNormal, 1000 * 100 / 1e4f},
      {"overhead, clamped", {0, 0, 11}, -1, 400, KX3DRayRender::RadiosityNormal, 1000 * 100 / (400 * 400.0f)},
      {"facing away", {0, 0, 11}, 1, 0, KX3DRayRender::RadiosityNormal, 0},
      {"below the surface", {0, 0, -9}, -1, 0, KX3DRayRender::RadiosityNormal, 0},
      {"behind the wall", {100, 0, 11}, -1, 0, KX3DRayRender::RadiosityNormal, 0},
      {"behind the wall, no test", {100, 0, 11}, -1, 0, KX3DRayRender::RadiosityPartial, 1000 * 100 / (10100.0f * 10100)},
      {"mode none", {0, 0, 11}, -1, 0, KX3DRayRender::RadiosityNone, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(c.position, c.position + 3, photon.position);
    photon.direction[2] = c.direction;
    photon.clamp = c.clamp;
    tracer.photons = {photon};
    tracer.pointLights.clear();
    tracer.ComputeRadiosity(point, up, colour, c.mode);
    EXPECT_NEAR(colour.r, c.red, c.red * 1e-4f);
    EXPECT_NEAR(colour.g, 2 * c.red, c.red * 2e-4f);
  }
  // A point light 10 above Q: a / |L|^3 = 10 / 1000; behind the wall only
  // without the test.
  tracer.photons.clear();
  lamp.position[2] = 11;
  tracer.pointLights = {lamp};
  tracer.ComputeRadiosity(point, up, colour, KX3DRayRender::RadiosityNormal);
  EXPECT_NEAR(colour.b, 50, 1e-3);
  lamp.position[0] = 100;
  tracer.pointLights = {lamp};
  tracer.ComputeRadiosity(point, up, colour, KX3DRayRender::RadiosityNormal);
  EXPECT_EQ(colour.b, 0);
  tracer.ComputeRadiosity(point, up, colour, KX3DRayRender::RadiosityPartial);
  EXPECT_NEAR(colour.b, 5000 * 10 / std::pow(std::sqrt(100.0f * 100 + 100), 3), 1e-4);
  // The tracer's own mode: none by default.
  tracer.ComputeRadiosity(point, up, colour);
  EXPECT_EQ(colour.b, 0);
}

TEST(KX3DRayRenderTest, InARoomTheSunShinesOnlyThroughItsOpenings) {
  // No roof: the floor is in the sun everywhere, but from inside the room
  // only the patch under the skylight sees the sun's disc through it.
  PhotonRoom room(false);
  KX3DRayRender tracer;
  tracer.SetSoftShadow(0);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&room.soup.scene)), 0);
  float const ambient = 80.0f / 255.0f;
  float colour[3];
  ASSERT_EQ(Trace(tracer, KXPoint3(100, 100, 50), KXVector3(0, 0, -1), colour), 0);
  EXPECT_NEAR(colour[0], ambient + 1, 1e-4) << "no eye cell yet";
  ASSERT_EQ(tracer.SendPhotons(), 0);
  ASSERT_TRUE(tracer.eyeCell.GetObject());
  ASSERT_EQ(Trace(tracer, KXPoint3(100, 100, 50), KXVector3(0, 0, -1), colour), 0);
  EXPECT_NEAR(colour[0], ambient, 1e-4) << "under the roof's place";
  ASSERT_EQ(Trace(tracer, KXPoint3(500, 500, 50), KXVector3(0, 0, -1), colour), 0);
  EXPECT_NEAR(colour[0], ambient + 1, 1e-4) << "under the skylight";
}

TEST(KX3DRayRenderTest, RadiosityMapsScaleTheirLightAndRepeatExactly) {
  PhotonRoom room;
  KX3DLightSourcePoint* lamp = new KX3DLightSourcePoint;
  lamp->Set(KXPoint3(200, 200, 250));
  room.soup.root.children.Add(KX3DReference(R<KX3DObject>(lamp)));
  KXPoint3 const origin(0, 0, 0);
  KXVector3 const u(1000, 0, 0), v(0, 1000, 0), up(0, 0, 1);
  struct Case {
    char const* what;
    KXPoint3 eye;
    float ambient;
    float lamp;
    float scale;  // negative: between 0.125 and 8, not uniform
  } const cases[] = {
      {"eye in no cell", {500, 500, 1000}, 80.0f / 255, 1, 80.0f / 255},
      {"eye in no cell, dark", {500, 500, 1000}, 0.01f, 1, 0.125f},
      {"eye in the room", {500, 500, 150}, 80.0f / 255, 0.001f, -1},
      {"eye in the room, bright lamp", {500, 500, 150}, 80.0f / 255, 1, 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    room.soup.scene.viewpoint.eye = c.eye;
    lamp->SetLight(KXUIFColor(c.lamp, c.lamp, c.lamp));
    std::vector<uint32_t> pictures[2];
    float scales[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
      KX3DRayRender tracer;
      tracer.SetWorkerCount(run == 0 ? 1 : 8);
      ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&room.soup.scene)), 0);
      for (float& a : tracer.ambient) a = c.ambient;
      KXUIImageData map;
      ASSERT_EQ(map.Create(21, 13), 0);
      ASSERT_EQ(tracer.GetRadiosityMap(map, origin, u, v, up, scales[run]), 0);
      for (KXInteger y = 0; y < 13; ++y)
        for (KXInteger x = 0; x < 21; ++x) pictures[run].push_back(map.At(x, y).value);
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "one worker or eight";
    EXPECT_EQ(scales[0], scales[1]);
    uint32_t const lo = *std::min_element(pictures[0].begin(), pictures[0].end());
    uint32_t const hi = *std::max_element(pictures[0].begin(), pictures[0].end());
    if (c.scale > 0) {
      EXPECT_NEAR(scales[0], c.scale, 1e-6);
    } else {
      EXPECT_GT(scales[0], 0.125f);
      EXPECT_LT(scales[0], 8);
    }
    if (c.eye.z > 300) {
      // Uniform: the ambient colour over itself, or 0.01 / 0.125.
      EXPECT_EQ(lo, hi);
      EXPECT_EQ(lo & 0xFF, c.ambient > 0.1f ? 255u : uint32_t(0.08f * 255 + 0.5f)) << std::hex << lo;
    } else {
      EXPECT_NE(lo, hi);
    }
    // A bright lamp: the texel under it is the brightest.
    if (c.scale == 8) {
      EXPECT_EQ(pictures[0][size_t(4 + 2 * 21)], hi);
    }
  }
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&room.soup.scene)), 0);
  KXUIImageData empty;
  float scale = 0;
  EXPECT_EQ(tracer.GetRadiosityMap(empty, origin, u, v, up, scale), 1);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "GetRadiosityMap.NoSize");
  room.soup.root.children.Remove(room.soup.root.children.GetCount() - 1);
  delete lamp;
}

namespace {

// A face o, o + u, o + u + v, o + v with its normals set, as a geometry.
std::unique_ptr<KX3DGeometry> BakedFace(KXPoint3 const& o, KXVector3 const& u, KXVector3 const& v) {
  KX3DGeometryModel model;
  KXVector3 n = u.Cross(v);
  n.Normalize();
  for (KXPoint3 const& p : {o, o + u, o + u + v, o + v}) {
    KXInteger const i = model.AddVertex(p.x, p.y, p.z);
    model.vertices[i].normal = KXDVector3(n.x, n.y, n.z);
  }
  for (KXInteger i : {0, 1, 2, 0, 2, 3}) model.indices.Add(i);
  model.triangleCount = 2;
  auto g = std::make_unique<KX3DGeometry>();
  EXPECT_EQ(g->Set(model), 0);
  g->flags &= ~KXUInteger(KX3DObject::Solid);
  return g;
}

}  // namespace

TEST(KX3DRayRenderTest, BakingMapsTheLargeFacesOfRooms) {
  // One long room; the faces lie on its floor unless said otherwise.
  KX3DGroup root;
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));
  KX3DCellManager* cells = new KX3DCellManager;
  int found = 0;
  (void)cells->cells.GetCreate(R<KX3DGeometryVisu>(BoxMesh(KXPoint3(-100, -100, -10), KXPoint3(110000, 3100, 300))),
                               found);
  std::vector<std::unique_ptr<KX3DGeometry>> faces;
  struct Face {
    char const* what;
    KXPoint3 o;
    KXVector3 u, v;
    int shortSide, longSide;  // 0: no map
  } const table[] = {
      {"3000 x 400", {0, 0, 0}, {3000, 0, 0}, {0, 400, 0}, 16, 128},
      {"3000 x 300, too small", {0, 500, 0}, {3000, 0, 0}, {0, 300, 0}, 0, 0},
      {"100000 long", {0, 1000, 0}, {100000, 0, 0}, {0, 20, 0}, 1, 1024},
      {"below the room", {0, 0, -1000}, {3000, 0, 0}, {0, 3000, 0}, 0, 0},
      {"not flat", {0, 2000, 0}, {3000, 0, 0}, {0, 1000, 0}, 0, 0},
  };
  for (Face const& f : table) {
    faces.push_back(BakedFace(f.o, f.u, f.v));
    root.children.Add(KX3DReference(R<KX3DObject>(faces.back().get())));
  }
  {
    // The last face bent: one corner 10 above the others.
    KX3DGeometryModel model;
    for (KXPoint3 const& p : {KXPoint3(0, 2000, 0), KXPoint3(3000, 2000, 0), KXPoint3(3000, 3000, 10),
                              KXPoint3(0, 3000, 0)})
      model.vertices[model.AddVertex(p.x, p.y, p.z)].normal = KXDVector3(0, 0, 1);
    for (KXInteger i : {0, 1, 2, 0, 2, 3}) model.indices.Add(i);
    model.triangleCount = 2;
    ASSERT_EQ(faces.back()->Set(model), 0);
  }
  // A face 1000 below the room in its own coordinates, lifted onto the
  // floor by its reference: its sample point is taken in the world.
  faces.push_back(BakedFace(KXPoint3(5000, 0, -1000), KXVector3(2000, 0, 0), KXVector3(0, 1000, 0)));
  KXTransform3 lift;
  lift(3, 2) = 1000;
  root.children.Add(KX3DReference(R<KX3DObject>(faces.back().get()), lift));
  KX3DLightSourcePoint* lamp = new KX3DLightSourcePoint;
  lamp->Set(KXPoint3(1500, 200, 250));
  lamp->SetLight(KXUIFColor(0.01f, 0.01f, 0.01f));
  root.children.Add(KX3DReference(R<KX3DObject>(lamp)));
  scene.viewpoint.eye = KXPoint3(-5000, -5000, 2000);
  scene.viewpoint.sight = KXVector3(1, 1, 0);
  KX3DViewpoint const before = scene.viewpoint;

  // Without visibility cells no face is baked, and the maps held stay.
  KX3DRTRadiosity radiosity;
  KX3DRayRender tracer;
  KXTransform3 elsewhere;
  elsewhere(3, 2) = 5000;
  (void)radiosity.AddRadiosity(R<KX3DTexture>(), elsewhere, 2);
  ASSERT_EQ(radiosity.CreateAll(tracer, R<KX3DScene>(&scene)), 0);
  EXPECT_EQ(radiosity.maps.GetCount(), 1);

  scene.cellManager = R<KX3DCellManager>(cells);
  std::vector<std::string> baked[2];
  for (int run = 0; run < 2; ++run) {
    KX3DRayRender worker;
    worker.SetWorkerCount(run == 0 ? 1 : 8);
    KX3DRTRadiosity maps;
    ASSERT_EQ(maps.CreateAll(worker, R<KX3DScene>(&scene)), 0);
    EXPECT_EQ(scene.viewpoint.eye.x, before.eye.x);
    EXPECT_EQ(scene.viewpoint.eye.z, before.eye.z);
    EXPECT_EQ(worker.viewpoint.eye.x, before.eye.x) << "the tracer is back at the eye";
    for (KX3DRTRadiosity::RadiosityMap const& map : maps.maps) {
      KXStreamBufferMemory data;
      ASSERT_EQ(map.texture->Stream(data), 0);
      baked[run].emplace_back(reinterpret_cast<char const*>(data.GetBuffer()), size_t(data.GetSize64()));
    }
    if (run == 1) break;
    // Maps in face order, each found again by its face's rectangle.
    ASSERT_EQ(maps.maps.GetCount(), 3);
    KXUIImageData lifted;
    ASSERT_EQ(maps.maps[2].texture->GetImageData(lifted), 0);
    EXPECT_EQ(std::min(lifted.GetWidth(), lifted.GetHeight()), 32) << "the lifted face";
    EXPECT_EQ(std::max(lifted.GetWidth(), lifted.GetHeight()), 64) << "the lifted face";
    int k = 0;
    for (size_t i = 0; i < std::size(table); ++i) {
      SCOPED_TRACE(table[i].what);
      KXTransform3 rectangle;
      if (table[i].longSide == 0) continue;
      ASSERT_EQ(KX3DRTRadiosity::GetRectangle(KX3DOccurence::Get(R<KX3DObject>(faces[i].get())), rectangle), 0);
      KXTransform3 inverse;
      ASSERT_EQ(rectangle.GetInverse3(inverse), 0);
      EXPECT_EQ(maps.maps[k].transform, inverse);
      KXUIImageData image;
      ASSERT_EQ(maps.maps[k].texture->GetImageData(image), 0);
      EXPECT_EQ(std::min(image.GetWidth(), image.GetHeight()), table[i].shortSide);
      EXPECT_EQ(std::max(image.GetWidth(), image.GetHeight()), table[i].longSide);
      EXPECT_GT(maps.maps[k].scale, 0.125f);
      ++k;
    }
  }
  EXPECT_EQ(baked[0], baked[1]) << "one worker or eight";
  scene.cellManager = R<KX3DCellManager>();
  delete cells;
  scene.SetObject(R<KX3DObject>());
  delete lamp;
}

TEST(KX3DRayRenderTest, TextureLevelsFollowTheFootprintAndReflectionMapsScaleMirrors) {
  // A 64 x 64 checker of single texels over a 100 x 100 square at z = 0
  // (0.64 texels a unit), and a reflection map whose blue is 128 / 255.
  KXUIImageData checker, blue;
  ASSERT_EQ(checker.Create(64, 64), 0);
  for (KXInteger y = 0; y < 64; ++y)
    for (KXInteger x = 0; x < 64; ++x) checker.At(x, y) = KXUIColor((x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
  ASSERT_EQ(blue.Create(4, 4), 0);
  (void)blue.Fill(KXUIColor(0xFF000080u));
  KXUIImage checkerPicture, bluePicture;
  ASSERT_EQ(checkerPicture.SetImageData(checker), 0);
  ASSERT_EQ(bluePicture.SetImageData(blue), 0);
  KX3DTexture texture(checkerPicture), reflection(bluePicture);
  Soup soup;
  KX3DGeometry& square = soup.Add({-50, -50, 0, 50, -50, 0, 50, 50, 0, -50, -50, 0, 50, 50, 0, -50, 50, 0}, false, 1);
  square.material->texture = R<KX3DTexture>(&texture);
  square.material->reflectionMap = R<KX3DTexture>(&reflection);
  KX3DRayRender tracer;
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&soup.scene)), 0);
  // Texture coordinates across the square.
  for (size_t i = 0; i < tracer.octree.vertices.size(); ++i) {
    tracer.octree.uvs[2 * i] = (tracer.octree.vertices[i].x + 50) / 100;
    tracer.octree.uvs[2 * i + 1] = (tracer.octree.vertices[i].y + 50) / 100;
  }
  // The level: halve while the texels a unit exceed 2 / (distance x spread).
  // A narrow ray reads single texels; a wide one, a level of a few texels
  // where the checker has averaged to grey.
  struct Case {
    float spread;
    bool single;
  } const cases[] = {{0.0001f, true}, {0.01f, true}, {1, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "spread " << c.spread);
    KX3DRayRender::Ray ray = MakeRay({KXPoint3(1.3f, 2.7f, 50), KXVector3(0, 0, -1), -1});
    ray.spread = c.spread;
    KX3DRayRender::IntersectResult hit;
    ASSERT_EQ(tracer.Intersect(ray, hit, 0), 0);
    KXVector3 normal;
    KXUIFColor colour;
    float transparency = 0, reflectivity = 0;
    KXVector2 uv;
    ASSERT_EQ(tracer.GetNormalAndTexture(ray, hit, normal, colour, nullptr, transparency, reflectivity, uv, nullptr), 1);
    if (c.single) {
      EXPECT_EQ(colour.r, 1) << "texel (32, 33) is white";
    } else {
      EXPECT_GT(colour.r, 0.2f);
      EXPECT_LT(colour.r, 0.8f);
    }
    EXPECT_EQ(transparency, 1);
    EXPECT_NEAR(reflectivity, 128.0f / 255, 1e-6);
  }
  square.material->texture = R<KX3DTexture>();
  square.material->reflectionMap = R<KX3DTexture>();
}
