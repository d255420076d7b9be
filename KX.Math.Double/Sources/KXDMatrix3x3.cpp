#include "KXDMatrix3x3.h"

#include <cmath>
#include <utility>

int KXDMatrix3x3::GetEigenVectors(KXDVector3 vectors[3], KXDouble values[3]) const {
  // The diagonal d, the upper off-diagonal values a[p][q] (kept symmetric so
  // that a rotation can read any pair) and the eigenvector matrix v, whose
  // columns become the vectors.
  KXDouble d[3] = {m[0], m[4], m[8]};
  KXDouble a[3][3] = {{0, m[1], m[2]}, {m[1], 0, m[5]}, {m[2], m[5], 0}};
  KXDouble v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  static int const kPairs[3][2] = {{0, 1}, {2, 0}, {1, 2}};

  for (int sweep = 0; sweep < 25; ++sweep) {
    if (std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]) <= 1e-20) break;
    for (auto const& pair : kPairs) {
      int const p = pair[0], q = pair[1], r = 3 - p - q;
      KXDouble const apq = a[p][q];
      if (apq == 0) continue;
      KXDouble const h = d[q] - d[p];
      KXDouble t;
      KXDouble const g = 100 * std::fabs(apq);
      if (std::fabs(h) + g == std::fabs(h)) {
        t = apq / h;
      } else {
        KXDouble const theta = 0.5 * h / apq;
        t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        if (theta < 0) t = -t;
      }
      KXDouble const c = 1 / std::sqrt(t * t + 1), s = t * c, tau = s / (1 + c);
      a[p][q] = a[q][p] = 0;
      d[p] -= t * apq;
      d[q] += t * apq;
      // The remaining off-diagonal pair (r, p) and (r, q).
      KXDouble const arp = a[r][p], arq = a[r][q];
      a[r][p] = a[p][r] = arp - s * (arq + arp * tau);
      a[r][q] = a[q][r] = arq + s * (arp - arq * tau);
      for (int i = 0; i < 3; ++i) {
        KXDouble const vp = v[i][p], vq = v[i][q];
        v[i][p] = vp - s * (vq + vp * tau);
        v[i][q] = vq + s * (vp - vq * tau);
      }
    }
  }

  // Decreasing absolute value, the vector columns swapped along.
  auto order = [&](int i, int j) {
    if (std::fabs(d[j]) > std::fabs(d[i])) {
      std::swap(d[i], d[j]);
      for (int k = 0; k < 3; ++k) std::swap(v[k][i], v[k][j]);
    }
  };
  order(0, 1);
  order(0, 2);
  order(1, 2);
  for (int i = 0; i < 3; ++i) {
    values[i] = d[i];
    vectors[i] = KXDVector3(v[0][i], v[1][i], v[2][i]);
  }
  return 0;
}
