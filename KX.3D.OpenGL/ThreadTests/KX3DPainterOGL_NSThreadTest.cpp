// The fixed-pipeline painter's software level on a background thread while
// the main thread draws OpenGL frames with another painter of the same kind
// on the same scene, as the 3D view does. The background thread has no GL
// context: in builds with tests any GL call there ends the process. Run
// under ThreadSanitizer by tools/test; a crash, a deadlock or a data race
// fails it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainterOGL_NS.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KXMainThreadSection.h"
#include "KXTestScenes.h"
#include "KXUIImageData.h"

namespace {

TEST(KX3DPainterOGL_NSThreadTest, SoftwareLevelAgainstMainThreadGLFrames) {
  KXMainThreadUnsafeScope section;
  KX3DGeometryModel model;
  int const n = 30;
  KXTest::WavyMeshModel(model, n, 60.0, -900);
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

  KXUIImageData image, otherImage;
  ASSERT_EQ(image.Create(160, 120), 0);
  ASSERT_EQ(otherImage.Create(80, 60), 0);
  KX3DPainterOGL_NS painter, other;
  ASSERT_EQ(painter.Init(R<KXUIImageData>(&image)), 0);
  ASSERT_EQ(other.Init(R<KXUIImageData>(&otherImage)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(160, 120));
  (void)other.SetViewport(KX3DViewport::Whole(80, 60));
  for (KX3DPainter* p : {static_cast<KX3DPainter*>(&painter), static_cast<KX3DPainter*>(&other)}) {
    p->SetSunLight(KXVector3(0.3f, 0.2f, -1));
    p->SetShadow(KX3DPainter::ShadowOn);
  }

  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::thread background([&] {
      KXMainThreadUnsafeScope backgroundSection;
      result = painter.Draw3D(1, R<KX3DScene>(&scene), {}, 0, R<KXObject>());
      done = true;
    });
    int calls = 0;
    while (!done) {
      {
        KXMainThreadSafeScope waiting;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      EXPECT_EQ(other.BeginScene(), 0);
      EXPECT_EQ(other.Draw3D(0, R<KX3DScene>(&scene), {}, 0, R<KXObject>()), 0);
      EXPECT_EQ(other.EndScene(KX3DPainter::EffectNone, {}, scene.viewpoint), 0);
      if (round == 2 && ++calls == 3) painter.Interrupt();
    }
    {
      KXMainThreadSafeScope waiting;
      background.join();
    }
    EXPECT_TRUE(result == 0 || round == 2) << "round " << round << " result " << result;
  }
  KXEventSource::SendEvents();
  scene.SetObject(R<KX3DObject>());
}

}  // namespace
