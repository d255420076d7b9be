// The vectorizer: vertex welding, surfaces sorted back to front, hidden
// outline parts removed under higher surfaces (run cases), the rectangle of
// the results, a flat box, and the filled area against a numpy union.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DVectorizer.h"
#include "KX3DVertexTable.h"
#include "KXPythonOracle.h"
#include "KXUIImage.h"
#include "KXUIPainterGDI_Quartz.h"

namespace {

TEST(KX3DVectorizerTest, VertexWelding) {
  struct Case {
    KXPoint3 p, q;
    KXVector3 n, m;
    bool welded;
  };
  KXVector3 const up(0, 0, 1);
  Case const cases[] = {
      {{10, 10, 10}, {10.5f, 10, 10}, up, up, true},                    // 0.5 apart
      {{10.9f, 3, 3}, {11.1f, 3, 3}, up, up, true},                     // across a cell border
      {{10, 10, 10}, {12.5f, 10, 10}, up, up, false},                   // more than a cell
      {{5, 5, 5}, {5, 5, 5}, up, KXVector3(0.03f, 0, 0.9995f), false},  // normals 0.03 apart
      {{5, 5, 5}, {5, 5, 5}, up, KXVector3(0.005f, 0, 1), true},        // within a normal cell
  };
  for (Case const& c : cases) {
    KX3DVertexTable table(1.0f, 0.01f);
    int const a = table.GetPoint(c.p, c.n);
    int const b = table.GetPoint(c.q, c.m);
    EXPECT_EQ(a == b, c.welded) << c.p.x << " " << c.q.x << " " << c.m.x;
    EXPECT_EQ(table.GetSize(), c.welded ? 1 : 2);
    EXPECT_EQ(table.GetPoint(a).x, c.p.x) << "the first vertex is kept";
  }
}

// Square meshes (two triangles each) under a root group.
struct Drawing {
  KX3DGroup root;
  KX3DMaterial material;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  // The triangles added, three corners each.
  std::vector<KXPoint3> corners;

  Drawing() { material.diffusion = 0.5f; }
  KX3DGeometry& Square(float x0, float y0, float x1, float y1, float z, bool withMaterial = true) {
    KX3DGeometryModel model;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      KXInteger const i = model.AddVertex(x, y, z);
      model.vertices[i].normal = KXDVector3(0, 0, 1);
    }
    for (KXInteger i : {0, 1, 2, 0, 2, 3}) {
      model.indices.Add(i);
      KX3DGeometryModel::Vertex const& v = model.vertices[i];
      corners.push_back(KXPoint3(float(v.position.x), float(v.position.y), float(v.position.z)));
    }
    model.triangleCount = 2;
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    EXPECT_EQ(g.Set(model), 0);
    if (withMaterial) g.material = &material;
    root.children.Add(KX3DReference(R<KX3DObject>(&g)));
    return g;
  }
  int Run(KX3DVectorizer& v, KXBox const& box) {
    if (v.Start(box)) return 1;
    if (v.Add(KXTransform3(), R<KX3DObject>(&root))) return 1;
    return v.End();
  }
};

TEST(KX3DVectorizerTest, NothingWithoutAMaterial) {
  Drawing d;
  d.Square(0, 0, 100, 100, 0, false);
  KX3DVectorizer v;
  ASSERT_EQ(d.Run(v, KXBox(KXPoint3(0, 0, 0), KXPoint3(100, 100, 10))), 0);
  EXPECT_EQ(v.GetSurfaces().GetCount(), 0);
  EXPECT_EQ(v.GetEdges().GetCount(), 0);
  KXRect rect;
  ASSERT_EQ(v.GetRect(rect), 0);
  EXPECT_GT(rect.left, rect.right) << "an empty rectangle stays empty";
}

TEST(KX3DVectorizerTest, SurfacesBackToFrontAndTheOutlineOfASquare) {
  Drawing d;
  d.Square(0, 0, 100, 100, 50);  // higher, added first
  d.Square(200, 0, 300, 100, 0);
  KX3DVectorizer v;
  ASSERT_EQ(d.Run(v, KXBox(KXPoint3(0, 0, 0), KXPoint3(300, 100, 50))), 0);
  ASSERT_EQ(v.GetSurfaces().GetCount(), 4);
  // The lower square's triangles come first.
  EXPECT_GE(v.GetResultPoints()[0].x, 200);
  EXPECT_LT(v.GetResultPoints()[9].x, 101);
  // Each square's border is one closed outline, wholly visible.
  ASSERT_EQ(v.GetEdges().GetCount(), 2);
  for (KX3DVectorizer::Edge const& e : v.GetEdges()) {
    EXPECT_EQ(e.colour.value, 0xFF000000u);
    EXPECT_EQ(e.width, 1.0f);
    EXPECT_GE(e.count, 5);
  }
  KXRect rect;
  ASSERT_EQ(v.GetRect(rect), 0);
  // Geometries store their positions compactly: within 0.01.
  EXPECT_NEAR(rect.left, 0, 0.01);
  EXPECT_NEAR(rect.right, 300, 0.01);
  EXPECT_NEAR(rect.top, 0, 0.01);
  EXPECT_NEAR(rect.bottom, 100, 0.01);
}

TEST(KX3DVectorizerTest, OutlinesUnderAHigherSurfaceAreRemoved) {
  // A low square 0..1000 and, higher, a plate over the middle of its lower
  // border (x 400..600 across y = 0).
  Drawing d;
  d.Square(0, 0, 1000, 1000, 0);
  d.Square(400, -100, 600, 100, 300);
  KX3DVectorizer v;
  ASSERT_EQ(d.Run(v, KXBox(KXPoint3(0, -100, 0), KXPoint3(1000, 1000, 300))), 0);
  // No result edge point of the low square lies strictly inside the plate
  // (beyond a sample's reach of its borders).
  KXInteger at = 0;
  for (KX3DVectorizer::Surface const& s : v.GetSurfaces()) at += s.count;
  int lowEdges = 0, cut = 0;
  for (KX3DVectorizer::Edge const& e : v.GetEdges()) {
    bool low = false;
    for (int k = 0; k < e.count; ++k) {
      KXPoint2 const& p = v.GetResultPoints()[at + k];
      if (p.y < 5 && p.y > -5) {
        low = true;
        EXPECT_FALSE(p.x > 405 && p.x < 595) << "a hidden point " << p.x << "," << p.y;
        if (std::fabs(p.x - 400) < 3) ++cut;
      }
    }
    lowEdges += low;
    at += e.count;
  }
  EXPECT_GE(lowEdges, 1);
  EXPECT_EQ(cut, 1) << "the visible run ends at the first hidden sample, by the plate";
}

TEST(KX3DVectorizerTest, RunCases) {
  struct Case {
    char const* what;
    float plateX0, plateX1;  // the plate over the low square's lower border
    int edgesOnBorder;       // runs left on the lower border
  };
  Case const cases[] = {
      {"the whole border hidden", -100, 1100, 0},
      {"hidden from the middle on", 500, 1100, 1},
      {"a hidden middle splits it", 300, 700, 2},
  };
  for (Case const& c : cases) {
    Drawing d;
    d.Square(0, 0, 1000, 1000, 0);
    d.Square(c.plateX0, -100, c.plateX1, 100, 300);
    KX3DVectorizer v;
    ASSERT_EQ(d.Run(v, KXBox(KXPoint3(-100, -100, 0), KXPoint3(1100, 1000, 300))), 0);
    KXInteger at = 0;
    for (KX3DVectorizer::Surface const& s : v.GetSurfaces()) at += s.count;
    // Count the runs that have a segment along the lower border.
    int runs = 0;
    for (KX3DVectorizer::Edge const& e : v.GetEdges()) {
      bool along = false;
      for (int k = 0; k + 1 < e.count; ++k) {
        KXPoint2 const& p = v.GetResultPoints()[at + k];
        KXPoint2 const& q = v.GetResultPoints()[at + k + 1];
        if (std::fabs(p.y) < 1 && std::fabs(q.y) < 1 && std::fabs(p.x - q.x) > 1) along = true;
      }
      runs += along;
      at += e.count;
    }
    EXPECT_EQ(runs, c.edgesOnBorder) << c.what;
  }
}

TEST(KX3DVectorizerTest, FlatBoxKeepsFiniteResults) {
  Drawing d;
  d.Square(0, 0, 100, 0, 0);  // a square of no height: its box is flat
  d.Square(0, 0, 100, 100, 0);
  KX3DVectorizer v;
  ASSERT_EQ(d.Run(v, KXBox(KXPoint3(0, 0, 0), KXPoint3(100, 0, 0))), 0);
  for (KXPoint2 const& p : v.GetResultPoints()) {
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
  }
}

TEST(KX3DVectorizerTest, FilledAreaMatchesTheTrianglesUnion) {
  // Overlapping squares at several heights and a rotated one; the filled
  // shape against numpy's sampled union of the same triangles.
  Drawing d;
  d.Square(10, 10, 120, 90, 0);
  d.Square(80, 40, 180, 150, 20);
  d.Square(150, 20, 190, 60, 5);
  KXTransform3 turn;
  (void)KXTransform3::GetRotation(KXVector3(0, 0, 0), KXVector3(0, 0, 1), 0.5f, KXVector3(40, 140, 0), turn);
  KX3DGeometry& turned = d.Square(0, 0, 50, 30, 10);
  d.root.children[d.root.children.GetCount() - 1] = KX3DReference(R<KX3DObject>(&turned), turn);
  for (size_t i = d.corners.size() - 6; i < d.corners.size(); ++i) d.corners[i] = turn * d.corners[i];
  KX3DVectorizer v;
  ASSERT_EQ(d.Run(v, KXBox(KXPoint3(0, 0, 0), KXPoint3(200, 200, 20))), 0);

  KXUIImage image;
  ASSERT_EQ(image.Create(KXVector2(200, 200)), 0);
  {
    KXUIPainterGDI_Quartz painter{R<KXUIImage>(&image)};
    painter.Clear(KXUIColor(0));
    painter.SetColor(KXUIColor(0xFF000000u));
    ASSERT_EQ(v.FillShape(painter), 0);
  }
  KXUIImageData pixels;
  ASSERT_EQ(pixels.Set(image), 0);
  double filled = 0;
  for (int i = 0; i < 200 * 200; ++i) filled += double(pixels.GetPixels()[i].value >> 24) / 255.0;

  KXTest::OracleRow triangles;
  for (KXPoint3 const& p : d.corners) {
    triangles.push_back(p.x);
    triangles.push_back(p.y);
  }
  std::vector<KXTest::OracleRow> const answers =
      KXTest::RunOracle(std::string(KX_TEST_DATA) + "/triangle_union.py", "area", {triangles}, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NEAR(filled, answers[0][0], answers[0][0] * 0.02);
  EXPECT_GT(answers[0][0], 15000.0) << "the fixture covers a good part of the box";
}

}  // namespace
