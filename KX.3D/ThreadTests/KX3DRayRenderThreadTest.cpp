// The ray tracer's octree built by eight workers at once against one
// worker: every ray must find the same triangle at the same distance; and
// an image rendered by four workers against one. Run
// under ThreadSanitizer by tools/test; a data race on the child slots or the
// pools fails it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <random>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DRayRender.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KXMainThreadSection.h"
#include "KXUIHDRImage.h"
#include "KXUIImageData.h"

namespace {

TEST(KX3DRayRenderThreadTest, ParallelBuildGivesTheSameHits) {
  KXMainThreadUnsafeScope section;
  // Clustered triangles, so that leaves split while other workers insert.
  std::mt19937 g(1);
  std::normal_distribution<float> centre(0, 200);
  std::uniform_real_distribution<float> edge(-20, 20);
  KX3DGeometryModel model;
  for (int i = 0; i < 6000; ++i) {
    float const c[3] = {centre(g), centre(g), centre(g)};
    for (int v = 0; v < 3; ++v) model.indices.Add(model.AddVertex(c[0] + edge(g), c[1] + edge(g), c[2] + edge(g)));
    ++model.triangleCount;
  }
  KX3DGeometry geometry;
  ASSERT_EQ(geometry.Set(model), 0);
  geometry.flags &= ~KXUInteger(KX3DObject::Solid);
  KX3DGroup root;
  root.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));

  std::uniform_real_distribution<float> place(-600, 600), unit(-1, 1);
  std::vector<KX3DRayRender::Ray> rays(3000);
  for (KX3DRayRender::Ray& r : rays) {
    for (int a = 0; a < 3; ++a) r.origin[a] = place(g), r.direction[a] = unit(g);
    KXVector3 d(r.direction[0], r.direction[1], r.direction[2]);
    d.Normalize();
    r.direction[0] = d.x, r.direction[1] = d.y, r.direction[2] = d.z;
    r.Init();
  }
  std::vector<std::vector<std::pair<int, float>>> hits(2);
  int const counts[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    KX3DRayRender tracer;
    tracer.SetWorkerCount(counts[run]);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&scene)), 0);
    for (KX3DRayRender::Ray const& r : rays) {
      KX3DRayRender::IntersectResult result;
      int const miss = tracer.Intersect(r, result, 0);
      hits[run].emplace_back(miss ? -1 : result.triangle, result.t);
    }
  }
  int found = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    EXPECT_EQ(hits[0][i], hits[1][i]) << i;
    found += hits[0][i].first >= 0;
  }
  EXPECT_GT(found, 300);

  // Tiles rendered by four workers into one image, with soft shadows (the
  // shared tables read at once by every worker).
  scene.viewpoint.eye = KXPoint3(0, -900, 300);
  scene.viewpoint.sight = KXVector3(0, 0.95f, -0.31f);
  std::vector<float> pictures[2];
  std::vector<uint32_t> maps[2];
  for (int run = 0; run < 2; ++run) {
    KX3DRayRender tracer;
    tracer.SetWorkerCount(run == 0 ? 1 : 4);
    tracer.SetSoftShadow(0.1f);
    tracer.SetAntialiasing(1);
    ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&scene)), 0);
    // A radiosity map's blocks, baked at once by the workers.
    KXUIImageData map;
    ASSERT_EQ(map.Create(40, 24), 0);
    float scale = 0;
    ASSERT_EQ(tracer.GetRadiosityMap(map, KXPoint3(-200, -200, 0), KXVector3(400, 0, 0), KXVector3(0, 400, 0),
                                     KXVector3(0, 0, 1), scale),
              0);
    for (KXInteger i = 0; i < 40 * 24; ++i) maps[run].push_back(map.GetPixels()[i].value);
    // Indirect light of photons gathered with visibility rays by every worker.
    tracer.SetRadiosity(KX3DRayRender::RadiosityNormal);
    for (int i = 0; i < 50; ++i) {
      KX3DRayRender::Photon p;
      p.colour[0] = p.colour[1] = p.colour[2] = 5000;
      p.position[0] = float(i * 17 % 400 - 200), p.position[1] = float(i * 31 % 400 - 200), p.position[2] = 300;
      p.direction[2] = -1;
      p.clamp = 100;
      tracer.photons.push_back(p);
    }
    KXUIHDRImage image;
    ASSERT_EQ(image.Create(130, 70, 3), 0);
    ASSERT_EQ(tracer.Render(image), 0);
    for (KXInteger i = 0; i < 130 * 70; ++i)
      pictures[run].insert(pictures[run].end(), {image.GetPixels()[i].r, image.GetLayer(0)[i], image.GetLayer(1)[i]});
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
  EXPECT_TRUE(maps[0] == maps[1]);
  scene.SetObject(R<KX3DObject>());
}

TEST(KX3DRayRenderThreadTest, InterruptStopsARenderInProgress) {
  // A floor filling the view; the sky counts too, so a finished picture is
  // covered everywhere and the pixels left undone show as coverage 0.
  KX3DGeometryModel model;
  (void)model.AddVertex(-1000, -1000, 0);
  (void)model.AddVertex(1000, -1000, 0);
  (void)model.AddVertex(1000, 1000, 0);
  (void)model.AddVertex(-1000, 1000, 0);
  for (KXInteger i : {0, 1, 2, 0, 2, 3}) model.indices.Add(i);
  model.triangleCount = 2;
  KX3DGeometry geometry;
  ASSERT_EQ(geometry.Set(model), 0);
  KX3DGroup root;
  root.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));
  scene.viewpoint.eye = KXPoint3(0, -300, 200);
  scene.viewpoint.sight = KXVector3(0, 0.8f, -0.6f);
  KX3DRayRender tracer;
  tracer.SetWorkerCount(2);
  tracer.SetAntialiasing(6);
  tracer.SetSoftShadow(0.5f);
  ASSERT_EQ(tracer.SetScene(R<KX3DScene>(&scene)), 0);
  KXUIHDRImage image;
  ASSERT_EQ(image.Create(512, 512, 3), 0);
  std::thread stopper([&tracer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tracer.Interrupt();
  });
  EXPECT_EQ(tracer.Render(image), 0) << "an interrupted render still succeeds";
  stopper.join();
  int done = 0, left = 0;
  for (KXInteger i = 0; i < 512 * 512; ++i) (image.GetLayer(1)[i] == 1 ? done : left)++;
  EXPECT_GT(done, 0);
  EXPECT_GT(left, 0) << "pending tiles dropped, running ones stopped";
  // The next render starts afresh and finishes.
  ASSERT_EQ(image.Create(64, 64, 3), 0);
  ASSERT_EQ(tracer.Render(image), 0);
  for (KXInteger i = 0; i < 64 * 64; ++i) ASSERT_EQ(image.GetLayer(1)[i], 1) << i;
  scene.SetObject(R<KX3DObject>());
}

}  // namespace
