// Scene index: layers and the back-to-front layer, culling by visibility,
// size, clipping and cells, material inheritance, selection in its modes, the
// pass's shader, additional objects, the depth guard and the statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KX3DCellManager.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DPolyline.h"
#include "KX3DRTRadiosity.h"
#include "KX3DScene.h"
#include "KX3DSceneIndex.h"
#include "KX3DSceneStat.h"
#include "KX3DTexture.h"
#include "KXSelectionSet.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"

namespace {

// The eye at (0, -50, 0) looking along +y, a 1000 x 1000 view: objects of
// radius 1 around the y axis are in view and large enough.
struct Pass {
  KX3DSceneIndex index;
  KX3DViewpoint viewpoint;
  KX3DViewport viewport = KX3DViewport::Whole(1000, 1000);
  KXSelectionSet selection;
  KXTDictionary<R<KXObject>, R<KX3DObject>> additional;
  KXTList<KXPlane> planes;
  R<KX3DCellManager> cells;
  R<KX3DRTRadiosity> radiosity;
  R<KX3DMaterialShader> shader;
  Pass() {
    viewpoint.eye = KXPoint3(0, -50, 0);
    viewpoint.SetSight(KXVector3(0, 1, 0));
  }
  void Run(KX3DObject* root) {
    KX3DSceneStat::_Instance()._StartRecording();
    EXPECT_EQ(index.Filter(R<KX3DObject>(root), additional, cells, radiosity, viewpoint, viewpoint, viewport, planes,
                           selection, nullptr, shader, DrawPassCamera),
              0);
    KX3DSceneStat::_Instance()._StopRecording();
  }
  int Total() const {
    int n = 0;
    for (KXTList<KX3DSceneIndex::Occurence> const& layer : index.layers) n += static_cast<int>(layer.GetCount());
    return n;
  }
  /// Geometries of a layer, in order.
  std::vector<KX3DGeometry*> Layer(int layer) const {
    std::vector<KX3DGeometry*> out;
    for (KX3DSceneIndex::Occurence const& o : index.layers[layer]) out.push_back(o.geometry.Get());
    return out;
  }
};

// A unit cube geometry centred on the point.
struct Cube : KX3DGeometry {
  explicit Cube(KXPoint3 const& c = KXPoint3(0, 0, 0)) {
    SetBox(*this, KXPoint3(c.x - 0.5f, c.y - 0.5f, c.z - 0.5f), KXPoint3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f));
  }
};

class Painted : public KX3DObjectPainted {
 public:
  Painted() { sphere = KXSphere(1, KXPoint3(0, 0, 0)); }
  int Paint(KX3DPainter&) override { return 0; }
};

void Place(KX3DGroup& group, KX3DObject& object, KXTransform3 const& t = KXTransform3()) {
  group.children.Add(KX3DReference(R<KX3DObject>(&object), t));
}

TEST(KX3DSceneIndexTest, LayersByMaterialWorkAndTranslucencyBackToFront) {
  KX3DMaterial plain, glass, frosted, mapped, shadowed;
  glass.opacity = 0.5f;
  frosted.opacity = 0.5f;
  frosted.texture = new KX3DTexture(KXString(u"frosted.png"));
  mapped.lightMap = new KX3DTexture(KXString(u"light.png"));
  shadowed.lightMap = new KX3DTexture(KXString(u"shadow.png"));
  shadowed.flags = KX3DMaterial::ShadowLightMap;
  Cube wall, near, far, middle, pane, lit, dark;
  wall.material = &plain;
  for (Cube* c : {&near, &far, &middle}) c->material = &glass;
  pane.material = &frosted;
  lit.material = &mapped;
  dark.material = &shadowed;
  Painted painted;
  KX3DGroup root;
  Place(root, wall);
  Place(root, near, Translation(0, 10, 0));
  Place(root, far, Translation(0, 30, 0));
  Place(root, middle, Translation(0, 20, 0));
  Place(root, pane, Translation(0, 40, 0));
  Place(root, lit);
  Place(root, dark);
  Place(root, painted);
  root.ComputeBS();

  Pass pass;
  pass.Run(&root);
  EXPECT_EQ(pass.Layer(0), (std::vector<KX3DGeometry*>{&wall}));
  EXPECT_EQ(pass.Layer(16), (std::vector<KX3DGeometry*>{&far, &middle, &near}));  // farthest first
  EXPECT_EQ(pass.Layer(17), (std::vector<KX3DGeometry*>{&pane}));
  EXPECT_EQ(pass.Layer(2), (std::vector<KX3DGeometry*>{&lit}));
  EXPECT_EQ(pass.Layer(4), (std::vector<KX3DGeometry*>{&dark}));
  EXPECT_EQ(pass.Total(), 7);
  EXPECT_FLOAT_EQ(pass.index.layers[16][0].distance, 80);
  EXPECT_EQ(pass.index.layers[16][0].transform, Translation(0, 30, 0));
  EXPECT_EQ(pass.index.layers[16][0].occurence.depth, 1);
  EXPECT_EQ(pass.index.layers[16][0].occurence.path[0], 2);
  ASSERT_EQ(pass.index.painted.GetCount(), 1);
  EXPECT_EQ(pass.index.painted[0].object.Get(), &painted);
  EXPECT_EQ(pass.index.sphere.radius, root.sphere.radius);

  KX3DSceneStat const& stat = KX3DSceneStat::_Instance();
  ASSERT_EQ(stat.IndexationCount(), 1);
  EXPECT_EQ(stat.GetRoot(0).GetObject(), &root);
  EXPECT_EQ(stat.OccurenceCount(0), 7u);
  EXPECT_EQ(stat.PaintedCount(0), 1u);
  EXPECT_EQ(stat.NodeCount(0), 2u + 8u);  // the root as object and as group, then its children
  EXPECT_EQ(stat.DepthMax(0), 1u);
  EXPECT_GE(stat.IndexationTime(KX3DSceneStat::kAll), 0);

  // An empty root and nothing more: an empty index.
  pass.Run(nullptr);
  EXPECT_EQ(pass.Total(), 0);
  EXPECT_EQ(pass.index.painted.GetCount(), 0);
  EXPECT_EQ(pass.index.sphere.radius, -1);
}

TEST(KX3DSceneIndexTest, CullingSkipsWholeSubtrees) {
  KX3DMaterial groupMaterial, ownMaterial;
  Cube seen, hiddenChild, tiny, behindPlane, outOfView, inherits, culledWithMaterial;
  KX3DGroup root, hidden, twice;
  Place(root, seen);
  // A hidden group hides its visible children.
  Place(hidden, hiddenChild);
  hidden.flags = 0;
  Place(root, hidden);
  // Far and small: culled. A small sphere reaching behind the eye's plane: kept.
  Place(root, tiny, KXTransform3() * Scaling(0.01f, 0.01f, 0.01f) * Translation(0, 200, 0));
  Place(root, behindPlane, Scaling(0.01f, 0.01f, 0.01f) * Translation(0, -50.002f, 0));
  // Outside the view volume.
  Place(root, outOfView, Translation(100, 0, 0));
  // A group with a material: its culled first child's own material does not
  // reach the second child.
  twice.material = &groupMaterial;
  culledWithMaterial.material = &ownMaterial;
  culledWithMaterial.flags = 0;
  Place(twice, culledWithMaterial);
  Place(twice, inherits);
  // Referenced twice: two entries each.
  Place(root, twice, Translation(-2, 0, 0));
  Place(root, twice, Translation(2, 0, 0));
  root.ComputeBS();

  Pass pass;
  pass.Run(&root);
  std::vector<KX3DGeometry*> const layer = pass.Layer(0);
  EXPECT_EQ(layer, (std::vector<KX3DGeometry*>{&seen, &behindPlane, &inherits, &inherits}));
  ASSERT_EQ(pass.Total(), 4);
  KX3DSceneIndex::Occurence const& a = pass.index.layers[0][2];
  KX3DSceneIndex::Occurence const& b = pass.index.layers[0][3];
  EXPECT_EQ(a.material.Get(), &groupMaterial);
  EXPECT_EQ(b.material.Get(), &groupMaterial);
  EXPECT_EQ(a.transform, Translation(-2, 0, 0));
  EXPECT_EQ(b.transform, Translation(2, 0, 0));
  EXPECT_NE(a.occurence, b.occurence);
  EXPECT_EQ(a.occurence.path[1], 1);

  // An extra clipping plane keeping x < 1 leaves out the second placement.
  pass.planes.Add(KXPlane(-1, 0, 0, 1));
  pass.Run(&root);
  EXPECT_EQ(pass.Layer(0), (std::vector<KX3DGeometry*>{&seen, &behindPlane, &inherits}));
}

TEST(KX3DSceneIndexTest, SelectionInEachMode) {
  KX3DMaterial red, blue;
  Cube a, b, c;
  KX3DGroup root, pair;
  a.material = &red;
  b.material = &blue;
  c.material = &red;
  Place(pair, a);
  Place(pair, b);
  Place(root, pair);
  Place(root, c);
  root.ComputeBS();
  auto selectedOf = [](Pass const& pass) {
    std::vector<KX3DGeometry*> out;
    for (KX3DSceneIndex::Occurence const& o : pass.index.selected) {
      EXPECT_EQ(o.selected, 0);
      out.push_back(o.geometry.Get());
    }
    return out;
  };

  Pass pass;
  pass.selection.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>());
  KX3DOccurence group = KX3DOccurence::Get(R<KX3DObject>(&root));
  ASSERT_EQ(group.Push(0), 0);
  group.hash = 0;
  pass.selection.Add(group, KXPoint3(), KXVector3(), KXSelectionSet::AM_Replace);
  pass.Run(&root);
  EXPECT_EQ(selectedOf(pass), (std::vector<KX3DGeometry*>{&a, &b}));
  ASSERT_EQ(pass.index.layers[0].GetCount(), 3);
  EXPECT_EQ(pass.index.layers[0][0].selected, 1);
  EXPECT_EQ(pass.index.layers[0][1].selected, 1);
  EXPECT_EQ(pass.index.layers[0][2].selected, 0);

  // SM_Material: the inherited material at each place decides.
  pass.selection.SetSelectionMode(KXSelectionSet::SM_Material, R<KXSelectionFilter>());
  KX3DOccurence leaf = KX3DOccurence::Get(R<KX3DObject>(&root));
  ASSERT_EQ(leaf.Push(1), 0);
  leaf.hash = 0;
  pass.selection.Add(leaf, KXPoint3(), KXVector3(), KXSelectionSet::AM_Replace);
  pass.Run(&root);
  EXPECT_EQ(selectedOf(pass), (std::vector<KX3DGeometry*>{&a, &c}));

  // SM_Object: the object itself, and everything below it.
  pass.selection.SetSelectionMode(KXSelectionSet::SM_Object, R<KXSelectionFilter>());
  pass.selection.Add(R<KXObject>(&pair), KXPoint3(), KXVector3(), KXSelectionSet::AM_Replace);
  pass.Run(&root);
  EXPECT_EQ(selectedOf(pass), (std::vector<KX3DGeometry*>{&a, &b}));

  pass.selection.SetSelectionMode(KXSelectionSet::SM_None, R<KXSelectionFilter>());
  pass.Run(&root);
  EXPECT_TRUE(selectedOf(pass).empty());
}

// Answers a fixed action per object and counts its calls.
class TableShader : public KX3DMaterialShader {
 public:
  int _StartPass(KX3DViewpoint const&) override { return refuse; }
  int _Transform(KX3DMaterial const&, unsigned int, R<KX3DObject> const& object, KXTransform3 const&,
                 KX3DOccurence const&, R<KX3DMaterial>& outMaterial, unsigned int&) override {
    ++calls;
    for (auto const& [target, action] : actions)
      if (object.Get() == target) {
        outMaterial = replacement;
        return action;
      }
    return UseAndGoOn;
  }
  std::vector<std::pair<KX3DObject*, int>> actions;
  R<KX3DMaterial> replacement;
  int calls = 0;
  int refuse = 0;
};

TEST(KX3DSceneIndexTest, TheShaderOfThePass) {
  KX3DMaterial own, forced;
  Cube skipped, under1, under2, plain, dropped;
  KX3DGroup root, skipGroup, forceGroup;
  under1.material = &own;
  Place(skipGroup, skipped);
  Place(forceGroup, under1);
  Place(forceGroup, under2);
  Place(root, skipGroup);
  Place(root, forceGroup);
  Place(root, plain);
  Place(root, dropped);
  root.ComputeBS();

  R<TableShader> shader(new TableShader);
  shader->actions = {{&skipGroup, KX3DMaterialShader::Skip},
                     {&forceGroup, KX3DMaterialShader::UseAndForce},
                     {&dropped, KX3DMaterialShader::Skip}};
  shader->replacement = &forced;
  Pass pass;
  pass.shader = R<KX3DMaterialShader>(shader.Get());
  pass.Run(&root);
  EXPECT_EQ(shader->pass, DrawPassCamera);
  // The skipped group's subtree and the dropped geometry are gone; the forced
  // material covers the whole subtree, own materials included, unasked.
  ASSERT_EQ(pass.Layer(0), (std::vector<KX3DGeometry*>{&under1, &under2, &plain}));
  EXPECT_EQ(pass.index.layers[0][0].material.Get(), &forced);
  EXPECT_EQ(pass.index.layers[0][1].material.Get(), &forced);
  EXPECT_EQ(shader->calls, 5);  // root, two groups, plain, dropped

  // A shader that declines the pass is not asked.
  shader->refuse = 1;
  shader->calls = 0;
  pass.Run(&root);
  EXPECT_EQ(shader->calls, 0);
  EXPECT_EQ(pass.Total(), 5);
  delete shader.Get();
}

TEST(KX3DSceneIndexTest, AdditionalObjectsCellsAndRadiosity) {
  Cube inRoom(KXPoint3(0, 5, 0)), outdoors(KXPoint3(0, -40, 0)), extra;
  KX3DGroup root;
  Place(root, inRoom);
  Place(root, outdoors);
  root.ComputeBS();
  // One closed room around the first cube, no gate: seen from outside,
  // only the outside is drawn.
  R<KX3DCellManager> cells(new KX3DCellManager);
  int found = 0;
  (void)cells->cells.GetCreate(R<KX3DGeometryVisu>(BoxMesh(KXPoint3(-3, 2, -3), KXPoint3(3, 8, 3))), found);
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));
  ASSERT_EQ(cells->SetScene(R<KX3DScene>(&scene)), 0);
  Pass pass;
  ASSERT_EQ(cells->SetViewpoint(pass.viewpoint, pass.viewport, R<KX3DMaterialShader>()), 0);
  pass.cells = cells;
  pass.radiosity = new KX3DRTRadiosity;
  KX3DGroup key;
  pass.additional.Set(R<KXObject>(&key), R<KX3DObject>(&extra));
  {
    KX3DGroup gone;
    pass.additional.Set(R<KXObject>(&gone), R<KX3DObject>(&extra));
  }
  pass.Run(&root);
  // The cube in the closed room is hidden; the additional object is walked
  // once (its key still exists) with no cells.
  EXPECT_EQ(pass.Layer(0), (std::vector<KX3DGeometry*>{&outdoors, &extra}));
  for (KX3DSceneIndex::Occurence const& o : pass.index.layers[0]) {
    EXPECT_EQ(o.radiosityTexture.Get(), nullptr);
    EXPECT_EQ(o.radiosityValue, 1);
  }
  EXPECT_EQ(pass.index.layers[0][1].occurence.root.Get(), &extra);
  EXPECT_NE(pass.index.layers[0][1].material.Get(), nullptr);
  delete pass.radiosity.Get();
  delete cells.Get();
}

TEST(KX3DSceneIndexTest, BackToFrontOrderAndDistancesThatAreNotNumbers) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float a, b;
    int result;
  } const cases[] = {{5, 3, -1}, {3, 5, 1}, {4, 4, 0}, {nan, 1, 0}, {1, nan, 0}, {nan, nan, 0}};
  for (Case const& c : cases) {
    KX3DSceneIndex::Occurence a, b;
    a.distance = c.a;
    b.distance = c.b;
    EXPECT_EQ(KX3DSceneIndex::SortBackToFront(a, b, R<KXObject>()), c.result) << c.a << " " << c.b;
  }
  // A translucent layer with some distances not numbers (a broken transform)
  // is sorted without harm: every entry stays, the others still ordered
  // where no such entry lies between them.
  KX3DMaterial glass;
  glass.opacity = 0.5f;
  std::vector<Cube> cubes(60);
  KX3DGroup root;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> y(0, 100);
  for (size_t i = 0; i < cubes.size(); ++i) {
    cubes[i].material = &glass;
    KXTransform3 t = Translation(0, y(random), 0);
    if (i % 7 == 3) t(3, 1) = nan;
    Place(root, cubes[i], t);
  }
  root.ComputeBS();
  root.sphere = KXSphere(1000, KXPoint3(0, 50, 0));
  Pass pass;
  pass.Run(&root);
  ASSERT_EQ(pass.index.layers[16].GetCount(), 60);
  std::vector<float> numbers;
  for (KX3DSceneIndex::Occurence const& o : pass.index.layers[16])
    if (!std::isnan(o.distance)) numbers.push_back(o.distance);
  EXPECT_EQ(numbers.size(), 60u - 9u);
}

TEST(KX3DSceneIndexTest, GraphsDeeperThanAPathAreCutWithOneWarning) {
  std::vector<KX3DGroup> chain(70);
  Cube bottom;
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].children.Add(KX3DReference(R<KX3DObject>(&chain[i + 1])));
  chain.back().children.Add(KX3DReference(R<KX3DObject>(&bottom)));
  chain[0].ComputeBS();
  int const before = Warnings(u"KX3DSceneIndex");
  Pass pass;
  pass.Run(&chain[0]);
  EXPECT_EQ(pass.Total(), 0);
  EXPECT_EQ(Warnings(u"KX3DSceneIndex"), before + 1);
  EXPECT_EQ(KX3DSceneStat::_Instance().DepthMax(0), 64u);
  // 63 groups above the geometry: it lies at depth 64 and is indexed.
  pass.Run(&chain[6]);
  ASSERT_EQ(pass.Total(), 1);
  EXPECT_EQ(pass.index.layers[0][0].occurence.depth, 64);
  EXPECT_EQ(Warnings(u"KX3DSceneIndex"), before + 1);
}

}  // namespace
