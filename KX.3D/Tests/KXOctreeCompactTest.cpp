// Compact octree: the header, the grid, full blocks, the callback stop, the
// errors, the buffer that cannot grow, and the marked voxels of random
// triangles against a clipping test written apart from the tree's own
// separating-axis test.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KXOctreeCompact.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

class Collector : public KXObject {
 public:
  unsigned OnVoxel(KXBox const& box, int level) {
    boxes.push_back(box);
    levels.push_back(level);
    return static_cast<unsigned>(boxes.size()) == stopAt ? 1u : 0u;
  }
  std::vector<KXBox> boxes;
  std::vector<int> levels;
  unsigned stopAt = 0;
};

struct Tree {
  KXStreamBufferMemory memory;
  KXOctreeCompact tree;
  Collector collector;
  int Create(unsigned depth, KXBox const& box) { return tree.Create(depth, box, R<KXStreamBuffer>(&memory)); }
  int List() {
    collector.boxes.clear();
    collector.levels.clear();
    return tree.GetVoxels(R<KXObject>(&collector), static_cast<KXOctreeCompact::VoxelCallback>(&Collector::OnVoxel));
  }
  KXUInteger U32(int offset) {
    unsigned char const* p = memory.GetBuffer() + offset;
    return KXUInteger(p[0]) | KXUInteger(p[1]) << 8 | KXUInteger(p[2]) << 16 | KXUInteger(p[3]) << 24;
  }
  float F32(int offset) {
    KXUInteger bits = U32(offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

TEST(KXOctreeCompactTest, CreateWritesTheHeaderAndTheGrid) {
  Tree t;
  ASSERT_EQ(t.Create(8, KXBox(KXPoint3(-50, -25, -10), KXPoint3(50, 25, 10))), 0);
  ASSERT_EQ(t.memory.GetSize64(), 68u);
  EXPECT_EQ(t.U32(0), 0x67913542u);
  EXPECT_EQ(t.U32(4), 65537u);
  EXPECT_EQ(t.U32(8), 8u);
  float const corners[6] = {-50, -50, -50, 50, 50, 50};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.F32(12 + 4 * i), corners[i]) << i;
  for (int i = 36; i < 68; ++i) EXPECT_EQ(t.memory.GetBuffer()[i], 0) << i;
  EXPECT_FLOAT_EQ(t.tree.voxelSize, 0.390625f);
  EXPECT_EQ(t.tree.count, 256);
  EXPECT_EQ(t.tree.xs[0], -50);
  EXPECT_EQ(t.tree.xs[256], 50);
  EXPECT_EQ(t.tree.xs[128], 0);
  EXPECT_EQ(t.tree.zs[64], -25);
  // Nothing drawn: nothing listed.
  EXPECT_EQ(t.List(), 0);
  EXPECT_TRUE(t.collector.boxes.empty());
}

TEST(KXOctreeCompactTest, CreateRefusesWhatItCannotHold) {
  Tree t;
  EXPECT_FAILS_WITH(t.Create(4, KXBox()), "Create.EmptyBox");
  EXPECT_EQ(t.tree.depth, 0xFFFFFFFFu);
  KXOctreeCompact bare;
  EXPECT_FAILS_WITH(bare.Create(4, KXBox(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1)), R<KXStreamBuffer>()),
                    "Create.NoStream");
  for (unsigned depth : {0u, 11u, 40u})
    EXPECT_FAILS_WITH(t.Create(depth, KXBox(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1))), "Create.BadDepth");
  EXPECT_EQ(t.Create(10, KXBox(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1))), 0);
  EXPECT_EQ(t.tree.count, 1024);
}

TEST(KXOctreeCompactTest, FullNodesAreOneBlockAndTheCallbackStops) {
  Tree t;
  ASSERT_EQ(t.Create(3, KXBox(KXPoint3(0, 0, 0), KXPoint3(8, 8, 8))), 0);
  // A triangle inside voxel (5, 6, 1) marks that voxel only.
  ASSERT_EQ(t.tree.DrawTriangle(KXPoint3(5.2f, 6.2f, 1.5f), KXPoint3(5.8f, 6.2f, 1.5f), KXPoint3(5.5f, 6.8f, 1.5f)), 0);
  ASSERT_EQ(t.List(), 0);
  ASSERT_EQ(t.collector.boxes.size(), 1u);
  EXPECT_EQ(t.collector.levels[0], 3);
  EXPECT_EQ(t.collector.boxes[0].min, KXPoint3(5, 6, 1));
  EXPECT_EQ(t.collector.boxes[0].max, KXPoint3(6, 7, 2));
  // Drawing again changes no byte; a triangle outside the cube marks nothing.
  std::vector<unsigned char> before(t.memory.GetBuffer(), t.memory.GetBuffer() + t.memory.GetSize64());
  ASSERT_EQ(t.tree.DrawTriangle(KXPoint3(5.2f, 6.2f, 1.5f), KXPoint3(5.8f, 6.2f, 1.5f), KXPoint3(5.5f, 6.8f, 1.5f)), 0);
  ASSERT_EQ(t.tree.DrawTriangle(KXPoint3(20, 20, 20), KXPoint3(21, 20, 20), KXPoint3(20, 21, 20)), 0);
  EXPECT_EQ(std::vector<unsigned char>(t.memory.GetBuffer(), t.memory.GetBuffer() + t.memory.GetSize64()), before);

  // Seven of the eight voxels of the level-1 node at (0, 0, 0): seven voxels.
  auto voxel = [&](int x, int y, int z) {
    KXPoint3 const c(x + 0.5f, y + 0.5f, z + 0.5f);
    return t.tree.DrawTriangle(c, KXPoint3(c.x + 0.1f, c.y, c.z), KXPoint3(c.x, c.y + 0.1f, c.z));
  };
  for (int i = 0; i < 7; ++i) ASSERT_EQ(voxel(i & 1, i >> 1 & 1, i >> 2 & 1), 0);
  ASSERT_EQ(t.List(), 0);
  EXPECT_EQ(t.collector.boxes.size(), 8u);
  for (int level : t.collector.levels) EXPECT_EQ(level, 3);
  // The eighth: one block of level 2 covering the eight.
  ASSERT_EQ(voxel(1, 1, 1), 0);
  ASSERT_EQ(t.List(), 0);
  ASSERT_EQ(t.collector.boxes.size(), 2u);
  EXPECT_EQ(t.collector.levels[0], 2);
  EXPECT_EQ(t.collector.boxes[0].min, KXPoint3(0, 0, 0));
  EXPECT_EQ(t.collector.boxes[0].max, KXPoint3(2, 2, 2));

  t.collector.stopAt = 1;
  EXPECT_EQ(t.List(), 1);
  EXPECT_EQ(t.collector.boxes.size(), 1u);
}

// A memory buffer that refuses to grow past a limit.
class Capped : public KXStreamBufferMemory {
 public:
  int Resize64(uint64_t size) override {
    if (size > limit) {
      KXError::SetNonSystemError("capped", __LINE__, "Resize.TooLarge");
      return 1;
    }
    return KXStreamBufferMemory::Resize64(size);
  }
  int Write(void const* data, unsigned size) override {
    uint64_t position = 0;
    if (GetPos64(position) == 0 && position + size > limit) {
      KXError::SetNonSystemError("capped", __LINE__, "Resize.TooLarge");
      return 1;
    }
    return KXStreamBufferMemory::Write(data, size);
  }
  uint64_t limit = 68 + 2 * 32;
};

TEST(KXOctreeCompactTest, ABufferThatCannotGrowStopsTheDrawingCleanly) {
  Capped memory;
  KXOctreeCompact tree;
  ASSERT_EQ(tree.Create(5, KXBox(KXPoint3(0, 0, 0), KXPoint3(32, 32, 32)), R<KXStreamBuffer>(&memory)), 0);
  // A large triangle needs many nodes: room for two only.
  EXPECT_FAILS_WITH(tree.DrawTriangle(KXPoint3(0, 0, 1), KXPoint3(32, 0, 1), KXPoint3(0, 32, 31)),
                    "Resize.TooLarge");
  ASSERT_EQ(memory.GetSize64(), 68u + 64u);
  // Every offset written points at a node inside the buffer.
  std::vector<KXInteger> pending = {36};
  std::vector<int> levels = {5};
  while (!pending.empty()) {
    KXInteger const node = pending.back();
    int const level = levels.back();
    pending.pop_back();
    levels.pop_back();
    if (level < 3) continue;
    for (int i = 0; i < 8; ++i) {
      unsigned char const* p = memory.GetBuffer() + node + 4 * i;
      KXUInteger const offset = KXUInteger(p[0]) | KXUInteger(p[1]) << 8 | KXUInteger(p[2]) << 16 |
                                KXUInteger(p[3]) << 24;
      if (offset == 0) continue;
      EXPECT_LE(offset + 32, memory.GetSize64());
      pending.push_back(static_cast<KXInteger>(offset));
      levels.push_back(level - 1);
    }
  }
}

// Whether the triangle meets the box: the triangle clipped by the box's six
// planes (Sutherland-Hodgman, double precision) keeps some area or point.
bool ClipOverlaps(std::array<std::array<double, 3>, 3> const& tri, double const lo[3], double const hi[3]) {
  std::vector<std::array<double, 3>> poly(tri.begin(), tri.end());
  for (int axis = 0; axis < 3 && !poly.empty(); ++axis)
    for (int side = 0; side < 2 && !poly.empty(); ++side) {
      auto inside = [&](std::array<double, 3> const& p) { return side ? p[axis] <= hi[axis] : p[axis] >= lo[axis]; };
      double const bound = side ? hi[axis] : lo[axis];
      std::vector<std::array<double, 3>> out;
      for (size_t i = 0; i < poly.size(); ++i) {
        auto const& a = poly[i];
        auto const& b = poly[(i + 1) % poly.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
          double const t = (bound - a[axis]) / (b[axis] - a[axis]);
          std::array<double, 3> p;
          for (int k = 0; k < 3; ++k) p[k] = a[k] + t * (b[k] - a[k]);
          p[axis] = bound;
          out.push_back(p);
        }
      }
      poly = out;
    }
  return !poly.empty();
}

TEST(KXOctreeCompactTest, MarkedVoxelsAreThoseTheTrianglesMeet) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-2, 10);
  for (int round = 0; round < 6; ++round) {
    Tree t;
    ASSERT_EQ(t.Create(3, KXBox(KXPoint3(0, 0, 0), KXPoint3(8, 8, 8))), 0);
    std::vector<std::array<std::array<double, 3>, 3>> triangles;
    for (int k = 0; k < 3; ++k) {
      std::array<KXPoint3, 3> p;
      std::array<std::array<double, 3>, 3> d;
      for (int v = 0; v < 3; ++v) {
        p[v] = KXPoint3(u(random), u(random), u(random));
        d[v] = {p[v].x, p[v].y, p[v].z};
      }
      triangles.push_back(d);
      ASSERT_EQ(t.tree.DrawTriangle(p[0], p[1], p[2]), 0);
    }
    ASSERT_EQ(t.List(), 0);
    std::set<std::array<int, 3>> marked;
    for (size_t i = 0; i < t.collector.boxes.size(); ++i) {
      KXBox const& b = t.collector.boxes[i];
      int const side = t.collector.levels[i] == 3 ? 1 : 2;
      EXPECT_EQ(b.max.x - b.min.x, side);
      for (int dz = 0; dz < side; ++dz)
        for (int dy = 0; dy < side; ++dy)
          for (int dx = 0; dx < side; ++dx)
            EXPECT_TRUE(marked.insert({int(b.min.x) + dx, int(b.min.y) + dy, int(b.min.z) + dz}).second);
    }
    // A voxel the triangles clearly cross is marked; one they clearly miss is
    // not; within 1e-4 of a face either answer stands.
    for (int z = 0; z < 8; ++z)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          double const e = 1e-4;
          double const inLo[3] = {x + e, y + e, z + e}, inHi[3] = {x + 1 - e, y + 1 - e, z + 1 - e};
          double const outLo[3] = {x - e, y - e, z - e}, outHi[3] = {x + 1 + e, y + 1 + e, z + 1 + e};
          bool surely = false, maybe = false;
          for (auto const& tri : triangles) {
            surely = surely || ClipOverlaps(tri, inLo, inHi);
            maybe = maybe || ClipOverlaps(tri, outLo, outHi);
          }
          bool const isMarked = marked.count({x, y, z}) > 0;
          if (surely) {
            EXPECT_TRUE(isMarked) << round << ": " << x << " " << y << " " << z;
          }
          if (!maybe) {
            EXPECT_FALSE(isMarked) << round << ": " << x << " " << y << " " << z;
          }
        }
  }
}

TEST(KXOctreeCompactTest, GraphsAndTheProbeVerb) {
  // A group placing one triangle twice, the second time shifted by 4 in x.
  KX3DGeometryModel model;
  model.AddVertex(0.5, 0.5, 0.5);
  model.AddVertex(0.6, 0.5, 0.5);
  model.AddVertex(0.5, 0.6, 0.5);
  for (KXInteger i : {0, 1, 2}) model.indices.Add(i);
  model.triangleCount = 1;
  KX3DGeometry geometry;
  ASSERT_EQ(geometry.Set(model), 0);
  geometry.flags = 0;  // invisible objects are drawn too
  KX3DGroup group;
  KXTransform3 shift;
  KXTransform3::GetTranslation(KXVector3(4, 0, 0), shift);
  group.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
  group.children.Add(KX3DReference(R<KX3DObject>(&geometry), shift));
  Tree t;
  ASSERT_EQ(t.Create(3, KXBox(KXPoint3(0, 0, 0), KXPoint3(8, 8, 8))), 0);
  ASSERT_EQ(t.tree.Draw(R<KX3DObject>(&group)), 0);
  ASSERT_EQ(t.List(), 0);
  ASSERT_EQ(t.collector.boxes.size(), 2u);
  EXPECT_EQ(t.collector.boxes[0].min, KXPoint3(0, 0, 0));
  EXPECT_EQ(t.collector.boxes[1].min, KXPoint3(4, 0, 0));

  KXTest::RunResult r = KXTest::Probe({"octree-voxels", "2", "0", "0", "0", "4", "4", "4"},
                                      "tri 0.5 0.5 0.5 0.6 0.5 0.5 0.5 0.6 0.5\ntri 3.5 3.5 3.5 3.6 3.5 3.5 3.5 3.6 3.5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 0 0 0 1 1 1\n2 3 3 3 4 4 4\n");
  r = KXTest::Probe({"octree-voxels", "11", "0", "0", "0", "4", "4", "4"}, "");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Create.BadDepth"), std::string::npos) << r.err;
}

}  // namespace
