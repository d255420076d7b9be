// The closed-form 2×2 eigen solver: symmetric and diagonal matrices, and the
// answer for matrices it does not treat.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KXDMatrix2x2.h"

namespace {

TEST(KXDMatrix2x2Test, SymmetricMatrices) {
  struct Case {
    KXDMatrix2x2 m;
    double value1, value2;
    KXDVector2 v1, v2;
  } const cases[] = {
      {{2, 0, 0, -5}, -5, 2, {0, 1}, {-1, 0}},
      {{3, 0, 0, 1}, 3, 1, {1, 0}, {0, 1}},
      {{2, 1, 1, 2}, 3, 1, {std::sqrt(0.5), std::sqrt(0.5)}, {-std::sqrt(0.5), std::sqrt(0.5)}},
      {{0, 2, 2, 0}, 2, -2, {std::sqrt(0.5), std::sqrt(0.5)}, {-std::sqrt(0.5), std::sqrt(0.5)}},
  };
  for (Case const& c : cases) {
    KXDVector2 v1, v2;
    double a = 0, b = 0;
    ASSERT_EQ(c.m.GetEigenVectors(v1, v2, a, b), 0);
    EXPECT_NEAR(a, c.value1, 1e-14);
    EXPECT_NEAR(b, c.value2, 1e-14);
    EXPECT_NEAR(v1.x, c.v1.x, 1e-14);
    EXPECT_NEAR(v1.y, c.v1.y, 1e-14);
    EXPECT_NEAR(v2.x, c.v2.x, 1e-14);
    EXPECT_NEAR(v2.y, c.v2.y, 1e-14);
  }

  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int i = 0; i < 1000; ++i) {
    double const m00 = u(rng), m01 = u(rng), m11 = u(rng);
    KXDMatrix2x2 const m(m00, m01, m01, m11);
    KXDVector2 v[2];
    double value[2];
    ASSERT_EQ(m.GetEigenVectors(v[0], v[1], value[0], value[1]), 0);
    EXPECT_GE(std::fabs(value[0]), std::fabs(value[1]));
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(v[k].GetLength(), 1, 1e-12);
      EXPECT_NEAR(m00 * v[k].x + m01 * v[k].y, value[k] * v[k].x, 1e-12);
      EXPECT_NEAR(m01 * v[k].x + m11 * v[k].y, value[k] * v[k].y, 1e-12);
    }
  }
}

TEST(KXDMatrix2x2Test, MatricesThatAreNotSymmetricAreNotTreated) {
  KXDVector2 v1(7, 7), v2(7, 7);
  double a = 7, b = 7;
  // A rotation has complex eigenvalues: 1.
  EXPECT_EQ(KXDMatrix2x2(0, -1, 1, 0).GetEigenVectors(v1, v2, a, b), 1);
  // Real eigenvalues (1 and 3) but not symmetric: 0.
  EXPECT_EQ(KXDMatrix2x2(1, 2, 0, 3).GetEigenVectors(v1, v2, a, b), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(v1, KXDVector2(7, 7));
}

}  // namespace
