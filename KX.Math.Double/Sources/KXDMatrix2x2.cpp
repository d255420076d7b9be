#include "KXDMatrix2x2.h"

int KXDMatrix2x2::GetEigenVectors(KXDVector2& v1, KXDVector2& v2, KXDouble& value1, KXDouble& value2) const {
  if (std::fabs(m01 - m10) >= 1e-10) {
    KXDouble trace = m00 + m11, det = m00 * m11 - m01 * m10;
    return trace * trace - 4 * det < 0 ? 1 : 0;
  }
  if (std::fabs(m01) >= 1e-10) {
    KXDouble const mean = (m00 + m11) / 2, half = (m11 - m00) / 2;
    KXDouble const r = std::sqrt(half * half + m01 * m01);
    KXDouble const low = mean - r, high = mean + r;
    if (std::fabs(low) > std::fabs(high)) {
      value1 = low;
      value2 = high;
      v1 = KXDVector2(m01, half - r);
    } else {
      value1 = high;
      value2 = low;
      v1 = KXDVector2(r - half, m01);
    }
    v1.Normalize();
    v2 = KXDVector2(-v1.y, v1.x);
    return 0;
  }
  if (std::fabs(m11) > std::fabs(m00)) {
    value1 = m11;
    value2 = m00;
    v1 = KXDVector2(0, 1);
    v2 = KXDVector2(-1, 0);
  } else {
    value1 = m00;
    value2 = m11;
    v1 = KXDVector2(1, 0);
    v2 = KXDVector2(0, 1);
  }
  return 0;
}
