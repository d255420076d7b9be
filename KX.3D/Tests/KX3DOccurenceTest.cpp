// References and occurrences: the transform kinds with their scale, the
// composition along a path, walks over sound and broken paths, material
// inheritance, visibility, identity and hashing of occurrences, moving and
// removing the leaf, the 64-step limit, and the positionable ancestor.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOccurence.h"
#include "KX3DGroupLoader.h"
#include "KX3DTestKit.h"

namespace {

TEST(KX3DReferenceTest, TransformsAreClassifiedWithTheirScale) {
  KXTransform3 rotation;
  ASSERT_EQ(KXTransform3::GetRotation(KXVector3(1, 2, 3), 0.7f, rotation), 0);
  KXTransform3 nearIdentity;
  nearIdentity.m[0] = 1.0000005f;
  KXTransform3 fourthColumn;
  fourthColumn.m[3] = 7;
  fourthColumn.m[11] = -2;
  fourthColumn.m[15] = 3;
  KXTransform3 translatedFourth = Translation(0, 0, 4);
  translatedFourth.m[7] = 1;

  struct Case {
    char const* what;
    KXTransform3 transform;
    KXInteger kind;
    KXFloat scale;
  } const cases[] = {
      {"identity", KXTransform3(), KX3DReference::Identity, 1},
      {"translation", Translation(0, -3, 0), KX3DReference::Translation, 1},
      {"uniform scaling", Scaling(2, 2, 2), KX3DReference::General, 2},
      {"uneven scaling", Scaling(1, 3, 0.5f), KX3DReference::General, 3},
      {"rotation", rotation, KX3DReference::Rigid, 1},
      {"identity within 1e-6", nearIdentity, KX3DReference::Rigid, 1},
      {"fourth column of the identity", fourthColumn, KX3DReference::Identity, 1},
      {"fourth column of a translation", translatedFourth, KX3DReference::Translation, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KX3DReference r(R<KX3DObject>(), c.transform);
    EXPECT_EQ(r.transformKind, c.kind);
    EXPECT_NEAR(r.scale, c.scale, 1e-6);
    EXPECT_EQ(r.transform, c.transform);
  }
  KX3DReference fresh;
  EXPECT_EQ(fresh.transformKind, KX3DReference::Identity);
  EXPECT_EQ(fresh.scale, 1);
}

TEST(KX3DReferenceTest, CompositionSkipsOnlyTheIdentity) {
  KXTransform3 m = Scaling(2, 2, 2);
  KX3DReference(R<KX3DObject>(), KXTransform3()).AddTransfo(m);
  EXPECT_EQ(m, Scaling(2, 2, 2));
  KX3DReference(R<KX3DObject>(), Translation(1, 0, 0)).AddTransfo(m);  // m = translation x m
  EXPECT_EQ(m * KXPoint3(0, 0, 0), KXPoint3(2, 0, 0));

  KX3DGeometry child;
  child.sphere = KXSphere(-1, KXPoint3(5, 5, 5));
  EXPECT_EQ(KX3DReference().GetBS().radius, -1);
  KXSphere const same = KX3DReference(R<KX3DObject>(&child)).GetBS();
  EXPECT_EQ(same.radius, -1);
  EXPECT_EQ(same.centre, KXPoint3(5, 5, 5));
  child.sphere = KXSphere(1, KXPoint3(1, 0, 0));
  KXSphere const moved = KX3DReference(R<KX3DObject>(&child), Scaling(3, 1, 1) * Translation(0, 0, 2)).GetBS();
  EXPECT_FLOAT_EQ(moved.radius, 3);
  EXPECT_EQ(moved.centre, KXPoint3(3, 0, 2));
}

// root (material m1)
//   [0] group a, translated (10, 0, 0)
//         [0] geometry g1 (material m2), scaled by 2
//         [1] geometry g2
//   [1] geometry g1 again
//   [2] geometry g2, translated (0, 5, 0)
class KX3DOccurenceTest : public ::testing::Test {
 protected:
  KX3DMaterial m1, m2;
  KX3DGroup root, a;
  KX3DGeometry g1, g2;

  void SetUp() override {
    root.material = &m1;
    g1.material = &m2;
    g1.sphere = KXSphere(1, KXPoint3(0, 0, 0));
    g2.sphere = KXSphere(2, KXPoint3(0, 0, 0));
    root.children.Add(KX3DReference(R<KX3DObject>(&a), Translation(10, 0, 0)));
    root.children.Add(KX3DReference(R<KX3DObject>(&g1)));
    root.children.Add(KX3DReference(R<KX3DObject>(&g2), Translation(0, 5, 0)));
    a.children.Add(KX3DReference(R<KX3DObject>(&g1), Scaling(2, 2, 2)));
    a.children.Add(KX3DReference(R<KX3DObject>(&g2)));
  }

  KX3DOccurence Path(std::initializer_list<KXInteger> steps) {
    KX3DOccurence o = KX3DOccurence::Get(R<KX3DObject>(&root));
    for (KXInteger s : steps) EXPECT_EQ(o.Push(s), 0);
    return o;
  }
};

TEST_F(KX3DOccurenceTest, SoundPathsReachTheirLeafUnderTheComposedTransform) {
  KX3DOccurence const o = Path({0, 0});
  EXPECT_EQ(o.GetLeaf().Get(), &g1);
  KXTransform3 t;
  o.GetTransfo(t);
  EXPECT_EQ(t * KXPoint3(1, 0, 0), KXPoint3(12, 0, 0));  // scaled in a, then moved in the root
  KXSphere const s = o.GetBS();
  EXPECT_FLOAT_EQ(s.radius, 2);
  EXPECT_EQ(s.centre, KXPoint3(10, 0, 0));
  KX3DReference last;
  ASSERT_EQ(o.GetLeafReference(last), 0);
  EXPECT_EQ(last.object.Get(), &g1);
  EXPECT_EQ(last.transformKind, KX3DReference::General);
  KXTransform3 position;
  ASSERT_EQ(o.GetLeafPosition(position), 0);
  EXPECT_EQ(position, Scaling(2, 2, 2));

  // Depth 0 is the root itself.
  KX3DOccurence const self = KX3DOccurence::Get(R<KX3DObject>(&root));
  root.sphere = KXSphere(4, KXPoint3(1, 2, 3));
  EXPECT_EQ(self.GetLeaf().Get(), &root);
  self.GetTransfo(t);
  EXPECT_EQ(t, KXTransform3());
  EXPECT_EQ(self.GetBS().centre, KXPoint3(1, 2, 3));
  R<KX3DObject> removed;
  EXPECT_EQ(self.GetLeafReference(last), 1);
  EXPECT_EQ(self.SetLeafPosition(KXTransform3()), 1);
  EXPECT_EQ(self.GetLeafPosition(position), 1);
  EXPECT_EQ(self.RemoveLeaf(removed), 1);
}

TEST_F(KX3DOccurenceTest, BrokenPathsFailAndKeepTheStepsBeforeTheBreak) {
  struct Case {
    char const* what;
    KX3DOccurence occurence;
  } const cases[] = {
      {"index at the child count", Path({0, 2})},
      {"negative index", Path({0, -1})},
      {"through a geometry", Path({1, 0})},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KX3DOccurence const& o = c.occurence;
    EXPECT_EQ(o.GetLeaf().Get(), nullptr);
    KX3DReference r;
    KXTransform3 t;
    R<KX3DObject> removed;
    EXPECT_EQ(o.GetLeafReference(r), 1);
    EXPECT_EQ(o.SetLeafPosition(KXTransform3()), 1);
    EXPECT_EQ(o.GetLeafPosition(t), 1);
    EXPECT_EQ(o.RemoveLeaf(removed), 1);
    EXPECT_EQ(o.ContainsInvisibleObject(), 1);
    EXPECT_EQ(o.GetBS().radius, -1);
  }
  EXPECT_EQ(root.children.count, 3);
  EXPECT_EQ(a.children.count, 2);

  KXTransform3 t;
  Path({0, 7}).GetTransfo(t);
  EXPECT_EQ(t, Translation(10, 0, 0));
  Path({2, 0}).GetTransfo(t);  // g2 is no group: only its own step counts
  EXPECT_EQ(t, Translation(0, 5, 0));
  KX3DOccurence().GetTransfo(t);
  EXPECT_EQ(t, KXTransform3());
  EXPECT_EQ(KX3DOccurence().GetLeaf().Get(), nullptr);
}

TEST_F(KX3DOccurenceTest, TheDeepestMaterialWins) {
  EXPECT_EQ(Path({0, 1}).GetMaterial().Get(), &m1);  // inherited from the root
  EXPECT_EQ(Path({0, 0}).GetMaterial().Get(), &m2);  // the leaf's own
  EXPECT_EQ(Path({1}).GetMaterial().Get(), &m2);
  a.material = &m2;
  EXPECT_EQ(Path({0, 1}).GetMaterial().Get(), &m2);
  EXPECT_EQ(Path({0, 9}).GetMaterial().Get(), &m2);  // a bad index: what was found above it
  EXPECT_EQ(Path({1, 0}).GetMaterial().Get(), nullptr);  // a geometry before the last step
  EXPECT_EQ(KX3DOccurence().GetMaterial().Get(), nullptr);

  auto* doomed = new KX3DGroup;
  doomed->children.Add(KX3DReference(R<KX3DObject>(&g2)));
  root.children.Add(KX3DReference(R<KX3DObject>(doomed)));
  KX3DOccurence const below = Path({3, 0});
  EXPECT_EQ(below.GetMaterial().Get(), &m1);
  delete doomed;
  EXPECT_EQ(below.GetMaterial().Get(), nullptr);  // a deleted object before the last step
  EXPECT_EQ(below.GetLeaf().Get(), nullptr);
}

TEST_F(KX3DOccurenceTest, AnInvisibleObjectOnThePathHidesTheLeaf) {
  EXPECT_EQ(Path({0, 1}).ContainsInvisibleObject(), 0);
  a.flags &= ~static_cast<KXUInteger>(KX3DObject::Visible);
  EXPECT_EQ(Path({0, 1}).ContainsInvisibleObject(), 1);
  EXPECT_EQ(Path({1}).ContainsInvisibleObject(), 0);
  g1.flags = 0;
  EXPECT_EQ(Path({1}).ContainsInvisibleObject(), 1);
  root.flags = KX3DObject::Pick;
  EXPECT_EQ(Path({}).ContainsInvisibleObject(), 1);
  EXPECT_EQ(KX3DOccurence().ContainsInvisibleObject(), 1);
}

TEST_F(KX3DOccurenceTest, OccurrencesCompareAndHashByRootAndUsedSteps) {
  KX3DOccurence x = Path({0, 1});
  KX3DOccurence y = Path({0, 1});
  y.path[5] = 42;  // beyond the depth: meaningless
  KXUInteger const h = x.GetHash();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(x != y, 0);
  EXPECT_EQ(y.hash, 0u);
  EXPECT_EQ(y.GetHash(), h);
  EXPECT_EQ(x != Path({0, 0}), 1);
  EXPECT_EQ(x != Path({0}), 1);
  KX3DOccurence other = x;
  other.root = &a;
  other.hash = 0;
  EXPECT_EQ(x != other, 1);
  // Two roots that read null are the same root.
  KX3DOccurence deleted;
  {
    KX3DGroup gone;
    deleted.root = &gone;
  }
  EXPECT_EQ(deleted != KX3DOccurence(), 0);

  EXPECT_EQ(x.BeginsWith(x), 1);
  EXPECT_EQ(x.BeginsWith(Path({0})), 1);
  EXPECT_EQ(x.BeginsWith(Path({})), 1);
  EXPECT_EQ(Path({0}).BeginsWith(x), 0);
  EXPECT_EQ(x.BeginsWith(Path({1})), 0);
  EXPECT_EQ(x.BeginsWith(KX3DOccurence::Get(R<KX3DObject>(&a))), 0);

  // Changing the path through Push and Pop forgets the cached hash.
  ASSERT_EQ(x.Push(3), 0);
  EXPECT_EQ(x.hash, 0u);
  EXPECT_NE(x.GetHash(), h);
  x.Pop();
  EXPECT_EQ(x.hash, 0u);
  EXPECT_EQ(x.GetHash(), h);
}

TEST_F(KX3DOccurenceTest, APathHoldsSixtyFourSteps) {
  KX3DOccurence o;
  for (KXInteger i = 0; i < KX3DOccurence::kMaxDepth; ++i) ASSERT_EQ(o.Push(i), 0);
  KXUInteger const h = o.GetHash();
  EXPECT_EQ(o.Push(64), 1);
  EXPECT_EQ(o.depth, 64);
  EXPECT_EQ(o.path[63], 63);
  EXPECT_EQ(o.hash, h);
}

TEST_F(KX3DOccurenceTest, MovingAndRemovingTheLeafChangeTheGraph) {
  KX3DOccurence const o = Path({2});
  ASSERT_EQ(o.SetLeafPosition(Scaling(1, 1, 4)), 0);
  EXPECT_EQ(root.children[2].transformKind, KX3DReference::General);
  EXPECT_EQ(root.children[2].scale, 4);
  EXPECT_EQ(root.sphere.radius, -1);  // spheres are not refreshed

  R<KX3DObject> removed;
  ASSERT_EQ(Path({1}).RemoveLeaf(removed), 0);
  EXPECT_EQ(removed.Get(), &g1);
  ASSERT_EQ(root.children.count, 2);
  EXPECT_EQ(root.children[1].object.Get(), &g2);
  EXPECT_EQ(root.children[1].scale, 4);
  // The spheres below the root were computed: a's holds g1 scaled and g2,
  // the root's a's moved by 10 and g2 scaled by 4.
  EXPECT_FLOAT_EQ(a.sphere.radius, 2);
  EXPECT_GT(root.sphere.radius, 0);
  EXPECT_FLOAT_EQ(root.sphere.radius, (10 + 2 + 8) / 2.0f);
}

TEST_F(KX3DOccurenceTest, ThePositionableAncestorIsTheNearestLoader) {
  KX3DGroupLoader loader;
  loader.children.Add(KX3DReference(R<KX3DObject>(&a)));
  root.children.Add(KX3DReference(R<KX3DObject>(&loader)));
  KX3DOccurence out;
  Path({3, 0, 1}).GetPositionable(out);
  EXPECT_EQ(out != Path({3}), 0);
  Path({3}).GetPositionable(out);
  EXPECT_EQ(out != Path({3}), 0);
  Path({0, 1}).GetPositionable(out);
  EXPECT_EQ(out.root.Get(), nullptr);
  EXPECT_EQ(out.depth, 0);
}

}  // namespace
