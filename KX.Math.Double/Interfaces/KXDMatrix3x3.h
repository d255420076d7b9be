#pragma once
// KXDMatrix3x3: a symmetric 3×3 matrix of doubles, row by row, with the
// cyclic Jacobi eigen solver.

#include "KXDVector3.h"

class KXDMatrix3x3 {
 public:
  KXDouble m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

  constexpr KXDMatrix3x3() = default;

  KXDouble& operator()(int r, int c) { return m[3 * r + c]; }
  KXDouble operator()(int r, int c) const { return m[3 * r + c]; }

  /// Eigen vectors and values by the cyclic Jacobi method (at most 25 sweeps)
  /// on the diagonal and the upper half; values by decreasing absolute value,
  /// vector i belonging to value i; returns 0.
  int GetEigenVectors(KXDVector3 vectors[3], KXDouble values[3]) const;
};
