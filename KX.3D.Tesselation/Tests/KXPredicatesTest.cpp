// The exact orientation test: the basic signs, the flattening of nearly
// collinear triples, and near-collinear triples with large coordinates
// against the exact sign of the same doubles (Python's fractions).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KXPredicates.h"
#include "KXPythonOracle.h"
#include "KXTestKit.h"

namespace KXPredicatesTests {

std::string const kOrientOracle = std::string(KX_TEST_DATA) + "/orient_oracle.py";

int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

double Plain(double const* a, double const* b, double const* c) {
  return (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
}

TEST(KXPredicates, SignsOfSimpleTriplesWithAndWithoutFlattening) {
  struct Case {
    char const* name;
    double p[6];
    int flat0, flat1;
  };
  Case const cases[] = {
      {"counter-clockwise", {0, 0, 1, 0, 0, 1}, 1, 1},
      {"clockwise", {0, 0, 0, 1, 1, 0}, -1, -1},
      {"collinear", {0, 0, 1, 1, 3, 3}, 0, 0},
      {"collinear, far apart", {-1e6, -2e6, 0, 0, 3e6, 6e6}, 0, 0},
      {"determinant 0.4", {0, 0, 1000, 0, 500, 0.0004}, 1, 0},
      {"determinant -0.4", {0, 0, 500, 0.0004, 1000, 0}, -1, 0},
      {"determinant 0.5 is not flattened", {0, 0, 1000, 0, 500, 0.0005}, 1, 1},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Sign(orient2d(c.p, c.p + 2, c.p + 4, 0)), c.flat0) << c.name;
    double const flattened = orient2d(c.p, c.p + 2, c.p + 4, 1);
    EXPECT_EQ(Sign(flattened), c.flat1) << c.name;
    if (c.flat1 == 0) {
      EXPECT_EQ(flattened, 0.0) << c.name << ": exactly 0";
    }
  }
}

// Points near a line through large coordinates: the plain double
// determinant gets many signs wrong; orient2d must get all of them right.
TEST(KXPredicates, NearCollinearLargeCoordinatesGetTheExactSign) {
  std::mt19937_64 rng(102);
  std::uniform_real_distribution<double> base(-1e9, 1e9);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> ulps(-4, 4);
  std::vector<KXTest::OracleRow> cases;
  for (int i = 0; i < 3000; ++i) {
    double const ax = base(rng), ay = base(rng);
    double const dx = unit(rng), dy = unit(rng);
    double const s = std::ldexp(1.0, 10 + i % 30);
    double bx = ax + dx * s, by = ay + dy * s;
    double cx = ax + 0.5 * dx * s, cy = ay + 0.5 * dy * s;
    // A few units in the last place off the line, or exactly on a grid line.
    for (int k = ulps(rng); k > 0; --k) cy = std::nextafter(cy, 1e300);
    for (int k = ulps(rng); k < 0; ++k) cx = std::nextafter(cx, -1e300);
    if (i % 7 == 0) {
      bx = ax + 2 * (cx - ax);
      by = ay + 2 * (cy - ay);
    }
    cases.push_back({ax, ay, bx, by, cx, cy});
  }
  std::vector<KXTest::OracleRow> const exact = KXTest::RunOracle(kOrientOracle, "sign", cases, 1);
  ASSERT_EQ(exact.size(), cases.size());
  int plainWrong = 0, zeros = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    double const* p = cases[i].data();
    int const want = static_cast<int>(exact[i][0]);
    EXPECT_EQ(Sign(orient2d(p, p + 2, p + 4, 0)), want) << "case " << i;
    EXPECT_EQ(Sign(orient2d(p + 2, p + 4, p, 0)), want) << "case " << i << " rotated";
    EXPECT_EQ(Sign(orient2d(p + 2, p, p + 4, 0)), -want) << "case " << i << " swapped";
    plainWrong += Sign(Plain(p, p + 2, p + 4)) != want;
    zeros += want == 0;
  }
  // The cases are hard ones: otherwise this test would not show anything.
  EXPECT_GT(plainWrong, 100);
  EXPECT_GT(zeros, 50);
}

// With flatten 1, a plain determinant strictly inside (-0.5, 0.5) gives 0
// and any other the exact sign.
TEST(KXPredicates, FlatteningFollowsThePlainDeterminantsThreshold) {
  std::mt19937_64 rng(1021);
  std::uniform_real_distribution<double> coord(-1e4, 1e4);
  std::uniform_real_distribution<double> det(-1.5, 1.5);
  int flattened = 0, kept = 0;
  for (int i = 0; i < 20000; ++i) {
    double const p[6] = {coord(rng), coord(rng), coord(rng), coord(rng), 0, 0};
    // c moved off the line ab so that the determinant is about the draw.
    double const ex = p[2] - p[0], ey = p[3] - p[1];
    double const len2 = ex * ex + ey * ey;
    double const t = 0.3, d = det(rng);
    double c[2] = {p[0] + t * ex - d * ey / len2, p[1] + t * ey + d * ex / len2};
    double const plain = Plain(p, p + 2, c);
    double const f1 = orient2d(p, p + 2, c, 1);
    if (plain > -0.5 && plain < 0.5) {
      EXPECT_EQ(f1, 0.0) << i;
      ++flattened;
    } else {
      EXPECT_EQ(Sign(f1), Sign(orient2d(p, p + 2, c, 0))) << i;
      ++kept;
    }
  }
  EXPECT_GT(flattened, 1000);
  EXPECT_GT(kept, 1000);
}

TEST(KXPredicates, ProbeVerbPrintsTheSigns) {
  KXTest::RunResult r = KXTest::Probe({"orient2d", "1"},
                                      "0 0 1 0 0 1\n# a comment\n0 0 1000 0 500 0.0004\n0 0 0 1 1 0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n0\n-1\n");
  r = KXTest::Probe({"orient2d", "0"}, "0 0 1000 0 500 0.0004\n0.1 0.1 0.3 0.3 0.2 0.2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n0\n") << "exact: 0.1, 0.2, 0.3 as doubles";
  r = KXTest::Probe({"orient2d", "0"}, "0 0 1 0 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orient2d.BadLine\n");
}

}  // namespace KXPredicatesTests
