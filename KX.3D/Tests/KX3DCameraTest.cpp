// Cameras seen from a point, the camera's script eye, scenes and immersive
// behaviours.

#include <gtest/gtest.h>

#include "KX3DBehaviorImmersive.h"
#include "KX3DCamera.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DScene.h"
#include "KXPoint3Script.h"
#include "KXTestPrinters.h"

namespace {

// A wall: the square x = at, |y| ≤ 50, |z| ≤ 50, as two triangles.
void SetWall(KX3DGeometry& g, float at) {
  KX3DGeometryModel model;
  for (KXPoint3 const& c : {KXPoint3(at, -50, -50), KXPoint3(at, 50, -50), KXPoint3(at, 50, 50), KXPoint3(at, -50, -50),
                            KXPoint3(at, 50, 50), KXPoint3(at, -50, 50)})
    model.indices.Add(model.AddVertex(c.x, c.y, c.z));
  model.triangleCount = 2;
  ASSERT_EQ(g.Set(model), 0);
  g.flags &= ~KX3DObject::Solid;  // seen from both sides
}

TEST(KX3DCameraTest, CamerasLookingOnFromAPoint) {
  KX3DScene scene;
  KX3DGroup root;
  scene.SetObject(R<KX3DObject>(&root));
  KX3DCamera away, facing, level, walled, beyond;
  // The point is the origin; each camera's eye lies 1000 along +x.
  away.viewpoint.eye = KXPoint3(1000, 0, 0);
  away.viewpoint.SetSight(KXVector3(1, 0, 0));
  facing.viewpoint.eye = KXPoint3(1000, 0, 0);
  facing.viewpoint.SetSight(KXVector3(-1, 0, 0));
  level.viewpoint.eye = KXPoint3(0, 1000, 0);
  level.viewpoint.SetSight(KXVector3(1, 0, 0));  // v·sight = 0
  for (KX3DCamera* c : {&away, &facing, &level}) scene.cameras.Add(R<KX3DCamera>(c));
  KX3DCamera* gone = new KX3DCamera;
  scene.cameras.Add(R<KX3DCamera>(gone));
  delete gone;
  KXTList<R<KX3DCamera>> seen;
  EXPECT_EQ(KX3DCamera::GetCameras(KXPoint3(0, 0, 0), R<KX3DScene>(&scene), seen), 0);
  ASSERT_EQ(seen.count, 1);
  EXPECT_EQ(seen[0].Get(), &away);

  // A wall between the point and the eye hides the camera; one beyond does not.
  KX3DGeometry between, behind;
  SetWall(between, 500);
  SetWall(behind, 1500);
  root.children.Add(KX3DReference(R<KX3DObject>(&behind)));
  root.ComputeBS();
  seen.RemoveAll();
  EXPECT_EQ(KX3DCamera::GetCameras(KXPoint3(0, 0, 0), R<KX3DScene>(&scene), seen), 0);
  EXPECT_EQ(seen.count, 1);
  root.children.Add(KX3DReference(R<KX3DObject>(&between)));
  root.ComputeBS();
  seen.RemoveAll();
  EXPECT_EQ(KX3DCamera::GetCameras(KXPoint3(0, 0, 0), R<KX3DScene>(&scene), seen), 0);
  EXPECT_EQ(seen.count, 0);
}

TEST(KX3DCameraTest, GetEyeMakesANewScriptPointEachTime) {
  KX3DCamera camera;
  camera.viewpoint.eye = KXPoint3(1, 2, 3);
  R<KXPoint3Script> a, b;
  EXPECT_EQ(camera.GetEye(a), 0);
  EXPECT_EQ(camera.GetEye(b), 0);
  ASSERT_NE(a.Get(), nullptr);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a->x, 1);
  EXPECT_EQ(a->z, 3);
  a->x = 42;
  EXPECT_EQ(camera.viewpoint.eye.x, 1) << "changing the point does not move the camera";
  delete a.Get();
  delete b.Get();
}

TEST(KX3DCameraTest, NewSceneAndItsRoot) {
  KX3DScene scene;
  EXPECT_EQ(scene.GetObject().Get(), nullptr);
  EXPECT_EQ(scene.sceneKind, 1);
  EXPECT_EQ(scene.cameras.count, 0);
  EXPECT_EQ(scene.behaviors.GetCount(), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, scene.viewpoint, KX3DViewpoint());
  EXPECT_EQ(scene.GetType().GetName(), KXString(u"KX3DScene"));
  KX3DGroup root;
  scene.SetObject(R<KX3DObject>(&root));
  scene.SetObject(R<KX3DObject>(&root));
  EXPECT_EQ(scene.GetObject().Get(), &root);
  scene.SetObject(R<KX3DObject>());
  EXPECT_EQ(scene.GetObject().Get(), nullptr);
}

class Tour : public KX3DBehaviorImmersive {
 public:
  Tour() : KX3DBehaviorImmersive(KXString(u"Tour")) {}
  int Evaluate(Action& action) override {
    action.result = 1;
    return 0;
  }
  KXPoint3 GetPosition() const override { return KXPoint3(1, 2, 3); }
  void Execute() override {}
};

TEST(KX3DCameraTest, ImmersiveBehaviourKeepsItsName) {
  Tour tour;
  KXString name = tour.GetName();
  EXPECT_EQ(name, KXString(u"Tour"));
  KX3DBehavior::Action action;
  EXPECT_EQ(action.result, 0);
  EXPECT_EQ(tour.Evaluate(action), 0);
  EXPECT_EQ(action.result, 1);
  EXPECT_TRUE(tour.GetType().Is(KX3DBehavior::GetClassType()));
  KX3DScene scene;
  scene.behaviors.Insert(R<KX3DBehavior>(&tour));
  EXPECT_TRUE(scene.behaviors.Contains(R<KX3DBehavior>(&tour)));
}

}  // namespace
