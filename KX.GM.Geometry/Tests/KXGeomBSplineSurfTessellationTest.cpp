// Tessellation of B-spline surfaces by sag: the grid density, the grid's
// fans, the refinement passes (edge splits, the diagonal of a triangle split
// on two edges, boundary edges that bend), and the tessellation of a face
// given as a triangulation in parameter space.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "KX3DGeometryModel.h"
#include "KXGeomBSplineSurf.h"
#include "KXTestGeometry.h"

namespace {

constexpr double kPi = 3.141592653589793;
KXDVector3 const X(1, 0, 0), Y(0, 1, 0);

TEST(KXGeomBSplineSurfTessellationTest, SagIsKeptInRange) {
  KXGeomBSplineSurf s;
  EXPECT_EQ(s.sag, 0.1);
  for (auto [in, out] : std::vector<std::pair<double, double>>{{0, 0.001}, {500, 100}, {0.5, 0.5}, {-3, 0.001}}) {
    s.SetSag(in);
    EXPECT_EQ(s.sag, out) << in;
  }
}

TEST(KXGeomBSplineSurfTessellationTest, GridDensity) {
  struct Case {
    char const* what;
    int (*make)(KXGeomBSplineSurf&);
    double sag;
    int nu, nv;
  } const cases[] = {
      {"cylinder r 1", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 1, 0, 1); }, 0.1, 14, 3},
      {"cylinder r 1 fine", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 1, 0, 1); }, 0.01, 45, 3},
      {"cylinder r 100", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 100, 0, 1); }, 0.1, 100, 3},
      {"cylinder sag past half the radius", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 1, 0, 1); },
       0.6, 8, 3},
      // A radius whose quotient overflows an int saturates at 100 steps.
      {"cylinder huge radius", [](KXGeomBSplineSurf& s) { return s.CreateCylinder({}, X, Y, 1e300, 0, 1); }, 1e-300,
       100, 3},
      {"cone", [](KXGeomBSplineSurf& s) { return s.CreateCone({}, X, Y, 0.5, 1, 1); }, 0.1, 14, 3},
      {"sphere", [](KXGeomBSplineSurf& s) { return s.CreateSphere({}, 1); }, 0.1, 8, 14},
      {"torus", [](KXGeomBSplineSurf& s) { return s.CreateTorus({}, X, Y, 2, 0.5); }, 0.1, 8, 20},
  };
  for (Case const& c : cases) {
    KXGeomBSplineSurf s;
    ASSERT_EQ(c.make(s), 0) << c.what;
    double du, dv;
    int nu, nv;
    s.ComputeDuDv(c.sag, du, dv, nu, nv);
    EXPECT_EQ(nu, c.nu) << c.what;
    EXPECT_EQ(nv, c.nv) << c.what;
    EXPECT_EQ(du, (s.uKnots[s.uKnots.count - 1] - s.uKnots[0]) / nu) << c.what;
  }
  // A free surface of degrees 2 and 1: 10 × 3.
  KXGeomBSplineSurf free;
  for (int i = 0; i < 3; ++i) {
    KXTList<KXDPoint3>& row = *free.controlNet.AddSet(1);
    row.Add(KXDPoint3(i, 0, i * i));
    row.Add(KXDPoint3(i, 1, i * i));
  }
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) free.uKnots.Add(k);
  for (double k : {0.0, 0.0, 1.0, 1.0}) free.vKnots.Add(k);
  double du, dv;
  int nu, nv;
  free.ComputeDuDv(0.1, du, dv, nu, nv);
  EXPECT_EQ(nu, 10);
  EXPECT_EQ(nv, 3);
}

// Σ (fan length − 2) over the model's fans.
KXInteger FanTriangles(KX3DGeometryModel const& m) {
  KXInteger sum = 0;
  for (KXInteger length : m.fanLengths) sum += length - 2;
  return sum;
}

TEST(KXGeomBSplineSurfTessellationTest, GridOfACylinder) {
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateCylinder({}, X, Y, 1, 0, 1), 0);
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXTList<int> triangles;
  KXTList<KXTList<int>> rings;
  KX3DGeometryModel model;
  ASSERT_EQ(s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 0), 0);
  EXPECT_EQ(points.count, 60);
  EXPECT_EQ(triangles.count, 3 * 84);
  EXPECT_EQ(model.vertices.count, 60);
  EXPECT_EQ(model.triangleCount, 0);
  EXPECT_EQ(FanTriangles(model), 3 * 84);
  // The interior vertex (1, 1): itself, six neighbours, the first again.
  KXTList<int> const& ring = rings[1 * 4 + 1];
  EXPECT_EQ(std::vector<int>(ring.begin(), ring.end()), std::vector<int>({5, 6, 1, 0, 4, 9, 10, 6}));
  // Corners: (0, 0) from (1, 0) over (1, 1) to (0, 1).
  EXPECT_EQ(std::vector<int>(rings[0].begin(), rings[0].end()), std::vector<int>({0, 4, 5, 1}));
  for (KXInteger v = 0; v < points.count; ++v) {
    // Exact normals, outward, on the net.
    KXDVector3 const radial(points[v].x, points[v].y, 0);
    EXPECT_NEAR(model.vertices[v].normal.Dot(radial / radial.GetLength()), 1, 1e-9);
    EXPECT_GE(radial.GetLength(), 1 - 1e-12);
    EXPECT_LE(radial.GetLength(), 1.0032);
  }
}

// The parabolic sheet z = x + x²/2 over 0 ≤ x ≤ 2, 0 ≤ y ≤ 1 (degrees 2
// and 1), whose fixed 10 × 3 grid needs refining at small sags.
void ParabolicSheet(KXGeomBSplineSurf& s) {
  for (int i = 0; i < 3; ++i) {
    KXTList<KXDPoint3>& row = *s.controlNet.AddSet(1);
    row.Add(KXDPoint3(i, 0, i * i));
    row.Add(KXDPoint3(i, 1, i * i));
  }
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) s.uKnots.Add(k);
  for (double k : {0.0, 0.0, 1.0, 1.0}) s.vKnots.Add(k);
}

TEST(KXGeomBSplineSurfTessellationTest, RefinementSplitsCoarseTriangles) {
  KXGeomBSplineSurf s;
  ParabolicSheet(s);
  s.SetSag(0.0005);
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXTList<int> triangles;
  KXTList<KXTList<int>> rings;
  KX3DGeometryModel model;
  ASSERT_EQ(s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 1), 0);
  EXPECT_GT(points.count, 11 * 4);
  KXInteger const count = triangles.count / 3;
  EXPECT_GT(count, 60);
  EXPECT_EQ(FanTriangles(model), 3 * count);
  for (int k : triangles) {
    ASSERT_GE(k, 0);
    ASSERT_LT(k, points.count);
  }
  for (KXTList<int> const& ring : rings)
    for (int k : ring) {
      ASSERT_GE(k, 0);
      ASSERT_LT(k, points.count);
    }
  for (KXInteger v = 0; v < points.count; ++v) {
    KXDPoint3 const& p = points[v];
    EXPECT_NEAR(p.z, p.x + p.x * p.x / 2, 1e-9);
    // Ring normals: up and against the slope.
    KXDVector3 const exact = KXDVector3(-(1 + p.x), 0, 1) / std::sqrt(1 + (1 + p.x) * (1 + p.x));
    EXPECT_GT(model.vertices[v].normal.Dot(exact), 0.98) << v;
  }
  // Each edge is used once in each sense at most: the mesh stays consistent.
  std::set<std::pair<int, int>> directed;
  for (KXInteger t = 0; t < count; ++t)
    for (int k = 0; k < 3; ++k) {
      std::pair<int, int> const e(triangles[3 * t + k], triangles[3 * t + (k + 1) % 3]);
      EXPECT_TRUE(directed.insert(e).second) << e.first << "-" << e.second;
    }
  // Coarser than the grid's own error, nothing is refined.
  s.SetSag(1);
  ASSERT_EQ(s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 1), 0);
  EXPECT_EQ(points.count, 44);
  EXPECT_EQ(triangles.count, 3 * 60);
}

TEST(KXGeomBSplineSurfTessellationTest, FlatRectangleIsNotRefined) {
  KXGeomBSplineSurf s;
  for (int i = 0; i < 2; ++i) {
    KXTList<KXDPoint3>& row = *s.controlNet.AddSet(1);
    row.Add(KXDPoint3(2 * i, 0, 0));
    row.Add(KXDPoint3(2 * i, 3, 0));
  }
  for (double k : {0.0, 0.0, 1.0, 1.0}) {
    s.uKnots.Add(k);
    s.vKnots.Add(k);
  }
  s.surfaceType = 220;
  ASSERT_EQ(s.SetGeomType(220), 0);
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXTList<int> triangles;
  KXTList<KXTList<int>> rings;
  KX3DGeometryModel model;
  ASSERT_EQ(s.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 1), 0);
  EXPECT_EQ(points.count, 16);
  EXPECT_EQ(triangles.count, 3 * 18);
  // Normals from the rings: the plane's.
  for (KX3DGeometryModel::Vertex const& v : model.vertices) KXTest::ExpectNear(v.normal, KXDVector3(0, 0, 1), 1e-12);

  // A net of degree 0 makes no grid: 1, the model untouched.
  KXGeomBSplineSurf flat;
  flat.controlNet.AddSet(1)->Add(KXDPoint3());
  flat.uKnots.Add(0);
  flat.vKnots.Add(0);
  model.fanLengths.Add(99);
  EXPECT_EQ(flat.GetTesselation(points, normals, triangles, rings, R<KX3DGeometryModel>(&model), 1), 1);
  EXPECT_EQ(points.count, 0);
  EXPECT_EQ(model.fanLengths[model.fanLengths.count - 1], 99);
}

TEST(KXGeomBSplineSurfTessellationTest, TriangleSplitOnTwoEdgesTakesTheLowerMidpointsDiagonal) {
  // One triangle on the unit cylinder: a (0, 0), b (π/2, 0), c (0, 1). The
  // edge a-b is a boundary edge along the arc, so it stays whole; a-c and
  // b-c split at 3 and 4.
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateCylinder({}, X, Y, 1, 0, 1), 0);
  KXTList<KXDPoint2> parameters;
  for (KXDPoint2 q : {KXDPoint2(0, 0), KXDPoint2(kPi / 2, 0), KXDPoint2(0, 1)}) parameters.Add(q);
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  for (KXDPoint2 const& q : parameters) {
    KXDPoint3 p;
    KXDVector3 n;
    s.GetDerivative(q.x, q.y, p, n, nullptr);
    points.Add(p);
    normals.Add(n);
  }
  KXTList<KXTList<int>> borders, rings;
  borders.AddSet(3);
  borders[0].Add(1);
  borders[1].Add(0);
  for (std::array<int, 3> r : {std::array<int, 3>{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}) {
    KXTList<int>& ring = *rings.AddSet(1);
    for (int k : r) ring.Add(k);
  }
  KXTList<int> triangles;
  for (int k : {0, 1, 2}) triangles.Add(k);
  KXTList<double> sags;
  sags.Add(100.0);
  double const largest = s.ComputeSubdivision(0.001, points, normals, parameters, borders, triangles, sags, rings);
  EXPECT_GT(largest, 0.001);
  ASSERT_EQ(points.count, 5);
  KXTest::ExpectNear(parameters[3], KXDPoint2(0, 0.5));
  KXTest::ExpectNear(parameters[4], KXDPoint2(kPi / 4, 0.5));
  ASSERT_EQ(triangles.count, 9);
  ASSERT_EQ(sags.count, 3);
  std::set<std::set<int>> got;
  for (KXInteger t = 0; t < 3; ++t) {
    got.insert({triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]});
    // Listed clockwise in parameter space once refined.
    KXDPoint2 const& p = parameters[triangles[3 * t]];
    KXDPoint2 const& q = parameters[triangles[3 * t + 1]];
    KXDPoint2 const& r = parameters[triangles[3 * t + 2]];
    EXPECT_LT((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0);
    EXPECT_EQ(sags[t], 100.0);
  }
  EXPECT_EQ(got, (std::set<std::set<int>>{{2, 3, 4}, {3, 0, 1}, {3, 1, 4}}));
  // The new vertex in the middle of a-c has an open ring from a to c.
  EXPECT_EQ(std::vector<int>(rings[3].begin(), rings[3].end()), std::vector<int>({3, 0, 1, 4, 2}));
}

TEST(KXGeomBSplineSurfTessellationTest, FaceOfAHalfCylinder) {
  // The face 0 ≤ u ≤ π, 0 ≤ v ≤ 1 of a cylinder of radius 2, as a coarse
  // triangulation of its boundary points, some turning each way.
  KXGeomBSplineSurf s;
  ASSERT_EQ(s.CreateCylinder({}, X, Y, 2, 0, 3), 0);
  s.SetSag(0.05);
  KX3DGeometryModel model;
  std::vector<KXDPoint2> const boundary = {{0, 0}, {kPi / 2, 0}, {kPi, 0}, {kPi, 1}, {kPi / 2, 1}, {0, 1}};
  for (KXDPoint2 const& q : boundary) model.AddVertex(q.x, q.y, 0);
  for (int k : {0, 1, 4, 0, 5, 4, 1, 2, 3, 1, 4, 3}) model.indices.Add(k);
  model.triangleCount = 4;
  ASSERT_EQ(s.GetTesselation3DFrom2DTesselation(R<KX3DGeometryModel>(&model), 0), 0);
  EXPECT_EQ(model.fanLengths.count, 0);
  ASSERT_GT(model.triangleCount, 4);
  ASSERT_EQ(model.indices.count, 3 * model.triangleCount);
  for (KXInteger k : model.indices) {
    ASSERT_GE(k, 0);
    ASSERT_LT(k, model.vertices.count);
  }
  // Boundary points are kept where they were; every vertex lies on the net.
  for (size_t i = 0; i < boundary.size(); ++i) {
    KXDPoint3 p;
    s.Get3DPosition(boundary[i].x, boundary[i].y, p);
    EXPECT_EQ(model.vertices[i].position, p);
  }
  for (KX3DGeometryModel::Vertex const& v : model.vertices) {
    double const r = std::hypot(v.position.x, v.position.y);
    EXPECT_GE(r, 2 - 1e-9);
    EXPECT_LE(r, 2 * 1.0032);
    EXPECT_GE(v.position.y, -1e-9);  // the half of positive y
    EXPECT_NEAR(v.normal.GetLength(), 1, 1e-9);
  }
  // All triangles turn the same way about the outward normal.
  int inward = 0, outward = 0;
  for (KXInteger t = 0; t < model.triangleCount; ++t) {
    KXDPoint3 const& a = model.vertices[model.indices[3 * t]].position;
    KXDPoint3 const& b = model.vertices[model.indices[3 * t + 1]].position;
    KXDPoint3 const& c = model.vertices[model.indices[3 * t + 2]].position;
    KXDVector3 const n = (b - a).Cross(c - a);
    KXDVector3 const radial((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0);
    (n.Dot(radial) > 0 ? outward : inward)++;
  }
  EXPECT_TRUE(inward == 0 || outward == 0) << inward << " inward, " << outward << " outward";
  EXPECT_EQ(inward + outward, model.triangleCount);
}

}  // namespace
