// A quality frame on a background thread while the main thread uses the
// same painter, as the 3D view does: flushes, cache lookups, geometry
// events, the performance value and interrupts, and fast frames of another
// painter. Run under ThreadSanitizer by tools/test; a crash, a deadlock or a
// data race fails it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainterSoft.h"
#include "KX3DScene.h"
#include "KXMainThreadSection.h"
#include "KXTestScenes.h"

namespace {

TEST(KX3DPainterSoftThreadTest, BackgroundQualityFrameAgainstMainThreadCalls) {
  KXMainThreadUnsafeScope section;
  // A wavy mesh of a few thousand triangles.
  KX3DGeometryModel model;
  int const n = 40;
  KXTest::WavyMeshModel(model, n, 50.0, -1000);
  KX3DGeometry geometry;
  ASSERT_EQ(geometry.Set(model), 0);
  KX3DMaterial material;
  material.diffusion = 0.6f;
  geometry.material = &material;
  KX3DGroup root;
  root.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
  root.sphere = KXSphere(1500, KXPoint3(0, 0, 0));
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));
  scene.viewpoint.Set(KXPoint3(-2000, -2500, 1800), KXPoint3(0, 0, 0));
  scene.viewpoint.up = KXVector3(0, 0, 1);

  KX3DPainterSoft painter;
  ASSERT_EQ(painter.SetSurface(KXVector2(160, 120)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(160, 120));
  painter.SetShadow(KX3DPainter::ShadowOn);
  painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
  // Another painter drawing fast frames on the main thread meanwhile: one
  // Draw3D at a time in the process, without deadlock.
  KX3DPainterSoft other;
  ASSERT_EQ(other.SetSurface(KXVector2(80, 60)), 0);
  (void)other.SetViewport(KX3DViewport::Whole(80, 60));

  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::thread background([&] {
      KXMainThreadUnsafeScope backgroundSection;
      result = painter.Draw3D(2, R<KX3DScene>(&scene), {}, 0, R<KXObject>());
      done = true;
    });
    int calls = 0;
    while (!done) {
      {
        // The main loop's wait: the background thread runs program code.
        KXMainThreadSafeScope waiting;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      switch (calls++ % 5) {
        case 0:
          painter.FlushCache();
          break;
        case 1:
          (void)painter.GetGeometry(R<KX3DGeometry>(&geometry));
          break;
        case 2:
          KX3DEvents::ModifiedGeometry(R<KX3DGeometry>(&geometry));
          break;
        case 3:
          EXPECT_EQ(other.Draw3D(0, R<KX3DScene>(&scene), {}, 0, R<KXObject>()), 0);
          break;
        default:
          (void)painter.GetPerformanceFilter();
      }
      if (round == 2 && calls == 20) painter.Interrupt();
    }
    {
      KXMainThreadSafeScope waiting;
      background.join();
    }
    EXPECT_TRUE(result == 0 || (round == 2 && result == 1)) << "round " << round << " result " << result;
  }
  scene.SetObject(R<KX3DObject>());
}

}  // namespace
