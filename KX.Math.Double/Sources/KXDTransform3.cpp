#include "KXDTransform3.h"

#include <cmath>

#include "KXError.h"
#include "KXTransformMath.h"

namespace {
char const kSource[] = "KX.Math.Double/Sources/KXDTransform3";
constexpr KXDouble kPi = 3.14159265358979323846;

// The first perpendicular of KXDVector3::GetDirXAndDirY.
KXDVector3 Perpendicular(KXDVector3 const& direction) {
  KXDVector3 dirX, dirY;
  KXDVector3::GetDirXAndDirY(direction, dirX, dirY);
  return dirX;
}
}  // namespace

KXDTransform3 KXDTransform3::operator*(KXDTransform3 const& other) const {
  return KXTransformMath::Product<4>(*this, other);
}

bool KXDTransform3::operator==(KXDTransform3 const& o) const { return KXTransformMath::Equal<4>(*this, o); }

void KXDTransform3::GetScaling(KXDVector3 const& s, KXDTransform3& out) { KXTransformMath::Scaling3(s, out); }

void KXDTransform3::GetTranslation(KXDVector3 const& v, KXDTransform3& out) { KXTransformMath::Translation3(v, out); }

void KXDTransform3::GetRotation(KXDVector3 const& axis, KXDouble angle, KXDTransform3& out) {
  KXTransformMath::AxisRotation3(axis / axis.GetLength(), angle, out);
}

void KXDTransform3::GetRotationX(KXDouble angle, KXDTransform3& out) {
  KXTransformMath::FixedRotation3(1, 2, angle, out);
}

void KXDTransform3::GetRotationZ(KXDouble angle, KXDTransform3& out) {
  KXTransformMath::FixedRotation3(0, 1, angle, out);
}

void KXDTransform3::GetRotation(KXDAxes3 const& from, KXDAxes3 const& to, KXDTransform3& out, int& rotated) {
  rotated = 0;
  KXDVector3 const c1 = from.y.Cross(to.y);
  KXDouble const x = from.y.Dot(to.y);
  if (c1.GetSquareLength() > 1e-10) {
    GetRotation(c1, std::acos(x), out);
    rotated = 1;
  } else if (x < 0) {
    GetRotation(Perpendicular(to.y), kPi, out);
    rotated = 1;
  }

  if (rotated) {
    // Y is aligned; turn about it to align Z.
    KXDVector3 const z = out * from.z;
    KXDVector3 const c2 = z.Cross(to.z);
    KXDouble const d = z.Dot(to.z);
    KXDTransform3 turn;
    if (c2.GetSquareLength() > 1e-10) {
      GetRotation(c2, std::acos(d), turn);
      out = out * turn;
    } else if (d < 0) {
      GetRotation(to.y, kPi, turn);
      out = out * turn;
    }
    return;
  }

  KXDVector3 const c2 = from.z.Cross(to.z);
  KXDouble const d = from.z.Dot(to.z);
  if (c2.GetSquareLength() > 1e-10) {
    GetRotation(c2, std::acos(d), out);
    rotated = 1;
  } else if (d < 0) {
    GetRotation(Perpendicular(to.z), kPi, out);
    rotated = 1;
  }
}

KXDouble KXDTransform3::GetDet3() const { return KXTransformMath::Det3(*this); }

int KXDTransform3::GetInverse3(KXDTransform3& out) const {
  KXDouble det = 0;
  if (KXTransformMath::Inverse3<KXDVector3>(*this, out, det) == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "GetInverse3.Null") << KXString::Format(det);
  return 1;
}

void KXDTransform3::GetIsoInverse(KXDTransform3& out) const { KXTransformMath::IsoInverse3<KXDVector3>(*this, out); }
