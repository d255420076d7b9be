#include "KXDVector2.h"

namespace {
constexpr KXDouble kPi = 3.14159265358979323846;
constexpr KXDouble kSnap = 0.999999999999;

// The signed angle between unit vectors; at or below −1 the dot product gives
// π only within `nearOpposite` of −1.
KXDouble SignedAngle(KXDVector2 const& a, KXDVector2 const& b, KXDouble nearOpposite) {
  KXDouble d = a.Dot(b);
  if (d >= 1) return 0;
  if (d <= -1) return -1 - d < nearOpposite ? kPi : 0;
  KXDouble angle = std::acos(d);
  return a.Cross(b) < 0 ? -angle : angle;
}
}  // namespace

KXDVector2 KXDVector2::SafeNormalized() const {
  KXDouble l = GetLength();
  if (l < 1e-5) return DirX;
  return {x / l, y / l};
}

int KXDVector2::SafeNormalizedDone() {
  if (GetSquareLength() < 1e-10) return 0;
  Normalize();
  return 1;
}

void KXDVector2::NormalizeAndAjust() {
  Normalize();
  if (x > kSnap) *this = {1, 0};
  else if (x < -kSnap) *this = {-1, 0};
  else if (y > kSnap) *this = {0, 1};
  else if (y < -kSnap) *this = {0, -1};
}

KXDouble KXDVector2::GetAngle(KXDVector2 const& other) const { return SignedAngle(*this, other, 0.1); }

KXDouble KXDVector2::GetAngle_MPI_PI(KXDVector2 const& other) const { return SignedAngle(*this, other, 1e-5); }

KXDouble KXDVector2::GetAngle_0_2PI(KXDVector2 const& other) const {
  KXDouble d = Dot(other);
  if (d >= 0.99999) return 0;
  if (d <= -0.99999) return -1 - d < 1e-5 ? kPi : 0;
  KXDouble angle = std::acos(d);
  return Cross(other) >= 0 ? angle : 2 * kPi - angle;
}

KXDouble KXDVector2::GetAbsoluteAngle(KXDVector2 const& other) const {
  KXDouble d = Dot(other);
  if (d >= 1) return 0;
  if (d <= -1) return -1 - d < 0.1 ? kPi : 0;
  return std::acos(d);
}

KXDVector2 KXDVector2::GetMedian(KXDVector2 const& other) const {
  KXDouble half = GetAngle(other) / 2;
  KXDouble c = std::cos(half), s = std::sin(half);
  return {x * c - y * s, x * s + y * c};
}

KXDVector2 KXDVector2::Rotate(KXDouble angle) const {
  KXDouble a = DirX.GetAngle(*this) + angle;
  return {std::cos(a), std::sin(a)};
}
