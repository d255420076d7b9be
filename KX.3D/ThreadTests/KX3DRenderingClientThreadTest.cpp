// Rendering jobs with their workers: local workers and the render service's
// worker on one job against the loopback fake service, and a job
// interrupted and watched from another thread. Run under ThreadSanitizer by
// tools/test; a race on the task list, the image or the flags fails it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DRenderingClient.h"
#include "KX3DScene.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXSettings.h"
#include "KXTestScenes.h"
#include "KXTestKit.h"
#include "KXUIHDRImage.h"

namespace {

struct JobScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DGeometry box;
  KX3DMaterial material;
  JobScene() {
    KX3DGeometryModel model;
    KXTest::BoxModel(model, 200, 400);
    EXPECT_EQ(box.Set(model), 0);
    material.diffusion = 0.6f;
    box.material = &material;
    root.children.Add(KX3DReference(R<KX3DObject>(&box)));
    root.ComputeBS();
    scene.SetObject(R<KX3DObject>(&root));
    scene.viewpoint.Set(KXPoint3(0, -1500, 800), KXPoint3(0, 0, 200));
  }
  ~JobScene() { scene.SetObject(R<KX3DObject>()); }
};

void SetServiceAddress(std::string const& address) {
  KXSettings::GetSettings(KXString(u"Rendering"), KXString(u"Service"))
      ->strings.Set(KXString(u"address"), KXString::ConvertCP(address.c_str(), KXCP_UTF8));
}

}  // namespace

TEST(KX3DRenderingClientThreadTest, LocalAndServiceWorkersShareOneJob) {
  KXMainThreadUnsafeScope section;
  KXTest::TempDir dir;
  KXHttpTest::Process fake;
  ASSERT_TRUE(fake.Start({"/usr/bin/python3", std::string(KX_SOURCE_DIR) + "/KX.3D/Tests/Data/fake_render_service.py",
                          dir.File("log"), R"({"threads": 2, "task_threads": 1})"},
                         true));
  SetServiceAddress("http://127.0.0.1:" + std::to_string(fake.port));
  JobScene s;
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Both).SetAntialiasing(1).SetRadiosity(KX3DRayRender::RadiosityNone);
  (void)job.SetImageSize(KXVector2(320, 192));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  KXUIHDRImage image;
  ASSERT_EQ(job.Render(image), 0);
  EXPECT_EQ(job.GetProgress(), 1.0f);
  SetServiceAddress("");
}

TEST(KX3DRenderingClientThreadTest, InterruptedAndWatchedFromAnotherThread) {
  KXMainThreadUnsafeScope section;
  JobScene s;
  KX3DRenderingClient job;
  job.SetDispatching(KX3DRenderingClient::Local).SetAntialiasing(4);
  (void)job.SetImageSize(KXVector2(512, 512));
  ASSERT_EQ(job.SetScene(R<KX3DScene>(&s.scene), KXTList<KXPlane>()), 0);
  std::atomic<bool> done{false};
  float seen = 0;
  std::thread watcher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    seen = job.GetProgress();
    (void)job.Interrupt();
    done = true;
  });
  KXUIHDRImage image;
  EXPECT_EQ(job.Render(image), 0) << "an interruption is not a failure";
  watcher.join();
  EXPECT_TRUE(done);
  EXPECT_GE(seen, 0.0f);
  EXPECT_LE(seen, 1.0f);
}
