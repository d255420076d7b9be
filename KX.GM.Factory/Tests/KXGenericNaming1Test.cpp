// The naming graph: nodes of registered items, origins through fathers,
// ancestry walks over shared ancestry, deleted and null items.

#include <gtest/gtest.h>

#include "KXGMFactory.h"
#include "KXGenericNaming1.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"

namespace {

KXType const& SpecType() { return KX3DMaterial::GetClassType(); }

struct Fixture {
  KXGMFactory f;
  KX3DMaterial spec;  // stands for the design-model object that made a solid
  KXTop1Solid* wall = nullptr;

  Fixture() {
    wall = new KXTop1Solid();
    f.AddTopItem(wall);
    KXGenericNaming1::SetGeom1Spec(wall, &spec);
  }
  /// A registered face, contained in the wall when contained is set.
  KXTop1Face* Face(bool contained) {
    KXTop1Face* face = new KXTop1Face();
    f.AddTopItem(face);
    if (contained) face->SetContainer(wall);
    return face;
  }
};

TEST(KXGenericNaming1Test, RegisteredItemsGetNodesAndFindTheirOrigin) {
  Fixture x;
  KXTop1Face* inWall = x.Face(true);
  KXTop1Face* loose = x.Face(false);
  KXGN1Node* node = KXGenericNaming1::GetNode(inWall);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->fathers.count, 0);
  EXPECT_EQ(node->item.Get(), inWall);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), inWall).Get(), &x.spec);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(KXObject::GetClassType(), inWall).Get(), &x.spec);  // a parent class
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(KXGMFactory::GetClassType(), inWall).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), loose).Get(), nullptr);
  // A result face made from the wall's face finds the wall through it.
  KXGenericNaming1::AddFather(loose, inWall);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), loose).Get(), &x.spec);
  // An item without a node leaves the list alone.
  KXTop1Face unregistered;
  KXTList<R<KXTop1Item>> list;
  list.Add(R<KXTop1Item>(loose));
  KXGenericNaming1::GetAncestorsFromSpecType(SpecType(), &unregistered, list);
  EXPECT_EQ(list.count, 1);
}

TEST(KXGenericNaming1Test, SharedAncestryIsWalkedOnce) {
  // 41 levels of two faces, each face made from both faces of the level
  // below: 2^40 paths from the top to the bottom.
  Fixture x;
  int const depth = 40;
  KXTList<KXTop1Face*> a, b;
  for (int level = 0; level <= depth; ++level) {
    a.Add(x.Face(level == 0));
    b.Add(x.Face(level == 0));
    if (level == 0) continue;
    for (KXTop1Face* child : {a[level], b[level]}) {
      KXGenericNaming1::AddFather(child, a[level - 1]);
      KXGenericNaming1::AddFather(child, b[level - 1]);
    }
  }
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), a[depth]).Get(), &x.spec);
  KXTList<R<KXTop1Item>> list;
  KXGenericNaming1::GetAncestorsFromSpecType(SpecType(), a[depth], list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[0].Get(), a[0]);  // first visit order: the first father first
  EXPECT_EQ(list[1].Get(), b[0]);

  // Every face in the wall: each ancestor listed once, the start included.
  for (int level = 1; level <= depth; ++level) {
    a[level]->SetContainer(x.wall);
    b[level]->SetContainer(x.wall);
  }
  list.RemoveAll();
  KXGenericNaming1::GetAncestorsFromSpecType(SpecType(), a[depth], list);
  EXPECT_EQ(list.count, 2 * depth + 1);
  EXPECT_EQ(list[0].Get(), a[depth]);
  EXPECT_EQ(list[1].Get(), a[depth - 1]);

  // A deleted face in the middle keeps the ancestry of the faces above it.
  for (int level = 1; level <= depth; ++level) {
    a[level]->SetContainer(nullptr);
    b[level]->SetContainer(nullptr);
  }
  KXGN1Node* middle = KXGenericNaming1::GetNode(a[20]);
  R<KXTop1Item> gone(a[20]);
  ASSERT_EQ(x.f.DelTopology(gone), 0);
  EXPECT_EQ(gone.Get(), nullptr);
  EXPECT_EQ(middle->item.Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), gone).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), a[depth]).Get(), &x.spec);
  list.RemoveAll();
  KXGenericNaming1::GetAncestorsFromSpecType(SpecType(), b[21], list);
  EXPECT_EQ(list.count, 2);
}

TEST(KXGenericNaming1Test, NullAndDeletedItems) {
  Fixture x;
  KXTop1Face* face = x.Face(true);
  EXPECT_EQ(KXGenericNaming1::GetNode(nullptr), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), nullptr).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetGeom1Spec(nullptr).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::CreateNode(nullptr), nullptr);

  // A solid deleted by other means leaves a stale key: a null reference must
  // not match it.
  KXTop1Solid* other = new KXTop1Solid();
  KX3DMaterial otherSpec;
  KXGenericNaming1::SetGeom1Spec(other, &otherSpec);
  KXGenericNaming1::CreateNode(other);
  delete other;
  KXTop1Face* orphan = x.Face(false);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), orphan).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetGeom1Spec(R<KXTop1Item>()).Get(), nullptr);
  EXPECT_EQ(KXGenericNaming1::GetNode(R<KXTop1Item>()), nullptr);

  // DelTopology of a solid removes its entries; its node stays.
  int const nodes = KXGenericNaming1::GetNodeCount();
  int const specs = KXGenericNaming1::GetSpecTable().GetCount();
  face->SetContainer(nullptr);
  R<KXTop1Item> wall(x.wall);
  ASSERT_EQ(x.f.DelTopology(wall), 0);
  EXPECT_EQ(KXGenericNaming1::GetSpecTable().GetCount(), specs - 1);
  EXPECT_EQ(KXGenericNaming1::GetNodeCount(), nodes);
  EXPECT_EQ(KXGenericNaming1::GetOriginSpec(SpecType(), face).Get(), nullptr);
}

TEST(KXGenericNaming1Test, FathersAreListedOnceAndOnlyWhileTheyExist) {
  Fixture x;
  KXTop1Face* child = x.Face(false);
  KXTop1Face* first = x.Face(false);
  KXTop1Face* second = x.Face(false);
  KXGN1Node* node = KXGenericNaming1::GetNode(child);
  KXGenericNaming1::AddFather(child, first);
  KXGenericNaming1::AddFather(child, second);
  // A second node of the same item (it was registered again) is a second
  // father naming the same item.
  KXGN1Node* again = KXGenericNaming1::CreateNode(first);
  node->AddFather(again);
  node->AddFather(nullptr);
  EXPECT_EQ(node->fathers.count, 3);
  KXTList<R<KXTop1Item>> list;
  list.Add(R<KXTop1Item>(child));
  EXPECT_EQ(node->GetFathers(list), 1);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[0].Get(), first);
  EXPECT_EQ(list[1].Get(), second);
  ASSERT_EQ(x.f.DelTopology(R<KXTop1Item>(second)), 0);
  node->GetFathers(list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list[0].Get(), first);
}

}  // namespace
