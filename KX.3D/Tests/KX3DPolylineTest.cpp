// Polylines: painting strips, boxes, and strips built from the border and
// silhouette edges of meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DPolyline.h"
#include "KX3DTestKit.h"

namespace {

KX3DGeometryVisu Mesh(std::vector<KXPoint3> const& positions, std::vector<int> const& triangles) {
  KX3DGeometryVisu mesh;
  for (KXPoint3 const& p : positions) mesh.vertices.Add(KX3DGeometryVisu::Vertex{p, KXVector3()});
  for (int i : triangles) mesh.indices.Add(i);
  mesh.triangleCount = static_cast<int>(triangles.size() / 3);
  return mesh;
}

// The closed strip's vertices as a set of undirected edges, whatever the
// direction and the starting vertex of the chaining.
std::vector<std::pair<int, int>> ClosedEdges(KX3DPolyline const& line, std::vector<KXPoint3> const& positions) {
  auto index = [&](KXPoint3 const& p) {
    for (size_t i = 0; i < positions.size(); ++i)
      if (positions[i] == p) return static_cast<int>(i);
    return -1;
  };
  std::vector<std::pair<int, int>> edges;
  for (KXInteger i = 0; i + 1 < line.points.count; ++i) {
    int a = index(line.points[i]), b = index(line.points[i + 1]);
    edges.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

TEST(KX3DPolylineTest, PaintDrawsEachStripInTheDepthMode) {
  KX3DPolyline line;
  for (int i = 0; i < 5; ++i) line.points.Add(KXPoint3(static_cast<KXFloat>(i), 0, 0));
  line.strips.Add(2);
  line.strips.Add(3);
  line.depthMode = KX3DPainter::ZNone;
  KXTestRecordingPainter painter;
  painter.SetLightningMode(KX3DPainter::Unlit);
  EXPECT_EQ(line.Paint(painter), 0);
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[0], "polyline 0,0 1,0 z2 light0");
  EXPECT_EQ(painter.calls[1], "polyline 2,0 3,0 4,0 z2 light0");
  EXPECT_EQ(KX3DPolyline().depthMode, 0);

  KXBox box;
  EXPECT_EQ(KX3DPolyline().GetBox(box), 0);
  EXPECT_EQ(box.min, KXPoint3(1, 1, 1));
  EXPECT_EQ(box.max, KXPoint3(-1, -1, -1));
  line.points.Add(KXPoint3(2, -3, 7));
  EXPECT_EQ(line.GetBox(box), 0);
  EXPECT_EQ(box.min, KXPoint3(0, -3, 0));
  EXPECT_EQ(box.max, KXPoint3(4, 0, 7));
  EXPECT_TRUE(line.GetType().Is(KX3DObjectPainted::GetClassType()));
}

// A painter that refuses its first strip.
class KXTestFailingStripPainter : public KXTestRecordingPainter {
 public:
  int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) override {
    (void)KXTestRecordingPainter::Draw3DPolyline(points, count, transform);
    return calls.size() == 1 ? 1 : 0;
  }
};

TEST(KX3DPolylineTest, AStripThePainterRefusesFailsThePaintingButNotTheOtherStrips) {
  KX3DPolyline line;
  for (int i = 0; i < 5; ++i) line.points.Add(KXPoint3(static_cast<KXFloat>(i), 0, 0));
  line.strips.Add(2);
  line.strips.Add(3);
  KXTestFailingStripPainter painter;
  EXPECT_EQ(line.Paint(painter), 1);
  EXPECT_EQ(painter.calls.size(), 2u);
}

TEST(KX3DPolylineTest, BordersOfTrianglesAndQuads) {
  std::vector<KXPoint3> const square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
  // One triangle: one closed strip of four points.
  KX3DPolyline one;
  ASSERT_EQ(one.GetEdges(Mesh(square, {0, 1, 2})), 0);
  ASSERT_EQ(one.strips.count, 1);
  EXPECT_EQ(one.strips[0], 4);
  EXPECT_EQ(one.points[0], one.points[3]);
  EXPECT_NEAR(one.sphere.radius, std::sqrt(2.0f) / 2, 1e-6);

  // A quad of two triangles sharing an edge, with a degenerate triangle
  // that counts nothing: five points round the outside, the diagonal left out.
  KX3DPolyline quad;
  ASSERT_EQ(quad.GetEdges(Mesh(square, {0, 1, 2, 0, 2, 3, 1, 1, 4})), 0);
  ASSERT_EQ(quad.strips.count, 1);
  EXPECT_EQ(quad.strips[0], 5);
  EXPECT_EQ(quad.points[0], quad.points[4]);
  std::vector<std::pair<int, int>> const outside = {{0, 1}, {0, 3}, {1, 2}, {2, 3}};
  EXPECT_EQ(ClosedEdges(quad, square), outside);
  // Twice: the strips are appended again.
  ASSERT_EQ(quad.GetEdges(Mesh(square, {0, 1, 2, 0, 2, 3})), 0);
  EXPECT_EQ(quad.strips.count, 2);
  EXPECT_EQ(quad.points.count, 10);

  // The modelling mesh gives the same, from its separate triangles only.
  KX3DGeometryModel model;
  for (KXPoint3 const& p : square) model.AddVertex(p.x, p.y, p.z);
  for (int i : {0, 1, 2, 0, 2, 3}) model.indices.Add(i);
  model.triangleCount = 2;
  for (int i : {0, 1, 4}) model.indices.Add(i);  // a fan, not looked at
  model.fanLengths.Add(3);
  KX3DPolyline fromModel;
  ASSERT_EQ(fromModel.GetEdges(model), 0);
  ASSERT_EQ(fromModel.strips.count, 1);
  EXPECT_EQ(ClosedEdges(fromModel, square), outside);
}

TEST(KX3DPolylineTest, CubeHasNoBorderAndAHexagonalSilhouette) {
  std::vector<KXPoint3> corners;
  for (int i = 0; i < 8; ++i) corners.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
  // Twelve outward triangles, two per face, each face split by a diagonal.
  std::vector<int> const faces = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  KX3DGeometryVisu const cube = Mesh(corners, faces);
  KX3DPolyline border;
  border.sphere = KXSphere(3, KXPoint3(1, 2, 3));
  ASSERT_EQ(border.GetEdges(cube), 0);
  EXPECT_EQ(border.points.count, 0);
  EXPECT_EQ(border.sphere.radius, 3) << "the sphere stays as it was";

  // Seen from a corner's direction: three faces towards the eye, three away;
  // the outline is one closed strip of six edges, seven points.
  KX3DPolyline outline;
  ASSERT_EQ(outline.GetEdges(cube, KXPoint3(10, 12, 14)), 0);
  ASSERT_EQ(outline.strips.count, 1);
  EXPECT_EQ(outline.strips[0], 7);
  EXPECT_EQ(outline.points[0], outline.points[6]);
  std::vector<std::pair<int, int>> const hexagon = {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}};
  EXPECT_EQ(ClosedEdges(outline, corners), hexagon);
  EXPECT_NEAR(outline.sphere.radius, std::sqrt(3.0f), 1e-6);
}

}  // namespace
