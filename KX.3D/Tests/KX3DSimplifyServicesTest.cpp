// Scene simplification: the decimation pass on a flat grid and on a bent
// sheet, the fan and strip compression (also through kxprobe), and the
// clean-up of empty branches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DSceneTestKit.h"
#include "KX3DSimplifyServices.h"
#include "KXTestKit.h"

namespace {

// A square grid of n x n vertices in the plane z = 0 (normal +z, or the
// normals given), two counter-clockwise triangles per square.
KX3DGeometryVisu Grid(int n, std::vector<KXVector3> const& normals = {}) {
  KX3DGeometryVisu mesh;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      KX3DGeometryVisu::Vertex* v = mesh.vertices.Add();
      v->position = KXPoint3(static_cast<KXFloat>(x), static_cast<KXFloat>(y), 0);
      v->normal = normals.empty() ? KXVector3(0, 0, 1) : normals[static_cast<size_t>(y * n + x)];
    }
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      int const a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      for (int i : {a, b, d, a, d, c}) mesh.indices.Add(i);
      mesh.triangleCount += 2;
    }
  return mesh;
}

KX3DGeometryVisu ToVisu(KX3DGeometryModel const& model) {
  KX3DGeometryVisu mesh;
  for (KX3DGeometryModel::Vertex const& v : model.vertices) {
    KX3DGeometryVisu::Vertex* w = mesh.vertices.Add();
    w->position = KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                           static_cast<KXFloat>(v.position.z));
    w->normal = KXVector3(static_cast<KXFloat>(v.normal.x), static_cast<KXFloat>(v.normal.y),
                          static_cast<KXFloat>(v.normal.z));
  }
  for (KXInteger i : model.indices) mesh.indices.Add(static_cast<int>(i));
  mesh.triangleCount = static_cast<int>(model.triangleCount);
  return mesh;
}

// Signed area of a triangle of the model seen from +z.
double Area(KX3DGeometryModel const& m, KXInteger t) {
  KXDPoint3 const& a = m.vertices[m.indices[3 * t]].position;
  KXDPoint3 const& b = m.vertices[m.indices[3 * t + 1]].position;
  KXDPoint3 const& c = m.vertices[m.indices[3 * t + 2]].position;
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

TEST(KX3DSimplifyServicesTest, DecimationRemovesTheFlatInteriorVertexAndFillsItsHole) {
  KX3DGeometryModel once;
  EXPECT_EQ(KX3DSimplifyServices::SimplifyGeometry(Grid(3), once, 0.1f, 1e6f), 0);
  ASSERT_EQ(once.vertices.GetCount(), 8);
  ASSERT_EQ(once.triangleCount, 6);
  for (KX3DGeometryModel::Vertex const& v : once.vertices)
    EXPECT_FALSE(v.position.x == 1 && v.position.y == 1) << "the centre vertex stays";
  // The hole is filled without overlap or flipped triangles: the six cover
  // the whole square of area 4, each wound counter-clockwise.
  double total = 0;
  for (KXInteger t = 0; t < once.triangleCount; ++t) {
    EXPECT_GT(Area(once, t), 0) << t;
    total += Area(once, t);
  }
  EXPECT_DOUBLE_EQ(total, 4);
  EXPECT_EQ(once.uv1.GetCount(), 0);

  KX3DGeometryModel twice;
  EXPECT_EQ(KX3DSimplifyServices::SimplifyGeometry(ToVisu(once), twice, 0.1f, 0), 0);
  EXPECT_EQ(twice.vertices.GetCount(), 8);
  EXPECT_EQ(twice.triangleCount, 6);
  EXPECT_EQ(twice.indices, once.indices);
}

TEST(KX3DSimplifyServicesTest, DecimationKeepsNeighboursApartAndHonoursTheAngle) {
  // 5 x 5: nine interior vertices, of which no two neighbours go in one pass.
  KX3DGeometryModel out;
  (void)KX3DSimplifyServices::SimplifyGeometry(Grid(5), out, 0.1f, 0);
  // In index order: (1, 1), (3, 1), (1, 3) and (3, 3) go; each removal of a
  // vertex of k neighbours takes k triangles and gives back k - 2.
  EXPECT_EQ(out.vertices.GetCount(), 21);
  EXPECT_EQ(out.triangleCount, 32 - 2 * 4);

  // The centre's neighbours tilted by 0.3 rad: kept under a maximum of 0.2,
  // removed under 0.4; an opposite normal counts as parallel.
  struct Case {
    float tilt, maxAngle;
    KXInteger vertices;
  } const cases[] = {{0.3f, 0.2f, 9}, {0.3f, 0.4f, 8}, {static_cast<float>(std::numbers::pi), 0.1f, 8}};
  for (Case const& c : cases) {
    std::vector<KXVector3> normals(9, KXVector3(std::sin(c.tilt), 0, std::cos(c.tilt)));
    normals[4] = KXVector3(0, 0, 1);
    KX3DGeometryModel model;
    (void)KX3DSimplifyServices::SimplifyGeometry(Grid(3, normals), model, c.maxAngle, 0);
    EXPECT_EQ(model.vertices.GetCount(), c.vertices) << c.tilt << " " << c.maxAngle;
  }

  // A concave ring (the centre of a dart-shaped fan) is kept.
  KX3DGeometryVisu dart = Grid(3);
  dart.vertices[1].position = KXPoint3(1, 0.9f, 0);  // pulled past the centre's row
  KX3DGeometryModel model;
  (void)KX3DSimplifyServices::SimplifyGeometry(dart, model, 0.1f, 0);
  EXPECT_EQ(model.vertices.GetCount(), 9);
}

KX3DGeometryModel Triangles(std::vector<KXInteger> const& indices) {
  KX3DGeometryModel model;
  for (int i = 0; i < 6; ++i) model.AddVertex(i, i * i, 0);
  for (KXInteger i : indices) model.indices.Add(i);
  model.triangleCount = static_cast<KXInteger>(indices.size() / 3);
  return model;
}

TEST(KX3DSimplifyServicesTest, CompressionJoinsConsecutiveTrianglesIntoStripsAndFans) {
  struct Case {
    std::vector<KXInteger> in;
    KXInteger triangles;
    std::vector<KXInteger> fans, strips, indices;
  } const cases[] = {
      {{0, 1, 2, 1, 3, 2}, 0, {}, {4}, {0, 1, 2, 3}},
      {{0, 1, 2, 0, 2, 3}, 0, {4}, {}, {0, 1, 2, 3}},
      {{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}, 0, {}, {6}, {0, 1, 2, 3, 4, 5}},
      {{0, 1, 2, 0, 2, 3, 0, 3, 4}, 0, {5}, {}, {0, 1, 2, 3, 4}},
      {{0, 1, 2}, 1, {}, {}, {0, 1, 2}},
      {{}, 0, {}, {}, {}},
      // Unrelated triangles stay plain; a fan after a plain triangle, then a
      // strip after the fan.
      {{0, 1, 2, 3, 4, 5, 0, 1, 2, 0, 2, 3, 1, 4, 5, 4, 3, 5},
       2,
       {4},
       {4},
       {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 1, 4, 5, 3}},
  };
  for (Case const& c : cases) {
    KX3DGeometryModel const in = Triangles(c.in);
    KX3DGeometryModel out;
    EXPECT_EQ(KX3DSimplifyServices::CompressGeometry(in, out), 0);
    SCOPED_TRACE(c.in.size());
    EXPECT_EQ(out.vertices.GetCount(), 6);
    EXPECT_EQ(out.triangleCount, c.triangles);
    EXPECT_EQ(std::vector<KXInteger>(out.fanLengths.begin(), out.fanLengths.end()), c.fans);
    EXPECT_EQ(std::vector<KXInteger>(out.stripLengths.begin(), out.stripLengths.end()), c.strips);
    EXPECT_EQ(std::vector<KXInteger>(out.indices.begin(), out.indices.end()), c.indices);
  }
}

// Expands a compressed model through the drawable mesh's iterator.
std::vector<std::vector<int>> Expand(KX3DGeometryModel const& model) {
  KX3DGeometryVisu mesh = ToVisu(model);
  for (KXInteger n : model.fanLengths) mesh.fanLengths.Add(n);
  for (KXInteger n : model.stripLengths) mesh.stripLengths.Add(n);
  std::vector<std::vector<int>> triangles;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int a, b, c;
  while (mesh.GetNextTriangle(it, a, b, c)) triangles.push_back({a, b, c});
  return triangles;
}

TEST(KX3DSimplifyServicesTest, CompressionKeepsEveryTriangleAndItsWinding) {
  // A long strip-ordered list, two fans and loose triangles: expanded again,
  // the same triangles come out, rotated at most.
  std::vector<KXInteger> list;
  for (KXInteger i = 0; i + 2 < 40; ++i)
    if (i % 2 == 0)
      list.insert(list.end(), {i, i + 1, i + 2});
    else
      list.insert(list.end(), {i, i + 2, i + 1});
  for (KXInteger i = 1; i < 6; ++i) list.insert(list.end(), {50, 50 + i, 51 + i});
  list.insert(list.end(), {7, 3, 9, 60, 61, 62});
  KX3DGeometryModel in;
  for (int i = 0; i < 70; ++i) in.AddVertex(i, 0, 0);
  for (KXInteger i : list) in.indices.Add(i);
  in.triangleCount = static_cast<KXInteger>(list.size() / 3);
  KX3DGeometryModel out;
  (void)KX3DSimplifyServices::CompressGeometry(in, out);
  EXPECT_EQ(out.stripLengths.GetCount(), 1);
  EXPECT_EQ(out.fanLengths.GetCount(), 1);
  auto canonical = [](std::vector<int> t) {
    while (t[0] > t[1] || t[0] > t[2]) std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
  };
  std::vector<std::vector<int>> expanded = Expand(out), expected;
  for (size_t i = 0; i < list.size(); i += 3)
    expected.push_back({static_cast<int>(list[i]), static_cast<int>(list[i + 1]), static_cast<int>(list[i + 2])});
  for (auto& t : expanded) t = canonical(t);
  for (auto& t : expected) t = canonical(t);
  std::sort(expanded.begin(), expanded.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expanded, expected);
}

TEST(KX3DSimplifyServicesTest, ProbeVerbsCompressAndDecimate) {
  std::string const square = "v 0 0 0 0 0 1\nv 1 0 0 0 0 1\nv 0 1 0 0 0 1\nv 1 1 0 0 0 1\n";
  KXTest::RunResult r = KXTest::Probe({"mesh-compress"}, square + "tri 0 1 2\ntri 1 3 2\ntri 3 0 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "tri 3 0 1\nstrip 0 1 2 3\n");

  std::string grid;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) grid += "v " + std::to_string(x) + " " + std::to_string(y) + " 0 0 0 1\n";
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      int const a = y * 3 + x;
      grid += "tri " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 4) + "\n";
      grid += "tri " + std::to_string(a) + " " + std::to_string(a + 4) + " " + std::to_string(a + 3) + "\n";
    }
  r = KXTest::Probe({"mesh-decimate", "0.1"}, grid);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'v'), 8);
  EXPECT_EQ(r.out.substr(r.out.find("tri")),
            "tri 1 2 4\ntri 3 6 5\ntri 3 0 1\ntri 1 4 7\ntri 3 1 7\ntri 3 7 6\n")
      << r.out;
  EXPECT_NE(KXTest::Probe({"mesh-decimate", "x"}, grid).status, 0);
}

// Empty and full objects for the clean-up.
R<KX3DGeometry> MakeGeometry(bool withTriangle) { return NewTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, withTriangle); }

TEST(KX3DSimplifyServicesTest, CleanupCutsEmptyBranchesButKeepsTheRoot) {
  R<KX3DGroup> root(new KX3DGroup), hollow(new KX3DGroup), inner(new KX3DGroup), full(new KX3DGroup),
      other(new KX3DGroup);
  R<KX3DGeometry> empty = MakeGeometry(false), solid = MakeGeometry(true);
  R<KX3DObject> painted(new KX3DObject);  // any other kind is not empty
  hollow->children.Add(KX3DReference(R<KX3DObject>(inner)));
  hollow->children.Add(KX3DReference(R<KX3DObject>(empty)));
  full->children.Add(KX3DReference(R<KX3DObject>(empty)));
  full->children.Add(KX3DReference(R<KX3DObject>(solid)));
  full->children.Add(KX3DReference(painted));
  other->children.Add(KX3DReference(R<KX3DObject>(hollow)));  // shared with root
  root->children.Add(KX3DReference(R<KX3DObject>(hollow)));
  root->children.Add(KX3DReference(R<KX3DObject>(full)));
  root->children.Add(KX3DReference(R<KX3DObject>(other)));

  KXTHashtable<R<KXObject>> empties;
  EXPECT_EQ(KX3DSimplifyServices::CleanupGraph(R<KX3DObject>(root), empties), 0);
  ASSERT_EQ(root->children.GetCount(), 1);
  EXPECT_EQ(root->children[0].object.Get(), full.Get());
  ASSERT_EQ(full->children.GetCount(), 2);
  EXPECT_EQ(full->children[0].object.Get(), solid.Get());
  EXPECT_EQ(full->children[1].object.Get(), painted.Get());
  // other held only hollow, found empty under the first reference: cut too.
  EXPECT_EQ(other->children.GetCount(), 0);
  for (KXObject* o : {static_cast<KXObject*>(hollow), static_cast<KXObject*>(inner),
                      static_cast<KXObject*>(empty), static_cast<KXObject*>(other)})
    EXPECT_TRUE(empties.Contains(R<KXObject>(o)));
  EXPECT_FALSE(empties.Contains(R<KXObject>(full.Get())));

  // An empty root stays, and so does the graph under SimplifyGraph.
  R<KX3DGroup> lonely(new KX3DGroup);
  lonely->children.Add(KX3DReference(R<KX3DObject>(empty)));
  empties.RemoveAll();
  (void)KX3DSimplifyServices::CleanupGraph(R<KX3DObject>(lonely), empties);
  EXPECT_EQ(lonely->children.GetCount(), 0);
  EXPECT_EQ(KX3DSimplifyServices::SimplifyGraph(R<KX3DObject>(root)), 0);
  EXPECT_EQ(root->children.GetCount(), 1);

  for (KX3DObject* o : {static_cast<KX3DObject*>(root), static_cast<KX3DObject*>(hollow),
                        static_cast<KX3DObject*>(inner), static_cast<KX3DObject*>(full),
                        static_cast<KX3DObject*>(other), static_cast<KX3DObject*>(lonely),
                        static_cast<KX3DObject*>(empty), static_cast<KX3DObject*>(solid), painted.Get()})
    delete o;
}

}  // namespace
