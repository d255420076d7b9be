// Scene queries over graphs: hits with spheres, solid faces, the two ray
// strategies, flags, opacity and shaders, the start occurrence, boxes and
// their early outs, rectangles, surfaces, plane walks and reframing, and the
// depth guard.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DPolyline.h"
#include "KX3DQueries.h"
#include "KX3DSceneTestKit.h"
#include "KXEventLog.h"
#include "KXTestGeometry.h"
#include "KXXmlDom.h"

namespace {

using KXTest::ExpectNear;

// A geometry of separate triangles, given as corner triples.
void SetTriangles(KX3DGeometry& g, std::vector<KXPoint3> const& corners) {
  KX3DGeometryModel model;
  for (KXPoint3 const& c : corners) {
    KXInteger i = model.AddVertex(c.x, c.y, c.z);
    model.indices.Add(i);
  }
  model.triangleCount = static_cast<KXInteger>(corners.size() / 3);
  ASSERT_EQ(g.Set(model), 0);
}

KX3DOccurence Occ(KX3DObject& root, std::initializer_list<KXInteger> path) {
  KX3DOccurence o = KX3DOccurence::Get(R<KX3DObject>(&root));
  for (KXInteger i : path) EXPECT_EQ(o.Push(i), 0);
  return o;
}

// The unit triangle in the z = 0 plane, and a fan of extra triangles far
// away that bring a geometry past 10 vertices without changing its hits.
std::vector<KXPoint3> Triangle(int extra) {
  std::vector<KXPoint3> c = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  for (int i = 0; i < extra; ++i) {
    float x = 50.0f + i;
    c.insert(c.end(), {{x, 50, 0}, {x + 0.5f, 50, 0}, {x, 51, 0}});
  }
  return c;
}

class Shader : public KX3DMaterialShader {
 public:
  int code = 3;
  KX3DObject const* target = nullptr;
  int _Transform(KX3DMaterial const&, unsigned int flags, R<KX3DObject> const& object, KXTransform3 const&,
                 KX3DOccurence const&, R<KX3DMaterial>&, unsigned int& flagsOut) override {
    flagsOut = flags;
    return object.Get() == target ? code : 3;
  }
};

TEST(KX3DQueriesWalkTest, HitsSolidFacesAndTheTwoStrategiesAgree) {
  // Under a scaled, rotated and moved reference: 3 vertices (carried out) and
  // 12 vertices (the ray carried in) give the same answers.
  KXTransform3 rotate, scale, move;
  KXTransform3::GetRotation(KXVector3(1, 2, 3), 0.7f, rotate);
  KXTransform3::GetScaling(KXVector3(2, 3, 0.5f), scale);
  KXTransform3::GetTranslation(KXVector3(5, -2, 1), move);
  KXTransform3 const place = scale * rotate * move;
  KXPoint3 const target = place * KXPoint3(0.1f, -0.2f, 0);
  KXVector3 const facing = place * KXVector3(0, 0, 1);
  for (int extra : {0, 3}) {
    for (int solid : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "extra " << extra << " solid " << solid);
      KX3DGroup root;
      KX3DGeometry g;
      SetTriangles(g, Triangle(extra));
      if (!solid) g.flags &= ~4u;
      root.children.Add(KX3DReference(R<KX3DObject>(&g), place));
      root.ComputeBS();
      KXFloat distance;
      KXVector3 normal;
      KX3DOccurence hit;
      // From the front (against the face's normal).
      KXPoint3 const front = target + facing * 3;
      ASSERT_EQ(KX3DQueries::IntersectWithDirection(R<KX3DObject>(&root), front, target - front, distance, normal, hit,
                                                    R<KX3DMaterialShader>()),
                0);
      EXPECT_NEAR(distance, 1, 1e-4);
      EXPECT_EQ(hit, Occ(root, {0}));
      EXPECT_GT(normal.Dot(facing), 0) << "the normal in the root's frame";
      EXPECT_NEAR(normal.Cross(facing).GetLength() / (normal.GetLength() * facing.GetLength()), 0, 1e-4);
      // From behind: only a geometry without the solid flag.
      KXPoint3 const back = target - facing * 3;
      int const result = KX3DQueries::IntersectWithDirection(R<KX3DObject>(&root), back, target - back, distance,
                                                             normal, hit, R<KX3DMaterialShader>());
      EXPECT_EQ(result, solid ? 1 : 0);
      EXPECT_NEAR(distance, solid ? -1 : 1, 1e-4);
    }
  }
}

TEST(KX3DQueriesWalkTest, FlagsOpacityShadersAndSpheres) {
  KX3DGroup root, inner;
  KX3DGeometry g;
  SetTriangles(g, Triangle(0));
  inner.children.Add(KX3DReference(R<KX3DObject>(&g)));
  root.children.Add(KX3DReference(R<KX3DObject>(&inner)));
  KXPoint3 const origin(0, 0, 5);
  KXVector3 const down(0, 0, -1);
  KXFloat distance;
  KX3DOccurence hit;
  auto pick = [&](R<KX3DMaterialShader> const& shader) {
    return KX3DQueries::Intersect(R<KX3DObject>(&root), origin, down, distance, hit, shader);
  };
  EXPECT_EQ(pick(nullptr), 1) << "spheres never computed: nothing is hit";
  EXPECT_EQ(distance, -1);
  root.ComputeBS();
  ASSERT_EQ(pick(nullptr), 0);
  EXPECT_FLOAT_EQ(distance, 5);
  EXPECT_EQ(hit, Occ(root, {0, 0}));

  for (KXUInteger flags : {0u, 1u, 2u, 4u}) {
    inner.flags = flags;
    EXPECT_EQ(pick(nullptr), 1) << flags;
    EXPECT_EQ(distance, -1);
  }
  inner.flags = 7;
  KX3DMaterial clear;
  clear.opacity = 0;
  g.material = &clear;
  EXPECT_EQ(pick(nullptr), 1) << "opacity 0 is never hit";
  g.material = nullptr;
  Shader shader;
  shader.target = &inner;
  shader.code = 0;
  EXPECT_EQ(pick(R<KX3DMaterialShader>(&shader)), 1) << "a shader answering 0 hides the group's subtree";
  shader.code = 1;
  EXPECT_EQ(pick(R<KX3DMaterialShader>(&shader)), 0);
  // A ray that misses the spheres, and one that meets them only beyond the
  // best distance, skip the subtree.
  EXPECT_EQ(KX3DQueries::Intersect(R<KX3DObject>(&root), KXPoint3(10, 10, 5), down, distance, hit, nullptr), 1);
}

TEST(KX3DQueriesWalkTest, StartOccurrenceExtendsThePath) {
  KX3DGroup root, inner;
  KX3DGeometry a, b;
  SetTriangles(a, Triangle(0));
  SetTriangles(b, Triangle(0));
  KXTransform3 up;
  KXTransform3::GetTranslation(KXVector3(0, 0, 2), up);
  inner.children.Add(KX3DReference(R<KX3DObject>(&a)));
  inner.children.Add(KX3DReference(R<KX3DObject>(&b), up));
  KXTransform3 away;
  KXTransform3::GetTranslation(KXVector3(10, 0, 0), away);
  root.children.Add(KX3DReference(R<KX3DObject>(&inner), away));
  root.ComputeBS();
  KXFloat distance;
  KXVector3 normal;
  KX3DOccurence hit;
  ASSERT_EQ(KX3DQueries::IntersectWithDirection(Occ(root, {0}), KXPoint3(10, 0, 5), KXVector3(0, 0, -2), distance,
                                                normal, hit, nullptr),
            0);
  EXPECT_FLOAT_EQ(distance, 1.5f) << "in units of the direction's length";
  EXPECT_EQ(hit, Occ(root, {0, 1}));
}

TEST(KX3DQueriesWalkTest, BoxesRectanglesAndTheirEarlyOuts) {
  KX3DGroup root;
  KX3DGeometry g;
  SetTriangles(g, {{0, 0, 0}, {4, 0, 0}, {0, 2, 1}});
  KXTransform3 move;
  KXTransform3::GetTranslation(KXVector3(1, 1, 1), move);
  root.children.Add(KX3DReference(R<KX3DObject>(&g), move));
  KXBox box;
  KX3DQueries::ComputeBox(R<KX3DObject>(&root), KXTransform3(), box);
  EXPECT_TRUE(box.IsEmpty()) << "the root's sphere was never computed";
  root.ComputeBS();
  ASSERT_EQ(KX3DQueries::ComputeBox(R<KX3DObject>(&root), KXTransform3(), box), 0);
  ExpectNear(box.min, KXPoint3(1, 1, 1), 1e-4);
  ExpectNear(box.max, KXPoint3(5, 3, 2), 1e-4);
  // A box that already holds the sphere: the geometry is not expanded (its
  // sphere is made small here, its vertices lie far outside it).
  g.sphere = KXSphere(0.1f, KXPoint3(0, 0, 0));
  root.ComputeBS();
  KXBox big(KXPoint3(-5, -5, -5), KXPoint3(5, 5, 5));
  ASSERT_EQ(KX3DQueries::ComputeBox(R<KX3DObject>(&root), KXTransform3(), big), 0);
  EXPECT_EQ(big.min, KXPoint3(-5, -5, -5));
  EXPECT_EQ(big.max, KXPoint3(5, 5, 5));
  root.ComputeBS();
  g.sphere.radius = -1;
  KXBox none;
  ASSERT_EQ(KX3DQueries::ComputeBox(R<KX3DObject>(&root), KXTransform3(), none), 0);
  EXPECT_TRUE(none.IsEmpty()) << "a geometry without a sphere adds nothing";

  SetTriangles(g, {{0, 0, 0}, {4, 0, 0}, {0, 2, 1}});
  root.ComputeBS();
  KXRect rect;
  ASSERT_EQ(
      KX3DQueries::ComputeRect(R<KX3DObject>(&root), KXTransform3(), KXVector3(1, 0, 0), KXVector3(0, 1, 0), rect), 0);
  EXPECT_NEAR(rect.left, 1, 1e-4);
  EXPECT_NEAR(rect.top, 1, 1e-4);
  EXPECT_NEAR(rect.right, 5, 1e-4);
  EXPECT_NEAR(rect.bottom, 3, 1e-4);

  // The clipped box of one geometry: only the triangle that meets the clip.
  KX3DGeometry two;
  SetTriangles(two, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}});
  KX3DGeometryVisu mesh;
  KXBox clipped;
  ASSERT_EQ(
      KX3DQueries::ComputeBox2(R<KX3DObject>(&two), move, clipped, KXBox(KXPoint3(9, 0, 0), KXPoint3(12, 2, 2)), mesh),
      0);
  EXPECT_EQ(mesh.vertices.count, 6);
  EXPECT_EQ(mesh.triangleCount, 1);
  ASSERT_EQ(mesh.indices.count, 3);
  EXPECT_EQ(mesh.indices[0], 3);
  ExpectNear(mesh.vertices[3].position, KXPoint3(11, 1, 1), 1e-4);
  ExpectNear(clipped.min, KXPoint3(11, 1, 1), 1e-4);
  ExpectNear(clipped.max, KXPoint3(12, 2, 1), 1e-4);
}

TEST(KX3DQueriesWalkTest, SurfaceAndWeightCentre) {
  KX3DGeometry g;
  SetTriangles(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 3}, {0, 2, 0}});
  KX3DGeometryVisu mesh;
  ASSERT_EQ(g.Get(mesh, KX3DGeometry::All), 0);
  EXPECT_NEAR(KX3DQueries::GetSurface(mesh), 0.5f + 3, 1e-3);
  // Areas 0.5 and 3: centres (1/3, 1/3, 0) and (0, 2/3, 1).
  KXPoint3 const c = KX3DQueries::GetWeightCenter(mesh);
  ExpectNear(c, KXPoint3((0.5f / 3) / 3.5f, (0.5f / 3 + 3 * 2.0f / 3) / 3.5f, 3.0f / 3.5f), 1e-3f);
  KX3DGeometryVisu empty;
  EXPECT_EQ(KX3DQueries::GetSurface(empty), 0);
  EXPECT_EQ(KX3DQueries::GetWeightCenter(empty), KXPoint3(0, 0, 0));
}

TEST(KX3DQueriesWalkTest, ReframeFitsTheGraphIntoTheNarrowedView) {
  KX3DGroup root;
  KX3DGeometry g;
  SetTriangles(g, {{-3, -1, 0}, {3, -1, 0}, {0, 2, 4}});
  root.children.Add(KX3DReference(R<KX3DObject>(&g)));
  KX3DPolyline line;
  line.points.Add(KXPoint3(0, 0, 6));
  line.points.Add(KXPoint3(1, 0, 6));
  line.strips.Add(2);
  root.children.Add(KX3DReference(R<KX3DObject>(&line)));
  root.ComputeBS();
  KX3DViewpoint v;
  v.eye = KXPoint3(50, 3, 20);
  v.SetSight(KXVector3(-1, 0.1f, -0.3f));
  KX3DViewpoint const before = v;
  KX3DViewport const vp = KX3DViewport::Whole(400, 300);
  ASSERT_EQ(KX3DQueries::Reframe(v, vp, R<KX3DObject>(&root), KXTransform3()), 0);
  EXPECT_EQ(v.sight, before.sight);
  EXPECT_EQ(v.fov, before.fov);
  // Every point in the narrowed view, and the view as tight as it can be.
  KX3DViewpoint narrowed = v;
  narrowed.fov *= 0.9f;
  KXPlane planes[4];
  (void)GetViewportPlanes(narrowed, vp, planes[0], planes[1], planes[2], planes[3]);
  float lowest = 1e30f;
  for (KXPoint3 const& p :
       {KXPoint3(-3, -1, 0), KXPoint3(3, -1, 0), KXPoint3(0, 2, 4), KXPoint3(0, 0, 6), KXPoint3(1, 0, 6)})
    for (KXPlane const& plane : planes) {
      EXPECT_GE(plane.GetValue(p), -1e-3);
      lowest = std::min(lowest, plane.GetValue(p));
    }
  EXPECT_NEAR(lowest, 0, 1e-3);

  // No points: the eye stays.
  KX3DGroup empty;
  empty.ComputeBS();
  KX3DViewpoint still = before;
  ASSERT_EQ(KX3DQueries::Reframe(still, vp, R<KX3DObject>(&empty), KXTransform3()), 0);
  ExpectNear(still.eye, before.eye, 1e-3f);
}

TEST(KX3DQueriesWalkTest, ViewpointReframesOnAnOccurrenceInItsPlace) {
  KX3DGroup* root = new KX3DGroup;
  KX3DGeometry g;
  SetTriangles(g, {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
  KXTransform3 move;
  KXTransform3::GetTranslation(KXVector3(100, 0, 0), move);
  root->children.Add(KX3DReference(R<KX3DObject>(&g), move));
  root->ComputeBS();
  KX3DOccurence const placed = Occ(*root, {0});
  KX3DViewport const vp = KX3DViewport::Whole(200, 200);
  KX3DViewpoint v;
  v.eye = KXPoint3(0, 0, 50);
  v.SetSight(KXVector3(0, 0, -1));
  v.up = KXVector3(0, 1, 0);
  KX3DViewpoint expected = v;
  ASSERT_EQ(KX3DQueries::Reframe(expected, vp, R<KX3DObject>(&g), move), 0);
  v.Reframe(placed, vp);
  EXPECT_EQ(v.eye, expected.eye);
  EXPECT_NEAR(v.eye.x, 100, 1e-3) << "centred on the placed triangle";
  EXPECT_NEAR(v.eye.y, 0, 1e-3);
  delete root;
  KX3DViewpoint still = v;
  still.eye = KXPoint3(1, 2, 3);
  still.Reframe(placed, vp);
  EXPECT_EQ(still.eye, KXPoint3(1, 2, 3)) << "the root is gone: nothing happens";
}

TEST(KX3DQueriesWalkTest, GraphsDeeperThanAnOccurrenceAreCutWithOneWarning) {
  // A chain of 70 groups with a triangle at the bottom: the walks stop at 64
  // levels and say so once per query.
  std::vector<KX3DGroup> chain(70);
  KX3DGeometry g;
  SetTriangles(g, Triangle(0));
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].children.Add(KX3DReference(R<KX3DObject>(&chain[i + 1])));
  chain.back().children.Add(KX3DReference(R<KX3DObject>(&g)));
  chain[0].ComputeBS();
  int const before = Warnings(u"KX3DQueries");
  KXFloat distance;
  KX3DOccurence hit;
  EXPECT_EQ(
      KX3DQueries::Intersect(R<KX3DObject>(&chain[0]), KXPoint3(0, 0, 5), KXVector3(0, 0, -1), distance, hit, nullptr),
      1);
  EXPECT_EQ(Warnings(u"KX3DQueries"), before + 1);
  KXBox box;
  EXPECT_EQ(KX3DQueries::ComputeBox(R<KX3DObject>(&chain[0]), KXTransform3(), box), 0);
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_EQ(Warnings(u"KX3DQueries"), before + 2);
  // 63 groups above the geometry still fit: it is reached at depth 64.
  EXPECT_EQ(
      KX3DQueries::Intersect(R<KX3DObject>(&chain[6]), KXPoint3(0, 0, 5), KXVector3(0, 0, -1), distance, hit, nullptr),
      0);
  EXPECT_EQ(hit.depth, 64);
  EXPECT_EQ(Warnings(u"KX3DQueries"), before + 2);
}

}  // namespace
