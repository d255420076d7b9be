#include "KXMath.h"

#include <cmath>

#include "KXUnits.h"

namespace {
constexpr KXFloat kPi = 3.14159265358979323846f;
constexpr KXFloat kTwoPi = 6.28318530717958647692f;
}  // namespace

KXFloat KXMath::Random() {
  // 24 bits fill a float's mantissa exactly; the full 32 bits times 2^−32
  // would round the largest draws up to 1.
  return static_cast<KXFloat>(KXUIntegerRandom() >> 8) * 0x1p-24f;
}

void KXMath::GetDirXAndDirY(KXVector3 const& direction, KXVector3& dirX, KXVector3& dirY) {
  if (std::fabs(direction.x) > 0.1f || std::fabs(direction.y) > 0.1f) {
    dirX = KXVector3(direction.y, -direction.x, 0);
    dirY = direction.Cross(dirX);
    dirX.Normalize();
    dirY.Normalize();
    return;
  }
  dirX = KXVector3(direction.z > 0 ? 1.0f : -1.0f, 0, 0);
  dirY = KXVector3(0, 1, 0);
}

int KXMath::IsInside(KXTList<KXPoint2> const& polygon, KXPoint2 const& point) {
  if (polygon.count < 3) return 0;
  KXVector2 previous = polygon[0] - point;
  KXFloat length = previous.GetLength();
  if (length <= 0.1f) return 1;
  previous /= length;
  KXFloat sum = 0;
  for (KXInteger i = 1; i < polygon.count; ++i) {
    KXVector2 u = polygon[i] - point;
    length = u.GetLength();
    if (length < 0.1f) return 1;
    u /= length;
    KXFloat a = previous.GetAngle(u);
    if (std::fabs(a) >= 0.001f) {
      if (std::fabs(a - kPi) < 0.001f || std::fabs(a + kPi) < 0.001f) return 1;  // on an edge
      sum += a;
    }
    previous = u;
  }
  return std::fabs(sum - kTwoPi) < 0.1f || std::fabs(sum + kTwoPi) < 0.1f;
}

int KXMath::Solve(KXFloat a, KXFloat b, KXFloat c, KXFloat& x1, KXFloat& x2) {
  KXFloat delta = b * b - 4 * a * c;
  if (delta < 0) return 0;
  if (delta >= 1e-5f) {
    KXFloat root = std::sqrt(delta);
    x1 = (root - b) * 0.5f / a;
    x2 = (-b - root) * 0.5f / a;
    return 2;
  }
  x1 = -b * 0.5f / a;
  return 1;
}
