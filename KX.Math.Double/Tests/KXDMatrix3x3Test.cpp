// The cyclic Jacobi eigen solver against numpy's eigh: eigenvalues by
// decreasing absolute value and eigenvectors up to their sign.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KXDMatrix3x3.h"
#include "KXNumpyOracle.h"

namespace {

KXDMatrix3x3 Symmetric(double m00, double m01, double m02, double m11, double m12, double m22) {
  KXDMatrix3x3 m;
  m(0, 0) = m00;
  m(0, 1) = m(1, 0) = m01;
  m(0, 2) = m(2, 0) = m02;
  m(1, 1) = m11;
  m(1, 2) = m(2, 1) = m12;
  m(2, 2) = m22;
  return m;
}

TEST(KXDMatrix3x3Test, EigenSolverAgreesWithNumpy) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-10, 10);
  std::vector<KXNumpy::Row> cases;
  for (int i = 0; i < 3000; ++i) {
    KXNumpy::Row row{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    if (i % 10 == 1) row[1] = row[2] = row[4] = 0;                 // diagonal
    if (i % 10 == 2) row[2] = row[4] = 0;                           // one 2×2 block
    if (i % 10 == 3) row = {2, 1e-3 * row[1], 0, 2, 0, row[5]};     // nearly equal values
    cases.push_back(row);
  }
  std::vector<KXNumpy::Row> expected = KXNumpy::Run("eigh", cases, 12);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    KXNumpy::Row const& c = cases[i];
    KXDMatrix3x3 const m = Symmetric(c[0], c[1], c[2], c[3], c[4], c[5]);
    KXDVector3 vectors[3];
    double values[3];
    ASSERT_EQ(m.GetEigenVectors(vectors, values), 0);
    double const scale = 1 + std::fabs(expected[i][0]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(values[k], expected[i][k], 1e-10 * scale);
      // Every vector is a unit eigenvector of its value.
      KXDVector3 const v = vectors[k];
      EXPECT_NEAR(v.GetLength(), 1, 1e-12);
      KXDVector3 const mv(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
      EXPECT_NEAR((mv - v * values[k]).GetLength(), 0, 1e-10 * scale);
      // Where the value stands apart from the others, the vector is numpy's
      // up to its sign.
      double gap = 1e300;
      for (int j = 0; j < 3; ++j)
        if (j != k) gap = std::fmin(gap, std::fabs(expected[i][j] - expected[i][k]));
      if (gap < 1e-3 * scale) continue;
      KXDVector3 const reference(expected[i][3 + 3 * k], expected[i][4 + 3 * k], expected[i][5 + 3 * k]);
      EXPECT_NEAR(std::fabs(v.Dot(reference)), 1, 1e-9 * scale / gap);
    }
  }
}

TEST(KXDMatrix3x3Test, DiagonalAndOrder) {
  KXDVector3 vectors[3];
  double values[3];
  ASSERT_EQ(Symmetric(1, 0, 0, -7, 0, 3).GetEigenVectors(vectors, values), 0);
  EXPECT_EQ(values[0], -7);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 1);
  EXPECT_EQ(vectors[0], KXDVector3(0, 1, 0));
  EXPECT_EQ(vectors[1], KXDVector3(0, 0, 1));
  EXPECT_EQ(vectors[2], KXDVector3(1, 0, 0));
}

}  // namespace
