// Groups and the operations on whole graphs: bounding spheres (shared groups
// computed once, boxes known ahead), deletion (shared objects, loaders left
// alone, geometries announced), deep duplication, material assignment and
// replacement, the solid flag, statistics over paths and distinct objects,
// and the "Group" undo record through the change log.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"
#include "KX3DGroupLoader.h"
#include "KX3DTestKit.h"
#include "KXChangeLog.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlDom.h"

namespace {

KX3DReference Slot(KX3DObject* object, KXTransform3 const& t = KXTransform3()) {
  return KX3DReference(R<KX3DObject>(object), t);
}

/// A geometry of one triangle, or of none.
KX3DGeometry* Triangle(bool empty = false) {
  KX3DGeometryModel m;
  for (int i = 0; i < 3; ++i) m.AddVertex(i, i == 2, 0);
  if (!empty) {
    for (KXInteger i : {0, 1, 2}) m.indices.Add(i);
    m.triangleCount = 1;
  }
  auto* g = new KX3DGeometry;
  EXPECT_EQ(g->Set(m), 0);
  return g;
}

/// A group that counts how often its sphere is computed.
class KXTestCountingGroup : public KX3DGroup {
 public:
  int GetBox(KXBox& box) override {
    ++computed;
    return KX3DGroup::GetBox(box);
  }
  int computed = 0;
};

/// A group that knows its box before its content, as loaders do.
class KXTestBoxedGroup : public KX3DGroup {
 public:
  int GetBox(KXBox& box) override {
    box = KXBox(KXPoint3(0, 0, 0), KXPoint3(2, 0, 0));
    return 0;
  }
};

TEST(KX3DGroupTest, SpheresJoinTheSlotsAndSharedGroupsAreComputedOnce) {
  KX3DGeometry g;
  g.sphere = KXSphere(1, KXPoint3(0, 0, 0));
  KXTestCountingGroup shared;
  shared.children.Add(Slot(&g));
  shared.children.Add(Slot(&g, Translation(10, 0, 0)));
  KX3DGroup root;
  root.children.Add(Slot(&shared));
  root.children.Add(Slot(&shared, Translation(0, 100, 0)));
  root.children.Add(Slot(nullptr));
  root.ComputeBS();
  EXPECT_EQ(shared.computed, 1);
  EXPECT_FLOAT_EQ(shared.sphere.radius, 6);
  EXPECT_EQ(shared.sphere.centre, KXPoint3(5, 0, 0));
  EXPECT_FLOAT_EQ(root.sphere.radius, 56);
  EXPECT_FLOAT_EQ(root.sphere.centre.y, 50);

  // A group whose children have no sphere has none either; a known box wins
  // over the children.
  KX3DGeometry unknown;
  KX3DGroup empty;
  empty.children.Add(Slot(&unknown));
  empty.ComputeBS();
  EXPECT_EQ(empty.sphere.radius, -1);
  KXTestBoxedGroup boxed;
  boxed.children.Add(Slot(&g, Translation(50, 0, 0)));
  boxed.ComputeBS();
  EXPECT_EQ(boxed.sphere.radius, 1);
  EXPECT_EQ(boxed.sphere.centre, KXPoint3(1, 0, 0));
}

TEST(KX3DGroupTest, DeleteAllDeletesEachObjectOnceAndSparesLoadedContent) {
  KXTestListener listener;
  KXEventSource::CallbackID const id = KX3DEvents::AddCallback(
      R<KXObject>(&listener), KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry), KXEventSource::Fn(&KXTestListener::OnModified));

  KX3DGeometry kept;  // content of the loader: not walked
  auto* loader = new KX3DGroupLoader;
  loader->children.Add(Slot(&kept));
  KX3DGeometry* shared = Triangle();
  auto* inner = new KX3DGroup;
  inner->children.Add(Slot(shared));
  KX3DGroup root;
  root.children.Add(Slot(inner));
  root.children.Add(Slot(shared));
  root.children.Add(Slot(loader));
  R<KX3DObject> const watchInner(inner), watchShared(shared), watchLoader(loader);

  KX3DGroup::DeleteAll(R<KX3DObject>(&root), 0);
  EXPECT_EQ(root.children.count, 0);
  EXPECT_EQ(watchInner.Get(), nullptr);
  EXPECT_EQ(watchShared.Get(), nullptr);
  EXPECT_EQ(watchLoader.Get(), nullptr);
  EXPECT_EQ(listener.seen, std::vector<KXObject*>{shared});  // announced once, before its deletion

  auto* alone = new KX3DGroup;
  R<KX3DObject> const watchAlone(alone);
  KX3DGroup::DeleteAll(watchAlone, 1);
  EXPECT_EQ(watchAlone.Get(), nullptr);
  KX3DGroup::DeleteAll(R<KX3DObject>(), 1);
  KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry))->RemoveCallback(id);
}

TEST(KX3DGroupTest, DuplicateCopiesGroupsAndGeometriesPerSlot) {
  KX3DMaterial material;
  KX3DGeometry* g = Triangle();
  g->material = &material;
  g->flags = KX3DObject::Visible;
  KX3DGroupLoader loaded;  // a kind of group: copied as a plain group
  loaded.children.Add(Slot(g, Translation(0, 0, 3)));
  loaded.children.Add(Slot(g));
  loaded.sphere = KXSphere(4, KXPoint3(1, 1, 1));
  class Painted : public KX3DObjectPainted {
    int Paint(KX3DPainter&) override { return 0; }
  } painted;
  loaded.children.Add(Slot(&painted));
  loaded.children.Add(Slot(nullptr));

  R<KX3DObject> copy;
  KX3DGroup::Duplicate(R<KX3DObject>(&loaded), copy);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_EQ(copy->GetType().GetName(), KXString(u"KX3DGroup"));
  auto* group = static_cast<KX3DGroup*>(copy.Get());
  ASSERT_EQ(group->children.count, 4);
  EXPECT_EQ(group->sphere.centre, KXPoint3(1, 1, 1));
  auto* first = static_cast<KX3DGeometry*>(group->children[0].object.Get());
  auto* second = static_cast<KX3DGeometry*>(group->children[1].object.Get());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, g);
  EXPECT_NE(first, second);  // one copy per slot
  EXPECT_EQ(group->children[0].transformKind, KX3DReference::Translation);
  for (KX3DGeometry* c : {first, second}) {
    EXPECT_EQ(c->buffer.GetSize64(), g->buffer.GetSize64());
    EXPECT_EQ(0, memcmp(c->buffer.GetBuffer(), g->buffer.GetBuffer(), g->buffer.GetSize64()));
    EXPECT_EQ(c->flags, g->flags);
    EXPECT_EQ(c->sphere.centre, g->sphere.centre);
    EXPECT_EQ(c->material.Get(), &material);  // shared, not copied
  }
  EXPECT_EQ(group->children[2].object.Get(), &painted);  // neither group nor geometry: shared
  EXPECT_EQ(group->children[3].object.Get(), nullptr);

  group->children.Remove(2);  // the painted object is not the copy's to delete
  R<KX3DObject> none(&loaded);
  KX3DGroup::Duplicate(R<KX3DObject>(), none);
  EXPECT_EQ(none.Get(), nullptr);
  KX3DGroup::DeleteAll(copy, 1);
  delete g;
}

// root [material m0]
//   [0] group a: [0] geometry g1 (material m1), [1] geometry g2
//   [1] geometry g2
//   [2] group a again
class KX3DGroupGraphTest : public ::testing::Test {
 protected:
  KX3DMaterial m0, m1;
  KX3DGroup root, a;
  KX3DGeometry *g1 = Triangle(), *g2 = Triangle(true);

  void SetUp() override {
    root.material = &m0;
    g1->material = &m1;
    a.children.Add(Slot(g1));
    a.children.Add(Slot(g2));
    root.children.Add(Slot(&a));
    root.children.Add(Slot(g2));
    root.children.Add(Slot(&a));
  }
  void TearDown() override {
    delete g1;
    delete g2;
  }
};

TEST_F(KX3DGroupGraphTest, MaterialsGoToGeometriesOnly) {
  KX3DMaterial m;
  KX3DGroup::ApplyMaterial(R<KX3DMaterial>(&m), R<KX3DObject>(&root), 1);
  EXPECT_EQ(g1->material.Get(), &m1);
  EXPECT_EQ(g2->material.Get(), &m);
  EXPECT_EQ(root.material.Get(), &m0);
  EXPECT_EQ(a.material.Get(), nullptr);
  KX3DGroup::ApplyMaterial(R<KX3DMaterial>(&m), R<KX3DObject>(&root), 0);
  EXPECT_EQ(g1->material.Get(), &m);

  // Replacing: the groups keep theirs; two nulls count as the same.
  KX3DGroup::ReplaceMaterial(R<KX3DMaterial>(&m), R<KX3DMaterial>(&m1), R<KX3DObject>(&root));
  EXPECT_EQ(g1->material.Get(), &m1);
  EXPECT_EQ(g2->material.Get(), &m1);
  KX3DGroup::ReplaceMaterial(R<KX3DMaterial>(&m0), R<KX3DMaterial>(&m), R<KX3DObject>(&root));
  EXPECT_EQ(root.material.Get(), &m0);
  g2->material = nullptr;
  KX3DGroup::ReplaceMaterial(R<KX3DMaterial>(), R<KX3DMaterial>(&m0), R<KX3DObject>(&root));
  EXPECT_EQ(g2->material.Get(), &m0);
  EXPECT_EQ(a.material.Get(), nullptr);

  // A dictionary replaces each material once, even for shared objects.
  KXTDictionary<R<KX3DMaterial>, R<KX3DMaterial>> replacements;
  replacements.Set(R<KX3DMaterial>(&m0), R<KX3DMaterial>(&m1));
  replacements.Set(R<KX3DMaterial>(&m1), R<KX3DMaterial>(&m));
  KX3DGroup::ReplaceMaterial(replacements, R<KX3DObject>(&root));
  EXPECT_EQ(g2->material.Get(), &m1);
  EXPECT_EQ(g1->material.Get(), &m);
  EXPECT_EQ(root.material.Get(), &m0);
}

TEST_F(KX3DGroupGraphTest, TheDefaultMaterialIsMadeOnceWhereNeeded) {
  R<KX3DMaterial> made;
  KX3DGroup::ApplyDefaultMaterial(made, R<KX3DObject>(&root));
  ASSERT_NE(made.Get(), nullptr);
  EXPECT_EQ(g2->material.Get(), made.Get());
  EXPECT_EQ(g1->material.Get(), &m1);
  EXPECT_EQ(made->diffusion, 1);
  EXPECT_EQ(made->textureOperator.scaleX, 1);
  EXPECT_EQ(made->textureOperator.scaleY, 1);
  EXPECT_EQ(made->lightMapOperator.scaleX, 1000);
  EXPECT_EQ(made->opacity, 1);

  R<KX3DMaterial> given(&m0);
  g2->material = nullptr;
  KX3DGroup::ApplyDefaultMaterial(given, R<KX3DObject>(&root));
  EXPECT_EQ(given.Get(), &m0);
  EXPECT_EQ(g2->material.Get(), &m0);
  delete made.Get();
}

TEST_F(KX3DGroupGraphTest, TheSolidFlagCoversTheWholeGraph) {
  KX3DGroup::SetSolid(0, R<KX3DObject>(&root));
  for (KX3DObject* o : {static_cast<KX3DObject*>(&root), static_cast<KX3DObject*>(&a), static_cast<KX3DObject*>(g1),
                        static_cast<KX3DObject*>(g2)})
    EXPECT_EQ(o->flags, KX3DObject::Visible | KX3DObject::Pick);
  KX3DGroup::SetSolid(1, R<KX3DObject>(&a));
  EXPECT_EQ(g1->flags, 7u);
  EXPECT_EQ(root.flags, 3u);
}

TEST_F(KX3DGroupGraphTest, StatisticsCountDistinctObjectsAndEveryPath) {
  KX3DGroup::Stats const s = KX3DGroup::GetStats(R<KX3DObject>(&root));
  EXPECT_EQ(s.groups, 2);
  EXPECT_EQ(s.geometries, 2);
  EXPECT_EQ(s.occurrences, 5);  // g1 twice through a, g2 twice through a and once directly
  EXPECT_EQ(s.vertices, 6);
  EXPECT_EQ(s.triangles, 1);
  EXPECT_EQ(s.triangleOccurrences, 2);
  EXPECT_EQ(s.textures, 0);

  int occurrences = 10, triangles = 1;
  CountOccurences(R<KX3DObject>(&a), occurrences, triangles);
  EXPECT_EQ(occurrences, 12);
  EXPECT_EQ(triangles, 2);
  KXTHashtable<R<KXObject>> objects;
  ListObjects(R<KX3DObject>(&root), objects);
  EXPECT_EQ(objects.GetCount(), 4 + 1);  // root, a, g1, g2, and the empty texture slots of m0 and m1 as one null
  EXPECT_TRUE(objects.Contains(R<KXObject>()));
}

TEST(KX3DGroupTest, ManyPathsSaturateTheCounters) {
  // 2^40 paths to one triangle through 40 levels of two slots each.
  std::vector<KX3DGroup*> levels;
  KX3DGeometry* g = Triangle();
  KX3DObject* below = g;
  for (int i = 0; i < 40; ++i) {
    auto* level = new KX3DGroup;
    level->children.Add(Slot(below));
    level->children.Add(Slot(below));
    levels.push_back(level);
    below = level;
  }
  KX3DGroup::Stats const s = KX3DGroup::GetStats(R<KX3DObject>(below));
  EXPECT_EQ(s.groups, 40);
  EXPECT_EQ(s.occurrences, INT32_MAX);
  EXPECT_EQ(s.triangleOccurrences, INT32_MAX);
  KX3DGroup::DeleteAll(R<KX3DObject>(below), 1);
}

TEST(KX3DGroupTest, TheGroupRecordRollsTheSlotsBack) {
  KXMainThreadUnsafeScope section;
  KXChangeLog log;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
  KX3DGeometry g, h;
  KX3DGroup group;
  KXInteger const gId = KXChangeLog::LogExist(&g);
  ASSERT_GE(gId, 0);
  group.children.Add(Slot(&g));
  group.children.Add(Slot(&h, Translation(1.5f, 0, -2)));
  group.children[1].transform.m[3] = 0.25f;

  // The record of the two slots: ids (h has none) and the sixteen elements.
  KXObjectDeleteHandler<KXChangeLogItem> item(KXChangeLogItemFactory(KXString(u"KX3DGroup_CL"), KXString(u"KX3DGroup")));
  ASSERT_NE(item.Get(), nullptr);
  KXXmlDom record;
  ASSERT_EQ(item->SaveXML(R<KXObject>(&group), record), 0);
  EXPECT_EQ(record.name, KXString(u"Group"));
  ASSERT_EQ(record.children.count, 2);
  KXXmlDom const& identity = record.children[0];
  EXPECT_EQ(identity.name, KXString(u"Reference"));
  EXPECT_EQ(identity.GetAttribute(KXString(u"Target")), KXString::Format(static_cast<int>(gId)));
  EXPECT_EQ(record.children[1].GetAttribute(KXString(u"Target")), KXString(u"-1"));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      char16_t name[] = {u'p', u'o', u's', static_cast<char16_t>(u'0' + r), static_cast<char16_t>(u'0' + c), 0};
      EXPECT_EQ(identity.GetAttribute(KXString(name)), KXString::FormatExact(r == c ? 1 : 0)) << r << c;
    }
  EXPECT_EQ(identity.attributes.GetCount(), 17);

  // Through the change log: the state saved before a change comes back, and
  // the group is announced.
  KXTestListener listener;
  KXEventSource::CallbackID const id = KX3DEvents::AddCallback(
      R<KXObject>(&listener), KX3DEvents::Kind(&KX3DEvents::ModifiedAssembly), KXEventSource::Fn(&KXTestListener::OnModified));
  ASSERT_EQ(KXChangeLog::Save(&group), 0);
  group.children.RemoveAll();
  group.children.Add(Slot(&h));
  ASSERT_EQ(log.Rollback(), 0);
  ASSERT_EQ(group.children.count, 2);
  EXPECT_EQ(group.children[0].object.Get(), &g);
  EXPECT_EQ(group.children[0].transformKind, KX3DReference::Identity);
  EXPECT_EQ(group.children[1].object.Get(), nullptr);  // h had no id
  EXPECT_EQ(group.children[1].transform.m[3], 0.25f);
  EXPECT_EQ(group.children[1].transform.m[12], 1.5f);
  EXPECT_EQ(group.children[1].transformKind, KX3DReference::Translation);
  EXPECT_EQ(listener.seen, std::vector<KXObject*>{&group});
  KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedAssembly))->RemoveCallback(id);

  KXObject* made = nullptr;
  ASSERT_EQ(item->Instanciate(made), 0);
  EXPECT_EQ(made->GetType().GetName(), KXString(u"KX3DGroup"));
  delete made;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>());
  KXChangeLog::Reset();
}

}  // namespace
