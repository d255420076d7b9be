// Procedural trees: repeatable growth from a seed, levels cut by growth, leaf
// counts and their density limit, tube sizes, the caps on stored parameters,
// and the XML form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "KX3DGeometry.h"
#include "KX3DTree.h"
#include "KX3Format.h"
#include "KXFactories.h"
#include "KXTestErrors.h"
#include "KXXmlDom.h"

namespace {

KX3DGeometry* Child(KX3DTree& tree, int k) { return static_cast<KX3DGeometry*>(tree.children[k].object.Get()); }

KX3DGeometryVisu Mesh(KX3DGeometry* geometry) {
  KX3DGeometryVisu mesh;
  EXPECT_EQ(geometry->Get(mesh, KX3DGeometry::All), 0);
  return mesh;
}

KXInteger LeafVertices(KX3DTree& tree) {
  KXInteger n = 0;
  for (int k = 1; k <= KX3DTree::kLeafGeometries; ++k) n += Mesh(Child(tree, k)).vertices.count;
  return n;
}

KX3DTree::Spec Small() {
  KX3DTree::Spec spec;
  spec.randomSeed = 42;
  spec.length = 1000;
  spec.childCount = 3;
  spec.levelcount = 3;
  return spec;
}

TEST(KX3DTreeTest, EqualParametersAndSeedsGiveEqualTrees) {
  KX3DTree a, b, c;
  a.specs = b.specs = c.specs = Small();
  c.specs.randomSeed = 43;
  ASSERT_EQ(a.Fill(), 0);
  ASSERT_EQ(b.Fill(), 0);
  ASSERT_EQ(c.Fill(), 0);
  ASSERT_EQ(a.children.count, 12);
  EXPECT_NE(Child(a, 0)->flags & KX3DObject::Solid, 0u);
  EXPECT_EQ(Child(a, 1)->flags & KX3DObject::Solid, 0u);
  EXPECT_EQ(Child(a, 0)->material->texture->url, KXString(u"kxcm://doc/name/Resources/Textures/Plants/Ecorse.jpg"));
  EXPECT_EQ(Child(a, 0)->material->textureOperator.scaleX, 100);
  bool differs = false;
  for (int k = 0; k < 12; ++k) {
    KXStreamBufferMemory& x = Child(a, k)->buffer;
    KXStreamBufferMemory& y = Child(b, k)->buffer;
    ASSERT_EQ(x.GetSize64(), y.GetSize64()) << k;
    EXPECT_EQ(memcmp(x.GetBuffer(), y.GetBuffer(), x.GetSize64()), 0) << k;
    EXPECT_EQ(Child(a, k)->material->hue, Child(b, k)->material->hue);
    EXPECT_EQ(Child(a, k)->material->diffusion, Child(b, k)->material->diffusion);
    EXPECT_EQ(Child(a, k)->material->saturation, Child(b, k)->material->saturation);
    KXStreamBufferMemory& z = Child(c, k)->buffer;
    differs |= z.GetSize64() != x.GetSize64() || memcmp(z.GetBuffer(), x.GetBuffer(), x.GetSize64()) != 0;
  }
  EXPECT_TRUE(differs);
  EXPECT_GT(LeafVertices(a), 0);
  // A rebuild gives the same geometry, and the leaf colours survive it.
  KXFloat const hue = Child(a, 3)->material->hue;
  KXStreamBufferMemory copy;
  ASSERT_EQ(Child(a, 0)->Stream(copy), 0);
  ASSERT_EQ(a.Build(), 0);
  EXPECT_EQ(Child(a, 3)->material->hue, hue);
  EXPECT_EQ(memcmp(copy.GetBuffer(), Child(a, 0)->buffer.GetBuffer(), copy.GetSize64()), 0);
}

TEST(KX3DTreeTest, GrowthCutsLevelsAndScalesTheTree) {
  KX3DTree full, partial, seed;
  full.specs = partial.specs = seed.specs = Small();
  full.specs.levelcount = partial.specs.levelcount = 4;
  full.specs.childCount = partial.specs.childCount = 2;
  partial.specs.growth = 0.6;
  seed.specs.growth = 0;
  ASSERT_EQ(full.Fill(), 0);
  ASSERT_EQ(partial.Fill(), 0);
  ASSERT_EQ(seed.Fill(), 0);
  EXPECT_GT(LeafVertices(full), 0);
  // Level 3 is not built and level 2 is not the last: no leaves.
  EXPECT_EQ(LeafVertices(partial), 0);
  KXFloat fullTop = 0, partialTop = 0;
  for (auto const& v : Mesh(Child(full, 0)).vertices) fullTop = std::max(fullTop, v.position.z);
  for (auto const& v : Mesh(Child(partial, 0)).vertices) partialTop = std::max(partialTop, v.position.z);
  EXPECT_LT(partialTop, fullTop);
  // Growth 0: a degenerate trunk of 2 rings of 3 sides and nothing else.
  KX3DGeometryVisu const trunk = Mesh(Child(seed, 0));
  EXPECT_EQ(trunk.vertices.count, 8);
  EXPECT_EQ(trunk.triangleCount, 6);
  EXPECT_EQ(LeafVertices(seed), 0);
}

TEST(KX3DTreeTest, LeafCountsAndTubeSizes) {
  struct Case {
    KXDouble length, density;
    KXInteger leafVertices;
  } const cases[] = {
      {50, 1.100000023841858, 0},  // a divisor of 0: no leaves
      {50, 1.2, 0},
      {5000, 1.1, 4 * 255},        // 1.1 itself: the cap
      {400, 1.0, 4 * 19},          // 400 / (0.1000000238 × 200) = 19.99..., truncated
  };
  for (Case const& c : cases) {
    KX3DTree tree;
    tree.specs = Small();
    tree.specs.levelcount = 1;  // the trunk is the last level
    tree.specs.random = 0;
    tree.specs.length = c.length;
    tree.specs.leafDensity = c.density;
    ASSERT_EQ(tree.Fill(), 0);
    EXPECT_EQ(LeafVertices(tree), c.leafVertices) << c.length << " " << c.density;
  }
  // A short, thin trunk: 2 rings of 3 sides, ending with radius 5 × growth.
  KX3DTree thin;
  thin.specs = Small();
  thin.specs.levelcount = 1;
  thin.specs.length = 50;
  thin.specs.random = 0;
  thin.specs.growth = 0.8;
  ASSERT_EQ(thin.Fill(), 0);
  KX3DGeometryVisu const mesh = Mesh(Child(thin, 0));
  ASSERT_EQ(mesh.vertices.count, 8);
  KXFloat const top = static_cast<KXFloat>(std::sqrt(0.8) * 50 * 0.8);  // sqrt(growth) × length × s
  for (int i = 4; i < 8; ++i) {
    KXPoint3 const p = mesh.vertices[i].position;
    EXPECT_NEAR(p.z, top, 0.05);
    EXPECT_NEAR(std::hypot(p.x, p.y), 5 * 0.8, 0.05);
  }
  KXBox box;
  ASSERT_EQ(thin.GetBox(box), 0);
  EXPECT_EQ(box.min, KXPoint3(-50, -50, 0));
  EXPECT_EQ(box.max, KXPoint3(50, 50, 100));
}

TEST(KX3DTreeTest, XmlRoundTripAndCaps) {
  KX3DTree tree;
  tree.specs = Small();
  tree.specs.length = 1234567.25;
  KXXmlDom element;
  ASSERT_EQ(tree.Stream(element), 0);
  EXPECT_EQ(element.name, KXString(u"Tree"));
  EXPECT_EQ(element.attributes.GetCount(), 11);
  EXPECT_EQ(element.GetAttribute(KXString(u"length")), KXString(u"1234567.25"));
  EXPECT_EQ(element.GetAttribute(KXString(u"levelcount")), KXString(u"3"));
  KX3Format format;
  KX3DTree back;
  ASSERT_EQ(back.Unstream(format, element), 0);
  EXPECT_EQ(back.specs.length, tree.specs.length);
  EXPECT_EQ(back.specs.random, 0.30000001192092896);
  EXPECT_EQ(back.specs.childAngle, tree.specs.childAngle);
  EXPECT_EQ(back.specs.randomSeed, 42);

  KXXmlDom bare;  // any name; missing attributes read as 0
  bare.name = u"Other";
  ASSERT_EQ(back.Unstream(format, bare), 0);
  EXPECT_EQ(back.specs.length, 0);
  EXPECT_EQ(back.specs.childCount, 0);

  struct Case {
    char16_t const* levels;
    char16_t const* children;
    int fails;
  } const caps[] = {
      {u"8", u"3", 0}, {u"9", u"1", 1}, {u"4", u"16", 0}, {u"2", u"17", 1}, {u"5", u"16", 0}, {u"6", u"16", 1},
      {u"8", u"6", 1},
  };
  for (auto const& c : caps) {
    element.attributes.Set(KXString(u"levelcount"), KXString(c.levels));
    element.attributes.Set(KXString(u"childCount"), KXString(c.children));
    KX3DTree capped;
    if (c.fails) {
      EXPECT_FAILS_WITH(capped.Unstream(format, element), "Unstream.TooLarge");
      EXPECT_EQ(capped.specs.levelcount, 4);  // kept
    } else {
      EXPECT_EQ(capped.Unstream(format, element), 0);
    }
  }
  // Parameters set in code meet the same caps when built.
  KX3DTree wild;
  wild.specs.levelcount = 30;
  EXPECT_FAILS_WITH(wild.Fill(), "Build.TooLarge");

  R<KX3DObject> made;
  ASSERT_EQ(KX3DTree::CreateGeometry(Small(), made), 0);
  R<KX3DTree> fresh;
  fresh.SafeSet(made);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->children.count, 0);
  EXPECT_EQ(fresh->specs.childCount, 3);
  delete fresh.Get();

  // Deleting the graph takes the geometries first; the tree still frees its
  // materials (the leak checker of the sanitizer build watches this).
  auto* owned = new KX3DTree;
  owned->specs = Small();
  ASSERT_EQ(owned->Fill(), 0);
  KX3DGroup::DeleteAll(R<KX3DObject>(owned), 1);

  KX3DGroup* group = KX3DGroupFactory(KXString(u"KX3DTree"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->XMLStreaming(), 1);
  delete group;
}

}  // namespace
