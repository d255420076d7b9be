// The plane through three points and its line intersection, and the distance
// between two 3D lines, through kxprobe against numpy on seeded random cases
// and on the fixed cases that sit on the kernel's tolerances.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <sstream>

#include "../../KX.Math.Double/Tests/KXNumpyOracle.h"
#include "KXDPoint3.h"

namespace {

constexpr int kRandomCases = 300;

// The probe's answers, one row per line, "-" read as NaN.
std::vector<KXNumpy::Row> ProbeRows(std::string const& verb, std::vector<KXNumpy::Row> const& cases) {
  std::string input;
  for (KXNumpy::Row const& row : cases) {
    for (size_t i = 0; i < row.size(); ++i) input += (i ? " " : "") + KXNumpy::Text(row[i]);
    input += "\n";
  }
  KXTest::RunResult r = KXTest::Probe({verb}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<KXNumpy::Row> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    KXNumpy::Row row;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      double v = NAN;
      if (word != "-") std::from_chars(word.data(), word.data() + word.size(), v);
      row.push_back(v);
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows.size(), cases.size());
  return rows;
}

// Equal within tol·(1 + |expected|), or both NaN.
::testing::AssertionResult Near(double actual, double expected, double tol) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (std::fabs(actual - expected) <= tol * (1 + std::fabs(expected))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " differs from " << expected;
}

KXDVector3 Cross(KXDVector3 const& a, KXDVector3 const& b) { return a.Cross(b); }

TEST(KXGeomProbeTest, PlaneThroughThreePointsAgreesWithNumpy) {
  std::mt19937_64 rng(45);
  std::uniform_real_distribution<double> u(-100, 100), unit(-1, 1);
  auto point = [&] { return KXDPoint3(u(rng), u(rng), u(rng)); };
  auto direction = [&] { return KXDVector3(unit(rng), unit(rng), unit(rng)); };
  auto row = [](KXDPoint3 const& a, KXDPoint3 const& b, KXDPoint3 const& c, KXDPoint3 const& q, KXDVector3 const& w) {
    return KXNumpy::Row{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, q.x, q.y, q.z, w.x, w.y, w.z};
  };
  std::vector<KXNumpy::Row> cases;
  while (static_cast<int>(cases.size()) < kRandomCases) {
    KXDPoint3 const a = point(), b = point(), c = point();
    KXDVector3 normal = Cross(b - a, c - a);
    if (normal.GetLength() < 1) continue;  // keep the frames well conditioned
    normal = normal / normal.GetLength();
    int const kind = static_cast<int>(cases.size()) % 10;
    if (kind == 8 || kind == 9) {
      // A line parallel to the plane, 0.05 above it (on it within 0.1) or 1.0
      // above it (apart).
      KXDVector3 const along = Cross(normal, direction());
      KXDPoint3 const q = a + (b - a) * 0.3 + (c - a) * 0.4 + normal * (kind == 8 ? 0.05 : 1.0);
      cases.push_back(row(a, b, c, q, along));
      continue;
    }
    KXDVector3 const w = direction();
    if (std::fabs(w.Dot(normal)) < 0.05 * w.GetLength()) continue;
    cases.push_back(row(a, b, c, point(), w));
  }
  // Collinear points: the default axes at p1 and a non-zero result.
  cases.push_back({1, 2, 3, 3, 2, 3, 7, 2, 3, 0, 0, 5, 0, 0, 1});
  cases.push_back({0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 2, 3, 1, 0, 0});
  cases.push_back({4, 4, 4, 4, 4, 4, 9, 4, 4, 0, 0, 0, 0, 0, 1});
  // The default plane z = 0: a line 0.05 above it, 1.0 above it, and one
  // whose |N·w| is exactly 1e-5 (it crosses).
  cases.push_back({0, 0, 0, 1, 0, 0, 1, 1, 0, 3, 4, 0.05, 1, 0, 0});
  cases.push_back({0, 0, 0, 1, 0, 0, 1, 1, 0, 3, 4, 1.0, 1, 0, 0});
  cases.push_back({0, 0, 0, 1, 0, 0, 1, 1, 0, 3, 4, 1.0, 1, 0, 1e-5});

  std::vector<KXNumpy::Row> const expected = KXNumpy::Run("plane3p", cases, 12);
  std::vector<KXNumpy::Row> const ours = ProbeRows("gm-plane3p", cases);
  ASSERT_EQ(expected.size(), cases.size());
  ASSERT_EQ(ours.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ours[i].size(), 12u);
    EXPECT_EQ(ours[i][0] != 0, expected[i][0] != 0) << "result";
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(ours[i][k], expected[i][k], 1e-12) << "frame " << k;
    EXPECT_EQ(ours[i][7], expected[i][7]) << "intersection code";
    for (int k = 8; k <= 11; ++k) EXPECT_TRUE(Near(ours[i][k], expected[i][k], 1e-9)) << "column " << k;
  }
  size_t const fixed = cases.size() - 6;
  EXPECT_NE(ours[fixed][0], 0);
  EXPECT_EQ(ours[fixed + 3][7], 2);
  EXPECT_EQ(ours[fixed + 3][10], 0);  // t of a line in the plane
  EXPECT_EQ(ours[fixed + 4][7], 0);
  EXPECT_EQ(ours[fixed + 5][7], 1);
}

TEST(KXGeomProbeTest, DistanceBetweenLinesAgreesWithNumpy) {
  std::mt19937_64 rng(46);
  std::uniform_real_distribution<double> u(-100, 100), unit(-1, 1);
  std::vector<KXNumpy::Row> cases;
  for (int i = 0; i < kRandomCases; ++i) {
    KXNumpy::Row row;
    for (int k = 0; k < 12; ++k) row.push_back(k % 6 < 3 ? u(rng) : unit(rng));
    cases.push_back(row);
  }
  double const s = std::sqrt(0.5);
  std::vector<KXNumpy::Row> const fixed = {
      {0, 0, 0, 1, 0, 0, 0, 5, 0, 1, 0, 0},   // parallel, 5 apart
      {0, 0, 0, 1, 0, 0, 0, 5, 0, -2, 0, 0},  // parallel, opposite
      {0, 0, 0, 1, 0, 0, 7, 0, 0, -3, 0, 0},  // the same line, opposite
      {0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 1, 0},   // perpendicular, 3 apart at t = 0
      {0, 0, 0, 1, 0, 0, 0, 0, 3, s, s, 0},   // skew at 45°, 3 apart at t = 0
      {1, 2, 3, 0, 0, 2, 4, -1, 3, 2, 0, 0},  // perpendicular, 3 apart at t2 = -3
  };
  cases.insert(cases.end(), fixed.begin(), fixed.end());

  std::vector<KXNumpy::Row> const expected = KXNumpy::Run("lines3d", cases, 4);
  std::vector<KXNumpy::Row> const ours = ProbeRows("gm-lines3d", cases);
  ASSERT_EQ(expected.size(), cases.size());
  ASSERT_EQ(ours.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ours[i].size(), 4u);
    EXPECT_EQ(ours[i][0], expected[i][0]) << "parallel code";
    EXPECT_NEAR(ours[i][1], expected[i][1], 1e-9 * (1 + expected[i][1])) << "squared distance";
    EXPECT_TRUE(Near(ours[i][2], expected[i][2], 1e-9)) << "t1";
    EXPECT_TRUE(Near(ours[i][3], expected[i][3], 1e-9)) << "t2";
  }
  size_t const f = static_cast<size_t>(kRandomCases);
  EXPECT_EQ(ours[f][0], 1);
  EXPECT_EQ(ours[f][1], 25);
  EXPECT_TRUE(std::isnan(ours[f][2]) && std::isnan(ours[f][3])) << "parallel lines leave t1 and t2";
  EXPECT_EQ(ours[f + 2][0], -10);
  EXPECT_EQ(ours[f + 2][1], 0);
  EXPECT_EQ(ours[f + 3][1], 9);
  EXPECT_EQ(ours[f + 3][2], 0);
  EXPECT_EQ(ours[f + 3][3], 0);
  EXPECT_NEAR(ours[f + 4][1], 9, 1e-12);
  EXPECT_NEAR(ours[f + 4][2], 0, 1e-12);
  EXPECT_NEAR(ours[f + 4][3], 0, 1e-12);
}

}  // namespace
