#include "KXDVector3.h"

namespace {
constexpr KXDouble kPi = 3.14159265358979323846;
constexpr KXDouble kSnap = 0.999999999999;
}  // namespace

KXDVector3 KXDVector3::SafeNormalized() const {
  KXDouble l = GetLength();
  if (l < 1e-5) return {1, 0, 0};
  return *this / l;
}

void KXDVector3::NormalizeAndAjust() {
  Normalize();
  if (std::fabs(x) > kSnap) *this = {x > 0 ? 1.0 : -1.0, 0, 0};
  else if (std::fabs(y) > kSnap) *this = {0, y > 0 ? 1.0 : -1.0, 0};
  else if (std::fabs(z) > kSnap) *this = {0, 0, z > 0 ? 1.0 : -1.0};
}

KXDouble KXDVector3::GetAbsoluteAngle(KXDVector3 const& other) const {
  KXDouble d = Dot(other);
  if (d >= 1) return 0;
  if (d <= -1) return -1 - d < 0.1 ? kPi : 0;
  return std::acos(d);
}

KXDouble KXDVector3::GetAngle_0_2PI(KXDVector3 const& other, KXDVector3 const& normal) const {
  KXDouble d = Dot(other);
  if (d >= 0.99999) return 0;
  if (d <= -0.99999) return -1 - d < 1e-5 ? kPi : 0;
  KXDouble angle = std::acos(d);
  return Cross(other).Dot(normal) >= -1e-5 ? angle : 2 * kPi - angle;
}

int KXDVector3::IsColinear(KXDVector3 const& other) const {
  return Cross(other).GetSquareLength() < 1e-5 * GetSquareLength() * other.GetSquareLength();
}

void KXDVector3::GetDirXAndDirY(KXDVector3 const& direction, KXDVector3& dirX, KXDVector3& dirY) {
  if (std::fabs(direction.x) > 0.1 || std::fabs(direction.y) > 0.1) {
    dirX = KXDVector3(direction.y, -direction.x, 0);
    dirY = direction.Cross(dirX);
    return;
  }
  dirX = KXDVector3(direction.z > 0 ? 1.0 : -1.0, 0, 0);
  dirY = KXDVector3(0, 1, 0);
}

KXString KXDVector3::GetDescription() const {
  return u"( " + KXString::Format(x) + u" , " + KXString::Format(y) + u" , " + KXString::Format(z) + u" )";
}
