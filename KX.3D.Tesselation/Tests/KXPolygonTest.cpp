// The monotone triangulator: small polygons with known answers, its refusals
// and their keys, degenerate input, a comb whose sweep status is thousands of
// edges long, the winding fix-up of a model, and seeded random polygons with
// holes made and checked by shapely, for both stack triangulations.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KX3DGeometryModel.h"
#include "KXPolygon.h"
#include "KXPythonOracle.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace KXPolygonTests {

std::string const kOracle = std::string(KX_TEST_DATA) + "/monotone_oracle.py";

typedef std::vector<std::array<double, 2>> Ring;
typedef std::vector<Ring> Rings;

struct Result {
  int code = 0;
  std::vector<std::array<int, 3>> triangles;  // external indices
};

// Rings as given, external indices counting from 0 over all rings.
void Fill(KXPolygon& polygon, Rings const& rings) {
  int index = 0;
  for (Ring const& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) polygon.AddPoint(ring[i][0], ring[i][1], index++, i == 0);
    polygon.ClosePolygon();
  }
}

Result Triangulate(Rings const& rings, int variant) {
  KXPolygon polygon;
  Fill(polygon, rings);
  KXError::GetLastError().Clear();
  Result r;
  r.code = variant == 1 ? polygon.triangulation() : polygon.triangulation2();
  KXTList<KXInteger> out;
  polygon.GetTriangles(out);
  for (KXInteger t = 0; t + 2 < out.count; t += 3) r.triangles.push_back({out[t], out[t + 1], out[t + 2]});
  return r;
}

std::vector<std::array<double, 2>> Points(Rings const& rings) {
  std::vector<std::array<double, 2>> all;
  for (Ring const& ring : rings) all.insert(all.end(), ring.begin(), ring.end());
  return all;
}

// Twice the signed area of a triangle of points.
double Det(std::vector<std::array<double, 2>> const& p, std::array<int, 3> const& t) {
  auto const& a = p[t[0]];
  auto const& b = p[t[1]];
  auto const& c = p[t[2]];
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

double Area(Rings const& rings) {
  double area = 0;
  for (Ring const& r : rings)
    for (size_t i = 0; i < r.size(); ++i) {
      auto const& a = r[i];
      auto const& b = r[(i + 1) % r.size()];
      area += (a[0] * b[1] - b[0] * a[1]) / 2;
    }
  return area;
}

double TriangleArea(Rings const& rings, Result const& r) {
  std::vector<std::array<double, 2>> const p = Points(rings);
  double sum = 0;
  for (auto const& t : r.triangles) sum += std::fabs(Det(p, t)) / 2;
  return sum;
}

Ring Square(double x0, double y0, double x1, double y1, bool clockwise) {
  Ring r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(r.begin(), r.end());
  return r;
}

TEST(KXPolygon, SquaresWithAndWithoutAHole) {
  for (int variant : {1, 2}) {
    Result const square = Triangulate({Square(0, 0, 4, 4, false)}, variant);
    ASSERT_EQ(square.code, 0) << KXTest::ErrorKeys();
    ASSERT_EQ(square.triangles.size(), 2u) << variant;
    std::vector<int> used(4, 0);
    for (auto const& t : square.triangles)
      for (int v : t) ++used[static_cast<size_t>(v)];
    for (int u : used) EXPECT_GT(u, 0) << "every corner is used, variant " << variant;
    EXPECT_DOUBLE_EQ(TriangleArea({Square(0, 0, 4, 4, false)}, square), 16);

    Rings const holed{Square(0, 0, 10, 10, false), Square(3, 3, 7, 7, true)};
    Result const r = Triangulate(holed, variant);
    ASSERT_EQ(r.code, 0) << KXTest::ErrorKeys();
    ASSERT_EQ(r.triangles.size(), 8u) << variant;
    EXPECT_DOUBLE_EQ(TriangleArea(holed, r), 84) << "no triangle covers the hole, variant " << variant;
    std::vector<std::array<double, 2>> const p = Points(holed);
    for (auto const& t : r.triangles) {
      double const cx = (p[t[0]][0] + p[t[1]][0] + p[t[2]][0]) / 3, cy = (p[t[0]][1] + p[t[1]][1] + p[t[2]][1]) / 3;
      EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7) << "a triangle inside the hole, variant " << variant;
    }
  }
}

// Refused input and the key each refusal records.
TEST(KXPolygon, RefusedPolygonsRecordTheirKey) {
  struct Case {
    char const* name;
    Rings rings;
    char const* key;
  };
  Case const cases[] = {
      {"a clockwise outer contour", {Square(0, 0, 4, 4, true)}, "partition2Monotone.PleaseCheckYourInputPolygon"},
      {"two consecutive identical points",
       {{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}},
       "partition2Monotone.NoDuplicatedPointsPlease"},
      {"no point", {}, "partition2Monotone.EmptyPolygon"},
  };
  for (Case const& c : cases)
    for (int variant : {1, 2}) {
      Result const r = Triangulate(c.rings, variant);
      EXPECT_EQ(r.code, 1) << c.name;
      EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.name;
      EXPECT_TRUE(r.triangles.empty()) << c.name;
    }
}

// A contour left open lacks the edge that leaves its last vertex: the sweep
// refuses the polygon instead of looking for that edge.
TEST(KXPolygon, AnOpenContourIsRefusedBeforeTheSweep) {
  for (int open : {0, 1}) {
    KXPolygon polygon;
    Ring const outer = Square(0, 0, 10, 10, false), hole = Square(3, 3, 7, 7, true);
    for (size_t i = 0; i < outer.size(); ++i) polygon.AddPoint(outer[i][0], outer[i][1], static_cast<int>(i), i == 0);
    if (open != 0) polygon.ClosePolygon();
    for (size_t i = 0; i < hole.size(); ++i) polygon.AddPoint(hole[i][0], hole[i][1], static_cast<int>(4 + i), i == 0);
    if (open != 1) polygon.ClosePolygon();
    EXPECT_FAILS_WITH(polygon.triangulation2(), "partition2Monotone.PleaseCheckYourInputPolygon");
    EXPECT_EQ(polygon.GetTriangleCount(), 0);
  }
}

// Vertices 0.05 apart in y are level: the one with the smaller x is the
// higher, so it, not the one 0.05 higher, starts the sweep.
TEST(KXPolygon, LevelVerticesAreOrderedByX) {
  KXPolygon polygon;
  Fill(polygon, {{{0, 0}, {10, 0}, {10, 10.05}, {0, 10}}});
  ASSERT_EQ(polygon.triangulation(), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(polygon.GetVertexType(4), Pointbase::Start);
  EXPECT_EQ(polygon.GetVertexType(3), Pointbase::RegularUp);
  EXPECT_EQ(polygon.GetTriangleCount(), 2);
}

// Vertices wobbling within 1e-6 of a straight line: every stacked triple of
// them is flattened, so no sliver is cut off; the last vertex fans them.
TEST(KXPolygon, NearlyCollinearVerticesMakeNoSliver) {
  Ring ring{{0, 0}};
  for (int i = 0; i <= 40; ++i) ring.push_back({10 + (i % 2 ? 1e-6 : -1e-6), 5.0 + 25 * i});
  ring.push_back({0, 1010});
  Rings const rings{ring};
  std::vector<std::array<double, 2>> const p = Points(rings);
  for (int variant : {1, 2}) {
    Result const r = Triangulate(rings, variant);
    ASSERT_EQ(r.code, 0) << KXTest::ErrorKeys();
    EXPECT_EQ(r.triangles.size(), ring.size() - 2) << variant;
    for (auto const& t : r.triangles) EXPECT_GE(std::fabs(Det(p, t)), 0.5) << "a sliver, variant " << variant;
    EXPECT_NEAR(TriangleArea(rings, r), Area(rings), 1e-6);
  }
}

// A right-chain vertex below the first one met on that chain need not see
// the stacked left chain: the second variant's down step to it would cover
// a stacked vertex, so it fans from the first one instead.
TEST(KXPolygon, SecondVariantStepsDownOnlyToAVertexThatSeesTheStack) {
  Rings const rings{{{4, 276}, {223, 288}, {426, 552}, {367, 486}, {264, 383}, {-92, 300}}};
  for (int variant : {1, 2}) {
    Result const r = Triangulate(rings, variant);
    ASSERT_EQ(r.code, 0) << KXTest::ErrorKeys();
    EXPECT_EQ(r.triangles.size(), 4u);
    EXPECT_DOUBLE_EQ(TriangleArea(rings, r), Area(rings)) << "overlapping triangles, variant " << variant;
  }
}

// A comb of 2,000 teeth: its sweep status holds thousands of edges, enough
// for a splay tree degenerated into a chain to overflow a recursive walk.
TEST(KXPolygon, CombOfTwoThousandTeeth) {
  int const teeth = 2000;
  Ring ring{{0, 0}};
  for (int i = 0; i < teeth; ++i) {
    double const x = 10.0 * i;
    ring.push_back({x + 4, 0});
    ring.push_back({x + 4, 100});
    ring.push_back({x + 10, 100});
    ring.push_back({x + 10, 0});
  }
  ring.push_back({10.0 * teeth, -20});
  ring.push_back({0, -20});
  // Counter-clockwise from the bottom left: walk it the other way round.
  std::reverse(ring.begin() + 1, ring.end());
  Rings const rings{ring};
  ASSERT_GT(Area(rings), 0);
  for (int variant : {1, 2}) {
    Result const r = Triangulate(rings, variant);
    ASSERT_EQ(r.code, 0) << KXTest::ErrorKeys();
    EXPECT_EQ(r.triangles.size(), ring.size() - 2) << variant;
    EXPECT_NEAR(TriangleArea(rings, r), Area(rings), 1e-6 * Area(rings)) << variant;
  }
}

// Crossing, repeated, collinear and touching rings, and pieces of fewer than
// three vertices: each call fails with a key or gives triangles that name
// input points, and never reads outside its lists (the sanitizer build
// checks that).
TEST(KXPolygon, DegenerateInputFailsOrGivesValidIndices) {
  std::vector<Rings> cases = {
      {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}},                                 // collinear
      {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}},                                 // a bow tie
      {Square(0, 0, 4, 4, false), {{1, 1}, {2, 2}}},                      // a two-point hole
      {Square(0, 0, 4, 4, false), {{0, 0}, {4, 4}, {4, 0}}},              // a hole on the border
      {Square(0, 0, 4, 4, false), Square(10, 10, 12, 12, true)},          // a "hole" outside
      {Square(0, 0, 4, 4, false), Square(1, 1, 3, 3, false)},             // a counter-clockwise hole
      {{{0, 0}, {1e-9, 0}, {0, 1e-9}}},                                   // below the tolerances
      {{{5, 0}, {5, 0.05}, {6, 3}, {5, -0.05}}},                          // level, same x
      {{{0, 0}}},                                                         // one point
  };
  std::mt19937 rng(2025);
  std::uniform_real_distribution<double> coord(-10, 10);
  for (int k = 0; k < 300; ++k) {
    Rings rings;
    for (int c = 0; c < 1 + k % 3; ++c) {
      Ring ring;
      for (int i = 0; i < 3 + (k * 7 + c) % 20; ++i) {
        double const x = coord(rng), y = coord(rng);
        ring.push_back(k % 2 ? std::array<double, 2>{std::round(x), std::round(y) / 2} : std::array<double, 2>{x, y});
      }
      rings.push_back(ring);
    }
    cases.push_back(rings);
  }
  char const* const keys[] = {"Initialize.FAILED",
                              "partition2Monotone.EmptyPolygon",
                              "partition2Monotone.PleaseCheckYourInputPolygon",
                              "partition2Monotone.NoDuplicatedPointsPlease",
                              "handleMergeVertex.pointNULL",
                              "handleEndVertex.pbNULL",
                              "FindMaxSmallerThan.IsEmpty",
                              "FindMaxSmallerThan._root->_leftNULL",
                              "Insert.StackOverflow"};
  for (size_t i = 0; i < cases.size(); ++i) {
    int const n = static_cast<int>(Points(cases[i]).size());
    for (int variant : {1, 2}) {
      Result const r = Triangulate(cases[i], variant);
      if (r.code) {
        bool known = false;
        for (char const* key : keys) known = known || KXError::GetLastError().HasKey(key);
        EXPECT_TRUE(known) << "case " << i << ": " << KXTest::ErrorKeys();
      }
      for (auto const& t : r.triangles)
        for (int v : t) {
          EXPECT_GE(v, 0) << "case " << i;
          EXPECT_LT(v, n) << "case " << i;
        }
    }
  }
}

// The model forms of GetTriangles, and the winding fix-up along a normal.
TEST(KXPolygon, ModelTrianglesAndTheirWindingAlongANormal) {
  KXPolygon polygon;
  Ring const ring = Square(0, 0, 4, 4, false);
  for (size_t i = 0; i < ring.size(); ++i) polygon.AddPoint(ring[i][0], ring[i][1], static_cast<int>(10 + i), i == 0);
  polygon.ClosePolygon();
  ASSERT_EQ(polygon.triangulation(), 0);
  KX3DGeometryModel model;
  for (auto const& p : ring) model.AddVertex(p[0], p[1], 0);
  R<KX3DGeometryModel> ref(&model);
  polygon.GetTriangles(ref);
  ASSERT_EQ(model.triangleCount, 2);
  for (KXInteger i : model.indices) {
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 4) << "ids - 1, not external indices";
  }

  // The form for models with an index list and a face count.
  struct FaceModel : KXObject {
    KXTList<KXInteger> indices;
    KXInteger triangleCount = 0;
  } faces;
  faces.indices.Add(99);
  R<FaceModel> faceRef(&faces);
  KXTList<KXInteger> starts;
  polygon.GetTriangles(faceRef, starts);
  EXPECT_EQ(faces.triangleCount, 2);
  ASSERT_EQ(starts.count, 2);
  EXPECT_EQ(starts[0], 1);
  EXPECT_EQ(starts[1], 4);
  for (KXInteger k = 1; k < faces.indices.count; ++k) {
    EXPECT_GE(faces.indices[k], 10);
    EXPECT_LT(faces.indices[k], 14) << "external indices";
  }

  // One counter-clockwise and one clockwise triangle in the xy plane.
  KX3DGeometryModel mixed;
  mixed.AddVertex(0, 0, 0);
  mixed.AddVertex(1, 0, 0);
  mixed.AddVertex(0, 1, 0);
  for (KXInteger i : {0, 1, 2, 0, 2, 1}) mixed.indices.Add(i);
  mixed.triangleCount = 2;
  EXPECT_EQ(KXInvertTriangleIfNecessary(KXDVector3(0, 0, 1), mixed), 0);
  std::vector<KXInteger> const up(mixed.indices.begin(), mixed.indices.end());
  EXPECT_EQ(up, (std::vector<KXInteger>{0, 1, 2, 1, 2, 0})) << "only the clockwise one is reversed";
  EXPECT_EQ(KXInvertTriangleIfNecessary(KXDVector3(0, 0, -1), mixed), 0);
  std::vector<KXInteger> const down(mixed.indices.begin(), mixed.indices.end());
  EXPECT_EQ(down, (std::vector<KXInteger>{2, 1, 0, 0, 2, 1}));
}

// Polygon text back into rings.
std::vector<Rings> ReadPolygons(std::string const& text) {
  std::vector<Rings> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line == "polygon") {
      out.emplace_back();
      continue;
    }
    std::vector<double> const w = KXTest::Words(line);
    Ring ring;
    for (size_t i = 0; i + 1 < w.size(); i += 2) ring.push_back({w[i], w[i + 1]});
    if (!out.empty() && !ring.empty()) out.back().push_back(ring);
  }
  return out;
}

// Seeded random simple polygons with holes, made valid by shapely: n points
// and h holes give n + 2h - 2 triangles whose areas add up to the polygon's
// area and to the area of their union (so none overlap), each within the
// polygon, for both variants.
TEST(KXPolygon, RandomPolygonsWithHolesAgainstShapely) {
  KXTest::RunResult const made = KXTest::Run({"/usr/bin/python3", kOracle, "make", "103", "40"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<Rings> const polygons = ReadPolygons(made.out);
  ASSERT_EQ(polygons.size(), 40u);
  std::vector<KXTest::OracleRow> cases;
  std::vector<std::string> names;
  for (size_t k = 0; k < polygons.size(); ++k) {
    Rings const& rings = polygons[k];
    int const n = static_cast<int>(Points(rings).size()), h = static_cast<int>(rings.size()) - 1;
    for (int variant : {1, 2}) {
      std::string const name = "polygon " + std::to_string(k) + " variant " + std::to_string(variant);
      Result const r = Triangulate(rings, variant);
      ASSERT_EQ(r.code, 0) << name << ": " << KXTest::ErrorKeys();
      ASSERT_EQ(static_cast<int>(r.triangles.size()), n + 2 * h - 2) << name;
      KXTest::OracleRow row{double(rings.size())};
      for (Ring const& ring : rings) row.push_back(double(ring.size()));
      for (auto const& p : Points(rings)) row.insert(row.end(), {p[0], p[1]});
      row.push_back(double(r.triangles.size()));
      for (auto const& t : r.triangles) row.insert(row.end(), {double(t[0]), double(t[1]), double(t[2])});
      cases.push_back(row);
      names.push_back(name);
    }
  }
  std::vector<KXTest::OracleRow> const answers = KXTest::RunOracle(kOracle, "check", cases, 4);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    double const area = answers[i][0];
    EXPECT_NEAR(answers[i][1], area, 1e-9 * area) << names[i] << ": sum of the triangles' areas";
    EXPECT_NEAR(answers[i][2], area, 1e-7 * area) << names[i] << ": area of their union (overlaps)";
    EXPECT_EQ(answers[i][3], 0) << names[i] << ": triangles outside the polygon";
  }
}

TEST(KXPolygon, ProbeVerbTriangulatesOrNamesTheKey) {
  std::string const holed = "polygon\n0 0 10 0 10 10 0 10\n3 3 3 7 7 7 7 3\n";
  for (std::vector<std::string> args : {std::vector<std::string>{"polygon-triangulate"},
                                        std::vector<std::string>{"polygon-triangulate", "2"}}) {
    KXTest::RunResult const r = KXTest::Probe(args, holed);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    std::string word;
    int count = 0;
    out >> word >> count;
    EXPECT_EQ(word, "triangles");
    EXPECT_EQ(count, 8);
    int lines = 0;
    for (int a, b, c; out >> a >> b >> c; ++lines) {
      for (int v : {a, b, c}) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 8);
      }
    }
    EXPECT_EQ(lines, 8);
  }
  KXTest::RunResult const cw = KXTest::Probe({"polygon-triangulate"}, "polygon\n0 0 0 4 4 4 4 0\n");
  EXPECT_EQ(cw.status, 1);
  EXPECT_EQ(cw.err, "partition2Monotone.PleaseCheckYourInputPolygon\n");
}

}  // namespace KXPolygonTests
