// The trapezoidation triangulator: small polygons with known answers, the
// size of its tables, refused input, degenerate input, and seeded random
// polygons with holes checked against shapely (the triangles' union must be
// the polygon, without overlap).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXPythonOracle.h"
#include "KXTriangulatePolygon.h"

namespace {

typedef std::array<double, 2> Pt;
typedef std::vector<Pt> Ring;

constexpr double kPi = 3.141592653589793;
std::string const kOracle = std::string(KX_TEST_DATA) + "/triangles_oracle.py";

// A polygon in the triangulator's layout: point 0 unused.
struct Polygon {
  std::vector<int> counts;
  std::vector<Pt> points{Pt{0, 0}};

  explicit Polygon(std::vector<Ring> const& rings) {
    for (Ring const& r : rings) {
      counts.push_back(static_cast<int>(r.size()));
      points.insert(points.end(), r.begin(), r.end());
    }
  }
  int Size() const { return static_cast<int>(points.size()) - 1; }
};

struct Result {
  int code = 0;
  std::vector<std::array<int, 3>> triangles;
};

Result Triangulate(Polygon const& p) {
  std::vector<std::array<int, 3>> table(KXTrapezoidationTriangleTable, {0, 0, 0});
  Result r;
  r.code = triangulate_polygon(static_cast<int>(p.counts.size()), p.counts.data(),
                               reinterpret_cast<double const(*)[2]>(p.points.data()),
                               reinterpret_cast<int(*)[3]>(table.data()));
  if (r.code > 0) r.triangles.assign(table.begin(), table.begin() + r.code);
  return r;
}

double SignedArea(Polygon const& p, std::array<int, 3> const& t) {
  Pt const& a = p.points[t[0]];
  Pt const& b = p.points[t[1]];
  Pt const& c = p.points[t[2]];
  return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}

// The shoelace area of all rings (holes, given clockwise, count negative).
double Area(Polygon const& p) {
  double sum = 0;
  int first = 1;
  for (int c : p.counts) {
    for (int i = 0; i < c; ++i) {
      Pt const& a = p.points[first + i];
      Pt const& b = p.points[first + (i + 1) % c];
      sum += a[0] * b[1] - b[0] * a[1];
    }
    first += c;
  }
  return 0.5 * sum;
}

// Every triangle names points of the polygon and turns counter-clockwise.
void ExpectWellFormed(Polygon const& p, Result const& r, std::string const& name) {
  for (auto const& t : r.triangles) {
    bool inside = true;
    for (int v : t) inside = inside && v >= 1 && v <= p.Size();
    EXPECT_TRUE(inside) << name << ": triangle " << t[0] << " " << t[1] << " " << t[2];
    if (inside) {
      EXPECT_GT(SignedArea(p, t), 0.0) << name << ": triangle " << t[0] << " " << t[1] << " " << t[2];
    }
  }
}

Ring Circle(int n, double radius, double cx = 0, double cy = 0, bool clockwise = false) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    double const a = 2 * kPi * i / n * (clockwise ? -1 : 1);
    r.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return r;
}

// A star-shaped ring around (cx, cy): n points at sorted random angles and
// random radii between 0.5 and 1 times radius.
Ring Star(std::mt19937& rng, int n, double radius, double cx, double cy, bool clockwise) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(2 * kPi * (i + 0.1 + 0.8 * unit(rng)) / n);
  Ring r;
  for (double a : angles) {
    double const d = radius * (0.5 + 0.5 * unit(rng));
    r.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
  }
  if (clockwise) std::reverse(r.begin(), r.end());
  return r;
}

TEST(KXTriangulatePolygon, SmallPolygons) {
  struct Case {
    char const* name;
    std::vector<Ring> rings;
    int triangles;
  };
  std::vector<Case> const cases = {
      {"triangle", {{{0, 0}, {4, 0}, {1, 3}}}, 1},
      {"square with a square hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}}, 8},
      {"L shape", {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}}, 4},
      {"comb", {{{0, 0}, {9, 0}, {9, 5}, {8, 5}, {7, 1}, {6, 5}, {5, 5}, {4, 1}, {3, 5}, {2, 5}, {1, 1}, {0, 5}}}, 10},
      // Points whose heights differ by less than 1e-7 are ordered by x.
      {"heights within the tolerance", {{{0, 0}, {5, 5e-8}, {10, 0}, {10, 4}, {5, 4 - 5e-8}, {0, 4}}}, 4},
      {"two holes", {{{0, 0}, {20, 0}, {20, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}, {{12, 2}, {12, 8}, {18, 5}}}, 13},
      {"start at the first point", {{{5, 5}, {0, 5}, {0, 0}, {5, 0}}}, 2},
  };
  for (Case const& c : cases) {
    Polygon const p(c.rings);
    Result const r = Triangulate(p);
    ASSERT_EQ(r.code, c.triangles) << c.name;
    ExpectWellFormed(p, r, c.name);
    double sum = 0;
    for (auto const& t : r.triangles) sum += SignedArea(p, t);
    EXPECT_NEAR(sum, Area(p), 1e-9 * std::fabs(Area(p)) + 1e-12) << c.name;
  }
}

TEST(KXTriangulatePolygon, SameInputSameTriangles) {
  std::mt19937 rng(7);
  Polygon const p({Star(rng, 200, 200, 0, 0, false), Star(rng, 12, 20, 0, 0, true), Star(rng, 9, 15, 50, 0, true)});
  Result const a = Triangulate(p);
  // Another polygon in between uses the tables differently.
  Triangulate(Polygon({Circle(3000, 50)}));
  Result const b = Triangulate(p);
  ASSERT_GT(a.code, 0);
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.triangles, b.triangles);
}

// 9,999 points fill the segment table (entry 0 stays unused) and are
// triangulated; the numbers in the triangles count from 1 as the points do.
TEST(KXTriangulatePolygon, FullSegmentTable) {
  Polygon const p({Circle(KXTrapezoidationMaxPoints, 1000)});
  Result const r = Triangulate(p);
  ASSERT_EQ(r.code, KXTrapezoidationMaxPoints - 2);
  int lowest = 1 << 30, highest = 0;
  for (auto const& t : r.triangles)
    for (int v : t) lowest = std::min(lowest, v), highest = std::max(highest, v);
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, KXTrapezoidationMaxPoints);
  ExpectWellFormed(p, r, "circle");
  double sum = 0;
  for (auto const& t : r.triangles) sum += SignedArea(p, t);
  EXPECT_NEAR(sum, Area(p), 1e-6 * Area(p));
}

// Input beyond the tables or unusable is refused before any table is
// touched: the next call still gives the right answer.
TEST(KXTriangulatePolygon, LimitsOfTheTables) {
  Polygon const square({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  int triangles[KXTrapezoidationTriangleTable][3] = {};

  Polygon const tooMany({Circle(KXTrapezoidationMaxPoints + 1, 1000)});
  Polygon const split({Circle(5000, 1000), Circle(5000, 10, 0, 0, true)});
  std::vector<double> nan = {0, 0, 0, 1, 0, 1, NAN, 0, 1};
  std::vector<double> inf = {0, 0, 0, 1, 0, 1, 1, 0, INFINITY};
  struct Case {
    char const* name;
    int ncontours;
    std::vector<int> counts;
    double const* points;
  };
  auto pts = [](Polygon const& p) { return &p.points[0][0]; };
  std::vector<Case> const cases = {
      {"10,000 points in one contour", 1, tooMany.counts, pts(tooMany)},
      {"10,000 points in two contours", 2, split.counts, pts(split)},
      {"no contour", 0, {3}, pts(square)},
      {"a negative contour size", 2, {4, -1}, pts(square)},
      {"a contour of two points", 2, {4, 2}, pts(square)},
      {"a contour size beyond the table", 1, {1 << 30}, pts(square)},
      {"a coordinate that is not a number", 1, {4}, nan.data() - 1},
      {"an infinite coordinate", 1, {4}, inf.data() - 1},
  };
  for (Case const& c : cases) {
    int const code = triangulate_polygon(c.ncontours, c.counts.data(),
                                         reinterpret_cast<double const(*)[2]>(c.points), triangles);
    EXPECT_EQ(code, KXTrapezoidationBadInput) << c.name;
    EXPECT_EQ(triangles[0][0], 0) << c.name << ": nothing written";
    Result const after = Triangulate(square);
    EXPECT_EQ(after.code, 2) << "after " << c.name;
  }
  EXPECT_EQ(triangulate_polygon(1, square.counts.data(), nullptr, triangles), KXTrapezoidationBadInput);
  EXPECT_EQ(triangulate_polygon(1, nullptr, reinterpret_cast<double const(*)[2]>(pts(square)), triangles),
            KXTrapezoidationBadInput);
}

// Crossing, repeated and collinear points are outside what the triangulator
// promises: each call either fails with one of its codes or gives triangles
// that name points of the input, and never reads or writes outside its
// tables (the sanitizer build checks that).
TEST(KXTriangulatePolygon, DegenerateInputFailsOrFillsNothingWithoutCrashing) {
  std::vector<std::vector<Ring>> cases = {
      {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}},                      // collinear
      {{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}},              // a repeated point
      {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}},                      // a bow tie
      {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0, 0}, {4, 0}, {4, 4}}},  // a hole on the border
      {{{0, 0}, {4, 0}, {4, 4}}, {{10, 10}, {12, 10}, {11, 12}}},    // a "hole" outside
      {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}},                      // clockwise outer contour
      {{{0, 0}, {1e-9, 0}, {0, 1e-9}}},                        // below the tolerance
  };
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> coord(-10, 10);
  std::uniform_int_distribution<int> small(0, 3);
  for (int k = 0; k < 300; ++k) {
    std::vector<Ring> rings;
    int const contours = 1 + k % 3;
    for (int c = 0; c < contours; ++c) {
      Ring ring;
      int const n = 3 + (k * 7 + c) % 20;
      for (int i = 0; i < n; ++i) {
        // Coordinates on a coarse grid repeat often.
        double const x = k % 2 ? std::round(coord(rng)) : coord(rng);
        double const y = k % 2 ? std::round(coord(rng)) / (1 + small(rng)) : coord(rng);
        ring.push_back({x, y});
      }
      rings.push_back(ring);
    }
    cases.push_back(rings);
  }
  int failures = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    Polygon const p(cases[i]);
    Result const r = Triangulate(p);
    std::string const name = "case " + std::to_string(i);
    if (r.code < 0) {
      ++failures;
      EXPECT_TRUE(r.code == KXTrapezoidationBadTrapezoid || r.code == KXTrapezoidationTrapezoidBeyondTable ||
                  r.code == KXTrapezoidationSplitOutsideTables || r.code == KXTrapezoidationReflexChainFull ||
                  r.code == KXTrapezoidationTriangleTableFull)
          << name << ": " << r.code;
      continue;
    }
    EXPECT_LT(r.code, KXTrapezoidationTriangleTable) << name;
    for (auto const& t : r.triangles)
      for (int v : t) {
        EXPECT_GE(v, 0) << name;
        EXPECT_LE(v, p.Size()) << name;
      }
  }
  // The run and its tables stay usable.
  EXPECT_EQ(Triangulate(Polygon({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}})).code, 2);
  RecordProperty("failures", failures);
}

// Seeded random star-shaped polygons with star-shaped holes on a grid: n
// points and h holes give n + 2h - 2 triangles, all counter-clockwise, whose
// union is the polygon (shapely) and whose areas add up to its area, so none
// overlap.
TEST(KXTriangulatePolygon, RandomPolygonsWithHolesAgainstShapely) {
  std::mt19937 rng(53);
  std::uniform_int_distribution<int> outerSize(3, 400);
  std::uniform_int_distribution<int> holeCount(0, 9);
  std::uniform_int_distribution<int> holeSize(3, 12);
  std::vector<Polygon> polygons;
  for (int k = 0; k < 40; ++k) {
    std::vector<Ring> rings{Star(rng, outerSize(rng), 200, 0, 0, false)};
    // Holes in distinct cells of a 4 x 4 grid inside the outer ring's inner
    // half, each within its cell.
    std::vector<int> cells(16);
    for (int i = 0; i < 16; ++i) cells[i] = i;
    std::shuffle(cells.begin(), cells.end(), rng);
    int const h = holeCount(rng);
    for (int i = 0; i < h; ++i) {
      double const cx = -52.5 + 35 * (cells[i] % 4), cy = -52.5 + 35 * (cells[i] / 4);
      rings.push_back(Star(rng, holeSize(rng), 15, cx, cy, true));
    }
    polygons.emplace_back(rings);
  }
  std::vector<KXTest::OracleRow> cases;
  for (Polygon const& p : polygons) {
    Result const r = Triangulate(p);
    int const holes = static_cast<int>(p.counts.size()) - 1;
    ASSERT_EQ(r.code, p.Size() + 2 * holes - 2) << "polygon " << cases.size();
    ExpectWellFormed(p, r, "polygon " + std::to_string(cases.size()));
    KXTest::OracleRow row{double(p.counts.size())};
    for (int c : p.counts) row.push_back(c);
    for (int i = 1; i <= p.Size(); ++i) row.insert(row.end(), {p.points[i][0], p.points[i][1]});
    row.push_back(r.code);
    double sum = 0;
    for (auto const& t : r.triangles) {
      row.insert(row.end(), {double(t[0]), double(t[1]), double(t[2])});
      sum += SignedArea(p, t);
    }
    cases.push_back(row);
    EXPECT_NEAR(sum, Area(p), 1e-9 * Area(p));
  }
  std::vector<KXTest::OracleRow> const answers = KXTest::RunOracle(kOracle, "triangles", cases, 3);
  ASSERT_EQ(answers.size(), polygons.size());
  for (size_t i = 0; i < polygons.size(); ++i) {
    double const area = answers[i][0];
    EXPECT_NEAR(Area(polygons[i]), area, 1e-9 * area) << "polygon " << i;
    EXPECT_NEAR(answers[i][1], area, 1e-7 * area) << "polygon " << i << ": union of the triangles";
    EXPECT_LT(answers[i][2], 1e-6 * area) << "polygon " << i << ": triangles outside the polygon or gaps";
  }
}

}  // namespace
