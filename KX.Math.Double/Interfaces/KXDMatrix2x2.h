#pragma once
// KXDMatrix2x2: a 2×2 matrix of doubles, row by row, with the closed-form
// eigen solver of symmetric matrices.

#include "KXDVector2.h"

class KXDMatrix2x2 {
 public:
  KXDouble m00 = 0, m01 = 0, m10 = 0, m11 = 0;

  constexpr KXDMatrix2x2() = default;
  constexpr KXDMatrix2x2(KXDouble a, KXDouble b, KXDouble c, KXDouble d) : m00(a), m01(b), m10(c), m11(d) {}

  /// Eigen vectors and values of a symmetric matrix, values by decreasing
  /// absolute value, vector i belonging to value i; returns 0. A matrix that
  /// is not symmetric (|m01 − m10| ≥ 1e−10) is not treated: nothing is
  /// written, and the result is 1 when its eigenvalues are complex, else 0.
  [[nodiscard]] int GetEigenVectors(KXDVector2& v1, KXDVector2& v2, KXDouble& value1, KXDouble& value2) const;
};
