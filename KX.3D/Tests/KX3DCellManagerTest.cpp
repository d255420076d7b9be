// Visibility cells and gates: point location, the filing of a scene's
// occurrences (inside, crossing and split, things kept whole), visibility
// through gates, events, the depth guard, and the lighting information.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KX3DCellManager.h"
#include "KX3DDocVisu.h"
#include "KX3DEvents.h"
#include "KX3DGroupLoader.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KX3DScene.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"

namespace {

R<KXObject> Key(KX3DGeometryVisu* mesh) { return R<KXObject>(mesh); }

TEST(KX3DCellManagerTest, PointsInCells) {
  R<KXObject> const cube = Key(BoxMesh(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1)));
  struct Case {
    KXPoint3 point;
    int inside;
  } const cases[] = {
      {{0.5f, 0.5f, 0.5f}, 1},  // under the diagonal of the split top: one crossing
      {{0.3f, 0.6f, 0.5f}, 1},
      {{0.5f, 0.5f, 1.5f}, 0},
      {{1.5f, 0.5f, 0.5f}, 0},
      {{0.5f, 0.5f, 0}, 0},  // on the floor: floor and ceiling both count
      {{0.5f, 0.5f, -0.5f}, 0},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(KX3DCellManager::IsInCell(c.point, cube), c.inside) << c.point.x << " " << c.point.z;
    EXPECT_EQ(KX3DCellManager::FastIsInCell(c.point, cube), c.inside) << c.point.x << " " << c.point.z;
  }
  EXPECT_EQ(KX3DCellManager::IsInCell(KXPoint3(0.5f, 0.5f, 0.5f), R<KXObject>()), 0);
  EXPECT_EQ(KX3DCellManager::FastIsInCell(KXPoint3(0.5f, 0.5f, 0.5f), R<KXObject>()), 0);

  // Boxes touching the cell's box within 1e-5 meet it.
  EXPECT_EQ(KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3(1.000005f, 0, 0), KXPoint3(2, 1, 1), cube), 1);
  EXPECT_EQ(KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3(1.001f, 0, 0), KXPoint3(2, 1, 1), cube), 0);
  EXPECT_EQ(KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3(-5, -5, -5), KXPoint3(5, 5, 5), cube), 1);
  EXPECT_EQ(KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3(0.2f, 0.2f, 2), KXPoint3(0.4f, 0.4f, 3), cube), 0);
  EXPECT_EQ(KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1), R<KXObject>()), 0);
  delete cube.GetObject();
}

KX3DOccurence Path(R<KX3DObject> const& root, std::vector<KXInteger> const& steps) {
  KX3DOccurence o = KX3DOccurence::Get(root);
  for (KXInteger s : steps) EXPECT_EQ(o.Push(s), 0);
  o.hash = 0;
  return o;
}

// Two rooms side by side, A = [0, 10] x [0, 10] x [0, 3] and B beyond x =
// 10, joined by a door; A has a window to the outside at y = 0. The scene
// holds a chair in A, a sofa group with a part in each room, a polyline and
// a loader spanning both, and a tree outside.
struct House {
  KX3DCellManager* manager = new KX3DCellManager;
  KX3DGeometryVisu* a = BoxMesh(KXPoint3(0, 0, 0), KXPoint3(10, 10, 3));
  KX3DGeometryVisu* b = BoxMesh(KXPoint3(10, 0, 0), KXPoint3(20, 10, 3));
  KX3DGeometryVisu* door = RectMesh(KXPoint3(10, 4, 0), KXVector3(0, 2, 0), KXVector3(0, 0, 2));
  KX3DGeometryVisu* window = RectMesh(KXPoint3(3, 0, 1), KXVector3(3, 0, 0), KXVector3(0, 0, 1));
  KX3DGroup root, sofa;
  KX3DGeometry chair, sofaA, sofaB, tree;
  KX3DPolyline line;
  KX3DGroupLoader loader;  // knows its box without loading
  KX3DScene* scene = new KX3DScene;

  House() {
    int found = 0;
    KX3DCellManager::Cell* cellA = manager->cells.GetCreate(R<KX3DGeometryVisu>(a), found);
    cellA->gateKeys.Add(R<KX3DGeometryVisu>(door));
    cellA->gateKeys.Add(R<KX3DGeometryVisu>(window));
    manager->cells.GetCreate(R<KX3DGeometryVisu>(b), found)->gateKeys.Add(R<KX3DGeometryVisu>(door));
    KX3DCellManager::Gate* d = manager->gates.GetCreate(R<KX3DGeometryVisu>(door), found);
    d->cell1 = Key(a);
    d->cell2 = Key(b);
    manager->gates.GetCreate(R<KX3DGeometryVisu>(window), found)->cell1 = Key(a);

    SetBox(chair, KXPoint3(4, 4, 0.5f), KXPoint3(6, 6, 1.5f));
    SetBox(sofaA, KXPoint3(7, 4, 0), KXPoint3(9, 6, 2));
    SetBox(sofaB, KXPoint3(11, 4, 0), KXPoint3(13, 6, 2));
    SetBox(tree, KXPoint3(4, -30, 0), KXPoint3(6, -28, 5));
    sofa.children.Add(KX3DReference(R<KX3DObject>(&sofaA)));
    sofa.children.Add(KX3DReference(R<KX3DObject>(&sofaB)));
    // Boxes holding the corner (10, 0, 0) that A and B share: both cells are
    // crossed, yet these objects are kept whole.
    line.points.Add(KXPoint3(5, -1, -1));
    line.points.Add(KXPoint3(15, 5, 4));
    line.strips.Add(2);
    line.sphere = KXSphere(8, KXPoint3(10, 2, 1.5f));
    loader.box = KXBox(KXPoint3(5, -1, -1), KXPoint3(15, 5, 4));
    for (KX3DObject* o : {static_cast<KX3DObject*>(&chair), static_cast<KX3DObject*>(&sofa),
                          static_cast<KX3DObject*>(&line), static_cast<KX3DObject*>(&loader),
                          static_cast<KX3DObject*>(&tree)})
      root.children.Add(KX3DReference(R<KX3DObject>(o)));
    scene->SetObject(R<KX3DObject>(&root));
  }
  ~House() {
    delete manager;  // deletes the meshes
    delete scene;
  }
  KX3DOccurence At(std::vector<KXInteger> const& steps) { return Path(R<KX3DObject>(&root), steps); }
  // Filing of an occurrence under A, B and the outside.
  std::vector<int> Filed(std::vector<KXInteger> const& steps) {
    KX3DOccurence const o = At(steps);
    return {manager->Intersect(Key(a), o), manager->Intersect(Key(b), o), manager->Intersect(R<KXObject>(), o)};
  }
};

using Filing = std::vector<int>;

TEST(KX3DCellManagerTest, OccurrencesAreFiledUnderTheCellsTheyLieInOrCross) {
  House h;
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  EXPECT_EQ(h.Filed({}), (Filing{1, 1, 1}));        // the root crosses both: split
  EXPECT_EQ(h.Filed({0}), (Filing{2, 0, 0}));       // the chair lies in A only
  EXPECT_EQ(h.Filed({1}), (Filing{1, 1, 1}));       // the sofa group is split...
  EXPECT_EQ(h.Filed({1, 0}), (Filing{2, 0, 0}));    // ...its parts sorted one by one
  EXPECT_EQ(h.Filed({1, 1}), (Filing{0, 2, 0}));
  EXPECT_EQ(h.Filed({2}), (Filing{2, 2, 2}));       // a polyline is never split
  EXPECT_EQ(h.Filed({3}), (Filing{2, 2, 2}));       // nor a loader with its box
  EXPECT_EQ(h.Filed({4}), (Filing{0, 0, 2}));       // the tree is outside
  ASSERT_EQ(h.manager->loaderOccurrences.GetCount(), 1);
  EXPECT_EQ(h.manager->loaderOccurrences.ValueAt(0).GetCount(), 1);

  // A moved chair is sorted again at the next update, twice as once.
  h.root.children[0].SetTransfo(Translation(10, 0, 0));
  KX3DEvents::ModifiedOccurence(h.At({0}));
  KX3DEvents::ModifiedOccurence(h.At({0}));
  EXPECT_EQ(h.manager->pending.GetCount(), 2);
  EXPECT_EQ(h.Filed({0}), (Filing{2, 0, 0}));
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  EXPECT_EQ(h.manager->pending.GetCount(), 0);
  EXPECT_EQ(h.Filed({0}), (Filing{0, 2, 0}));

  // A loaded group queues its recorded occurrences.
  KX3DEvents::LoadedGroup(R<KX3DGroupLoader>(&h.loader));
  ASSERT_EQ(h.manager->pending.GetCount(), 1);
  EXPECT_EQ(h.manager->pending[0], h.At({3}));
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  EXPECT_EQ(h.Filed({3}), (Filing{2, 2, 2}));

  // A graph change drops the filing; the next attachment sorts it whole.
  KX3DEvents::ModifiedGraph(R<KX3DScene>(h.scene));
  EXPECT_EQ(h.Filed({0}), (Filing{0, 0, 0}));
  EXPECT_EQ(h.manager->scene.Get(), nullptr);
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  EXPECT_EQ(h.Filed({0}), (Filing{0, 2, 0}));
  KX3DEvents::ModifiedCells(R<KX3DCellManager>(h.manager));
  EXPECT_EQ(h.Filed({1, 1}), (Filing{0, 0, 0}));
}

TEST(KX3DCellManagerTest, VisibilityGoesThroughTheGatesOfTheEyesCell) {
  House h;
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  KX3DViewport const viewport = KX3DViewport::Whole(100, 100);
  KX3DViewpoint inA;
  inA.eye = KXPoint3(2, 5, 1.5f);
  inA.SetSight(KXVector3(1, 0, 0));
  ASSERT_EQ(h.manager->SetViewpoint(inA, viewport, R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->GetCurrentCell().GetObject(), h.a);
  // The door shows B; the window, beside the eye, is off screen.
  ASSERT_EQ(h.manager->activeGates.GetCount(), 1);
  EXPECT_EQ(h.manager->activeGates[0].cell.GetObject(), h.b);

  auto visible = [&](std::vector<KXInteger> const& steps, KXSphere const& sphere) {
    return h.manager->IsVisible(sphere, h.At(steps));
  };
  EXPECT_EQ(visible({0}, KXSphere(1.5f, KXPoint3(5, 5, 1))), 2);
  EXPECT_EQ(visible({1}, KXSphere(3.5f, KXPoint3(10, 5, 1))), 1);
  EXPECT_EQ(visible({1, 1}, KXSphere(1.7f, KXPoint3(12, 5, 1))), 2);  // through the door
  EXPECT_EQ(visible({4}, KXSphere(2.9f, KXPoint3(5, -29, 2.5f))), 0);  // outside: not seen from A
  // A sphere holding the eye is partly visible even with its centre behind.
  EXPECT_EQ(visible({4}, KXSphere(1, KXPoint3(1.5f, 5, 1.5f))), 1);
  EXPECT_EQ(visible({4}, KXSphere(1, KXPoint3(-1, 5, 1.5f))), 0);

  // Only the up vector or the viewport changes: no update.
  h.manager->activeGates.RemoveAll();
  KX3DViewpoint tilted = inA;
  tilted.up = KXVector3(0, 0.3f, 1);
  ASSERT_EQ(h.manager->SetViewpoint(tilted, KX3DViewport::Whole(300, 100), R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->activeGates.GetCount(), 0);
  ASSERT_EQ(h.manager->Invalidate(), 0);
  ASSERT_EQ(h.manager->SetViewpoint(inA, viewport, R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->activeGates.GetCount(), 1);

  // From B with the door shut, the chair in A is hidden.
  int found = 0;
  h.manager->gates.GetCreate(R<KX3DGeometryVisu>(h.door), found)->closed = 1;
  KX3DViewpoint inB;
  inB.eye = KXPoint3(18, 5, 1.5f);
  inB.SetSight(KXVector3(-1, 0, 0));
  ASSERT_EQ(h.manager->SetViewpoint(inB, viewport, R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->GetCurrentCell().GetObject(), h.b);
  EXPECT_EQ(h.manager->activeGates.GetCount(), 0);
  EXPECT_EQ(visible({0}, KXSphere(1.5f, KXPoint3(5, 5, 1))), 0);
  EXPECT_EQ(visible({1, 1}, KXSphere(1.7f, KXPoint3(12, 5, 1))), 2);

  // From outside, the exterior openings lead in; the outside's filing first.
  KX3DViewpoint out;
  out.eye = KXPoint3(4.5f, -40, 1.5f);
  out.SetSight(KXVector3(0, 1, 0));
  ASSERT_EQ(h.manager->SetViewpoint(out, viewport, R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->GetCurrentCell().GetObject(), nullptr);
  ASSERT_EQ(h.manager->activeGates.GetCount(), 1);
  EXPECT_EQ(h.manager->activeGates[0].cell.GetObject(), h.a);
  EXPECT_EQ(visible({4}, KXSphere(2.9f, KXPoint3(5, -29, 2.5f))), 2);
  EXPECT_EQ(visible({0}, KXSphere(1.5f, KXPoint3(5, 5, 1))), 2);    // through the window
  EXPECT_EQ(visible({1, 1}, KXSphere(1.7f, KXPoint3(12, 5, 1))), 0);  // behind the wall
  // Turned away, the window is behind the eye: no gate.
  out.SetSight(KXVector3(0, -1, 0));
  ASSERT_EQ(h.manager->SetViewpoint(out, viewport, R<KX3DMaterialShader>()), 0);
  EXPECT_EQ(h.manager->activeGates.GetCount(), 0);
}

TEST(KX3DCellManagerTest, GatesNarrowerThanAHundredthOfTheViewAreInactive) {
  // yRatio = xRatio = 1 / tan(pi / 8) for a square view: a gate w wide at
  // distance 1 spans w x 2.414 on screen.
  struct Case {
    float width;
    int active;
  } const cases[] = {{0.004f, 0}, {0.0045f, 1}};
  for (Case const& c : cases) {
    KX3DCellManager manager;
    KX3DGeometryVisu* room = BoxMesh(KXPoint3(-5, -5, -5), KXPoint3(5, 5, 5));
    KX3DGeometryVisu* slot = RectMesh(KXPoint3(-c.width / 2, 1, -0.5f), KXVector3(c.width, 0, 0), KXVector3(0, 0, 1));
    int found = 0;
    manager.cells.GetCreate(R<KX3DGeometryVisu>(room), found)->gateKeys.Add(R<KX3DGeometryVisu>(slot));
    manager.gates.GetCreate(R<KX3DGeometryVisu>(slot), found)->cell1 = Key(room);
    KX3DViewpoint v;
    v.eye = KXPoint3(0, 0, 0.01f);
    v.SetSight(KXVector3(0, 1, 0));
    ASSERT_EQ(manager.SetViewpoint(v, KX3DViewport::Whole(100, 100), R<KX3DMaterialShader>()), 0);
    EXPECT_EQ(manager.activeGates.GetCount(), c.active) << c.width;
  }
}

TEST(KX3DCellManagerTest, DeepGraphsAreSortedDownToSixtyFourLevelsWithOneWarning) {
  House h;
  // 70 nested groups around a box spanning both rooms: every level is split.
  std::vector<KX3DGroup> chain(70);
  KX3DGeometry across;
  SetBox(across, KXPoint3(8, 4, 0), KXPoint3(12, 6, 2));
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].children.Add(KX3DReference(R<KX3DObject>(&chain[i + 1])));
  chain.back().children.Add(KX3DReference(R<KX3DObject>(&across)));
  h.scene->SetObject(R<KX3DObject>(&chain[0]));
  int const before = Warnings(u"KX3DCellManager");
  ASSERT_EQ(h.manager->SetScene(R<KX3DScene>(h.scene)), 0);
  EXPECT_EQ(Warnings(u"KX3DCellManager"), before + 1);
  KX3DOccurence deepest = KX3DOccurence::Get(R<KX3DObject>(&chain[0]));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(deepest.Push(0), 0);
  deepest.hash = 0;
  EXPECT_EQ(h.manager->Intersect(Key(h.a), deepest), 1);
  EXPECT_EQ(h.manager->Intersect(R<KXObject>(), deepest), 1);
}

TEST(KX3DCellManagerTest, ADocumentsRoomsAreTheCellsOfItsScene) {
  House h;
  KX3DDocVisu doc;
  KXTList<KX3DDoc::Room> rooms;
  EXPECT_EQ(doc.GetRooms(u"", rooms), 0);
  EXPECT_EQ(rooms.GetCount(), 0);
  doc.scene.cellManager = R<KX3DCellManager>(h.manager);
  rooms.Add()->id = KXString(u"kept");  // appended to, not cleared
  EXPECT_EQ(doc.GetRooms(u"any level", rooms), 0);
  doc.scene.cellManager = nullptr;
  ASSERT_EQ(rooms.GetCount(), 3);
  EXPECT_EQ(rooms[1].id, KXString(u"0"));
  EXPECT_EQ(rooms[1].label, KXString(u"Room #0"));
  EXPECT_EQ(rooms[1].visual.GetObject(), h.a);
  EXPECT_EQ(rooms[2].label, KXString(u"Room #1"));
  EXPECT_EQ(rooms[2].visual.GetObject(), h.b);
  EXPECT_EQ(rooms[2].viewAngle, -1);
}

TEST(KX3DCellManagerTest, LightingInformationOfTheCurrentCell) {
  KX3DCellManager* manager = new KX3DCellManager;
  KX3DGeometryVisu* hall = BoxMesh(KXPoint3(0, 0, 0), KXPoint3(1000, 1000, 300));
  KX3DGeometryVisu* study = BoxMesh(KXPoint3(1000, 0, 0), KXPoint3(2000, 1000, 300));
  KX3DGeometryVisu* small = RectMesh(KXPoint3(100, 0, 100), KXVector3(200, 0, 0), KXVector3(0, 0, 100));
  KX3DGeometryVisu* large = RectMesh(KXPoint3(500, 0, 100), KXVector3(300, 0, 0), KXVector3(0, 0, 100));
  KX3DGeometryVisu* inner = RectMesh(KXPoint3(1000, 400, 0), KXVector3(0, 100, 0), KXVector3(0, 0, 200));
  KX3DGeometryVisu* shut = RectMesh(KXPoint3(0, 400, 100), KXVector3(0, 100, 0), KXVector3(0, 0, 100));
  KX3DMaterial shiny, matt;
  shiny.reflection = 0.3f;
  shiny.roughness = 0.1f;
  matt.roughness = 0.5f;
  KX3DGeometry hallFloor, studyFloor;
  hallFloor.material = &shiny;
  studyFloor.material = &matt;
  int found = 0;
  KX3DCellManager::Cell* h = manager->cells.GetCreate(R<KX3DGeometryVisu>(hall), found);
  for (KX3DGeometryVisu* g : {small, inner, large, shut}) h->gateKeys.Add(R<KX3DGeometryVisu>(g));
  h->floor = R<KXObject>(&hallFloor);
  h->floorPlane = KXPlane(0, 0, 1, 0);
  KX3DCellManager::Cell* s = manager->cells.GetCreate(R<KX3DGeometryVisu>(study), found);
  s->floor = R<KXObject>(&studyFloor);
  s->floorPlane = KXPlane(0, 0, 1, -1);
  for (KX3DGeometryVisu* g : {small, large, shut})
    manager->gates.GetCreate(R<KX3DGeometryVisu>(g), found)->cell1 = Key(hall);
  manager->gates.GetCreate(R<KX3DGeometryVisu>(shut), found)->closed = 1;
  KX3DCellManager::Gate* between = manager->gates.GetCreate(R<KX3DGeometryVisu>(inner), found);
  between->cell1 = Key(hall);
  between->cell2 = Key(study);

  R<KX3DCellManager> out;
  R<KXObject> last;
  KXTHashtable<R<KX3DObject>> floors;
  KXPlane plane;
  KXFloat roughness = 7, reflection = 9;
  KXTList<KX3DCellManager::GateSource> sources;
  ASSERT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(manager), Key(hall), true, out, last, floors, plane,
                                             roughness, reflection, sources),
            0);
  EXPECT_EQ(out.Get(), manager);
  EXPECT_EQ(last.GetObject(), hall);
  EXPECT_FLOAT_EQ(reflection, 0.3f);
  EXPECT_FLOAT_EQ(roughness, 0.1f);
  EXPECT_EQ(plane.d, 0);
  EXPECT_EQ(floors.GetCount(), 1);
  EXPECT_TRUE(floors.Contains(R<KX3DObject>(&hallFloor)));
  // The two open exterior openings, the larger first, facing into the hall.
  ASSERT_EQ(sources.GetCount(), 2);
  EXPECT_FLOAT_EQ(sources[0].surface, 30000);
  EXPECT_FLOAT_EQ(sources[1].surface, 20000);
  EXPECT_NEAR(sources[0].centre.x, 650, 1e-3);
  EXPECT_NEAR(sources[0].centre.z, 150, 1e-3);
  for (KX3DCellManager::GateSource const& g : sources) {
    EXPECT_NEAR(g.normal.y, 1, 1e-6);
    EXPECT_NEAR(std::fabs(g.normal.x) + std::fabs(g.normal.z), 0, 1e-6);
  }
  // The same cell again keeps the sources; no manager, or keep false, as asked.
  sources[0].surface = -1;
  ASSERT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(manager), Key(hall), false, out, last, floors, plane,
                                             roughness, reflection, sources),
            0);
  EXPECT_EQ(sources[0].surface, -1);
  EXPECT_EQ(out.Get(), nullptr);

  // No cell: the plane of the last floor, the averages of the reflective ones.
  roughness = 7;
  reflection = 9;
  ASSERT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(manager), R<KXObject>(), true, out, last, floors,
                                             plane, roughness, reflection, sources),
            0);
  EXPECT_FLOAT_EQ(reflection, 0.3f);
  EXPECT_FLOAT_EQ(roughness, 0.1f);
  EXPECT_EQ(plane.d, -1);
  EXPECT_EQ(sources.GetCount(), 0);
  EXPECT_EQ(last.GetObject(), nullptr);
  // Without reflective floors, the values come back as they went in.
  shiny.reflection = 0;
  ASSERT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(manager), R<KXObject>(), true, out, last, floors,
                                             plane, roughness, reflection, sources),
            0);
  EXPECT_FLOAT_EQ(reflection, 0.3f);
  EXPECT_EQ(floors.GetCount(), 0);

  // An opening without triangles cannot be measured.
  small->indices.RemoveAll();
  small->triangleCount = 0;
  last = nullptr;
  EXPECT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(manager), Key(hall), true, out, last, floors, plane,
                                             roughness, reflection, sources),
            1);
  // No manager: the last cell is the cell, no sources.
  sources.Add();
  EXPECT_EQ(KX3DCellManager::MakeInformation(R<KX3DCellManager>(), Key(study), true, out, last, floors, plane,
                                             roughness, reflection, sources),
            0);
  EXPECT_EQ(last.GetObject(), study);
  EXPECT_EQ(sources.GetCount(), 0);
  delete manager;
}

}  // namespace
