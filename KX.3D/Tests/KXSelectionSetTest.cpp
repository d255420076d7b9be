// Selection sets: modes, add modes, filters that reject or rewrite picks,
// materials, objects, pick records, and the change event counted exactly.

#include <gtest/gtest.h>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KXSelectionFilter.h"
#include "KXSelectionSet.h"

namespace {

// Counts the change events a set sends.
class Listener : public KXObject {
 public:
  explicit Listener(KXSelectionSet& set) {
    set.AddCallback(R<KXObject>(this), KXSelectionSet::GetSelectionChangeEvent(), KXEventSource::Fn(&Listener::On));
  }
  void On(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
    ++events;
    EXPECT_EQ(argument.GetObject(), nullptr);
  }
  int events = 0;
};

// Rejects every pick.
class RejectAll : public KXSelectionFilter {
 public:
  int Filter(KX3DOccurence const&, KX3DOccurence&) override { return 1; }
};

// Selects the parent of the picked occurrence.
class SelectParent : public KXSelectionFilter {
 public:
  int Filter(KX3DOccurence const&, KX3DOccurence& selected) override {
    selected.Pop();
    return 0;
  }
};

// Root group: children 0 and 1 share material m1, child 2 has m2, child 3
// is a group holding one geometry without a material.
class KXSelectionSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (KX3DGeometry& g : leaves) root.children.Add(KX3DReference(R<KX3DObject>(&g)));
    leaves[0].material = &m1;
    leaves[1].material = &m1;
    leaves[2].material = &m2;
    inner.children.Add(KX3DReference(R<KX3DObject>(&bare)));
    root.children.Add(KX3DReference(R<KX3DObject>(&inner)));
  }

  KX3DOccurence Pick(std::initializer_list<KXInteger> path) {
    KX3DOccurence o = KX3DOccurence::Get(R<KX3DObject>(&root));
    for (KXInteger i : path) EXPECT_EQ(o.Push(i), 0);
    return o;
  }

  KX3DGroup root, inner;
  KX3DGeometry leaves[3], bare;
  KX3DMaterial m1, m2;
  KXSelectionSet set;
  Listener listener{set};
  KXPoint3 const p{1, 2, 3};
  KXVector3 const n{0, 0, 1};
};

TEST_F(KXSelectionSetTest, ANewSetSelectsNothing) {
  EXPECT_EQ(set.GetSelectionMode(), KXSelectionSet::SM_None);
  EXPECT_EQ(set.GetEnable(), 0) << "enable is 1 but the mode is SM_None";
  EXPECT_EQ(set.GetVisibility(), 1);
  EXPECT_EQ(set.IsEmpty(), 1);
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(set.IsEmpty(), 1);
  EXPECT_EQ(listener.events, 0);
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>());
  EXPECT_EQ(listener.events, 0) << "a change of mode on an empty set sends nothing";
  EXPECT_EQ(set.GetEnable(), 1);
  set.SetEnable(0);
  EXPECT_EQ(set.GetEnable(), 0);
}

TEST_F(KXSelectionSetTest, OccurrencePicksReplaceAndToggle) {
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>());
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  set.Add(Pick({1}), KXPoint3(4, 5, 6), n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2);
  EXPECT_EQ(set.IsSelected(Pick({0})), 1);
  EXPECT_EQ(set.IsSelected(Pick({1})), 1);
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2) << "a toggle that removes sends nothing";
  EXPECT_EQ(set.IsSelected(Pick({0})), 0);
  KXTList<KX3DOccurence> list;
  list.Add(Pick({3, 0}));
  set.GetSelection(list);
  ASSERT_EQ(list.count, 2) << "appended, not emptied";
  EXPECT_EQ(list[1], Pick({1}));
  KXPoint3 point;
  KXVector3 normal;
  set.GetSelectionInfo(Pick({1}), point, normal);
  EXPECT_EQ(point, KXPoint3(4, 5, 6));
  // Replacing empties silently, then adds: one event.
  set.Add(Pick({3, 0}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(listener.events, 3);
  EXPECT_EQ(set.IsSelected(Pick({1})), 0);
  EXPECT_EQ(set.IsSelected(Pick({3, 0})), 1);

  // A new mode empties the selection with one event.
  set.Add(Pick({2}), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 4);
  set.SetSelectionMode(KXSelectionSet::SM_Material, R<KXSelectionFilter>());
  EXPECT_EQ(listener.events, 5);
  EXPECT_EQ(set.IsEmpty(), 1);
}

TEST_F(KXSelectionSetTest, RejectingFilterByAddMode) {
  RejectAll reject;
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>());
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(listener.events, 1);
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>(&reject));
  EXPECT_EQ(listener.events, 1) << "another filter with the same mode keeps the selection";
  EXPECT_EQ(set.IsSelected(Pick({0})), 1);
  EXPECT_EQ(set.GetSelectionFilter().Get(), &reject);
  set.Add(Pick({1}), p, n, KXSelectionSet::AM_ReplaceAccepted);
  set.Add(Pick({1}), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 1);
  EXPECT_EQ(set.IsSelected(Pick({0})), 1);
  set.Add(Pick({1}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(listener.events, 2) << "a rejected replacing pick clears the selection";
  EXPECT_EQ(set.IsEmpty(), 1);
  set.Add(Pick({1}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(listener.events, 2) << "clearing an empty selection sends nothing";
}

TEST_F(KXSelectionSetTest, RewritingFilterSelectsTheParentWithThePickedPoint) {
  SelectParent parent;
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>(&parent));
  set.Add(Pick({3, 0}), KXPoint3(7, 8, 9), KXVector3(1, 0, 0), KXSelectionSet::AM_Replace);
  EXPECT_EQ(set.IsSelected(Pick({3})), 1);
  EXPECT_EQ(set.IsSelected(Pick({3, 0})), 0);
  KXPoint3 point;
  KXVector3 normal;
  set.GetSelectionInfo(Pick({3}), point, normal);
  EXPECT_EQ(point, KXPoint3(7, 8, 9));
  EXPECT_EQ(normal, KXVector3(1, 0, 0));
}

TEST_F(KXSelectionSetTest, DeletedFilterCountsAsNone) {
  RejectAll* reject = new RejectAll;
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>(reject));
  delete reject;
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(set.IsSelected(Pick({0})), 1);
}

TEST_F(KXSelectionSetTest, MaterialPicksSelectTheLeafsOwnMaterial) {
  set.SetSelectionMode(KXSelectionSet::SM_Material, R<KXSelectionFilter>());
  set.Add(Pick({0}), KXPoint3(1, 1, 1), n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(set.IsSelected(R<KXObject>(&m1)), 1) << "a selected material passed as an object reads as selected";
  EXPECT_EQ(listener.events, 1);
  set.Add(Pick({2}), KXPoint3(2, 2, 2), n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2);
  KXTList<R<KX3DMaterial>> materials;
  set.GetSelectionMaterials(materials);
  ASSERT_EQ(materials.count, 2);
  EXPECT_EQ(materials[0].Get(), &m1);
  EXPECT_EQ(materials[1].Get(), &m2);
  KX3DOccurence occurence;
  KXPoint3 point;
  KXVector3 normal;
  set.GetSelectionInfo(R<KX3DMaterial>(&m2), occurence, point, normal);
  EXPECT_EQ(occurence, Pick({2}));
  EXPECT_EQ(point, KXPoint3(2, 2, 2));
  // Another object with the same material toggles that material off.
  set.Add(Pick({1}), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2);
  EXPECT_EQ(set.IsSelected(R<KXObject>(&m1)), 0);
  EXPECT_EQ(set.IsSelected(R<KXObject>(&m2)), 1);
  // A material inherited from a group is not the leaf's own: null enters.
  inner.material = &m2;
  set.Add(Pick({3, 0}), p, n, KXSelectionSet::AM_Replace);
  materials.RemoveAll();
  set.GetSelectionMaterials(materials);
  ASSERT_EQ(materials.count, 1);
  EXPECT_EQ(materials[0].Get(), nullptr);
  EXPECT_EQ(set.IsSelected(Pick({3, 0})), 0) << "occurrences are not selected in material mode";
}

TEST_F(KXSelectionSetTest, ObjectModeTakesObjectsOnly) {
  set.SetSelectionMode(KXSelectionSet::SM_Object, R<KXSelectionFilter>());
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  EXPECT_EQ(set.IsEmpty(), 1);
  EXPECT_EQ(listener.events, 0);
  set.Add(R<KXObject>(&leaves[0]), p, n, KXSelectionSet::AM_Replace);
  set.Add(R<KXObject>(&leaves[1]), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2);
  set.Add(R<KXObject>(&leaves[0]), p, n, KXSelectionSet::AM_Toggle);
  EXPECT_EQ(listener.events, 2);
  EXPECT_EQ(set.IsSelected(R<KXObject>(&leaves[0])), 0);
  EXPECT_EQ(set.IsSelected(R<KXObject>(&leaves[1])), 1);
  set.Add(R<KXObject>(&leaves[2]), p, n, KXSelectionSet::AM_Replace);
  KXTList<R<KXObject>> objects;
  set.GetSelection(objects);
  ASSERT_EQ(objects.count, 1) << "a replacing object add empties every table first";
  EXPECT_EQ(objects[0].Get(), &leaves[2]);
  EXPECT_EQ(listener.events, 3);
}

TEST_F(KXSelectionSetTest, RemoveAllSendsOnlyWhenSomethingWasSelected) {
  set.RemoveAll();
  EXPECT_EQ(listener.events, 0);
  set.SetSelectionMode(KXSelectionSet::SM_Occurence, R<KXSelectionFilter>());
  set.Add(Pick({0}), p, n, KXSelectionSet::AM_Replace);
  set.RemoveAll();
  EXPECT_EQ(listener.events, 2);
  EXPECT_EQ(set.IsEmpty(), 1);
  KXPoint3 point(9, 9, 9);
  KXVector3 normal(9, 9, 9);
  set.GetSelectionInfo(Pick({0}), point, normal);
  EXPECT_EQ(point, KXPoint3(9, 9, 9)) << "no record can be read after RemoveAll";
  EXPECT_EQ(normal, KXVector3(9, 9, 9));
  set.SetVisibility(0);
  EXPECT_EQ(set.GetVisibility(), 0);
}

}  // namespace
