#include "KXVector2.h"

namespace {
constexpr KXFloat kPi = 3.14159265358979323846f;
constexpr KXFloat kHalfPi = 1.57079632679489661923f;
}  // namespace

KXVector2 KXVector2::FromAngle(KXFloat a) { return {std::cos(a), std::sin(a)}; }

KXFloat KXVector2::GetAngle() const {
  if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
  KXFloat a = std::atan(y / x);
  if (x > 0) return a;
  return y >= 0 ? a + kPi : a - kPi;
}

KXFloat KXVector2::GetAngle(KXVector2 const& other) const {
  KXFloat d = Dot(other);
  if (d >= 1) return 0;
  if (d <= -1) return -1 - d < 0.1f ? kPi : 0;
  KXFloat a = std::acos(d);
  return Cross(other) < 0 ? -a : a;
}
