#include "KXDTransform3.h"

#include <cmath>

#include "KXError.h"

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
  KXDTransform3 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r(i, j) = (*this)(i, 0) * other(0, j) + (*this)(i, 1) * other(1, j) + (*this)(i, 2) * other(2, j) +
                (*this)(i, 3) * other(3, j);
  return r;
}

bool KXDTransform3::operator==(KXDTransform3 const& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

void KXDTransform3::GetScaling(KXDVector3 const& s, KXDTransform3& out) {
  out = KXDTransform3();
  out.m[0] = s.x;
  out.m[5] = s.y;
  out.m[10] = s.z;
}

void KXDTransform3::GetTranslation(KXDVector3 const& v, KXDTransform3& out) {
  out = KXDTransform3();
  out.m[12] = v.x;
  out.m[13] = v.y;
  out.m[14] = v.z;
}

void KXDTransform3::GetRotation(KXDVector3 const& axis, KXDouble angle, KXDTransform3& out) {
  KXDVector3 const u = axis / axis.GetLength();
  KXDouble const c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  out = KXDTransform3();
  KXDouble* m = out.m;
  m[0] = c + k * u.x * u.x;
  m[1] = k * u.x * u.y + s * u.z;
  m[2] = k * u.x * u.z - s * u.y;
  m[4] = k * u.x * u.y - s * u.z;
  m[5] = c + k * u.y * u.y;
  m[6] = k * u.y * u.z + s * u.x;
  m[8] = k * u.x * u.z + s * u.y;
  m[9] = k * u.y * u.z - s * u.x;
  m[10] = c + k * u.z * u.z;
}

void KXDTransform3::GetRotationX(KXDouble angle, KXDTransform3& out) {
  out = KXDTransform3();
  KXDouble const c = std::cos(angle), s = std::sin(angle);
  out.m[5] = c;
  out.m[6] = -s;
  out.m[9] = s;
  out.m[10] = c;
}

void KXDTransform3::GetRotationZ(KXDouble angle, KXDTransform3& out) {
  out = KXDTransform3();
  KXDouble const c = std::cos(angle), s = std::sin(angle);
  out.m[0] = c;
  out.m[1] = -s;
  out.m[4] = s;
  out.m[5] = c;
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

KXDouble KXDTransform3::GetDet3() const {
  return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
         m[2] * (m[4] * m[9] - m[5] * m[8]);
}

int KXDTransform3::GetInverse3(KXDTransform3& out) const {
  out = KXDTransform3();
  KXDouble const det = GetDet3();
  if (det != 0) {
    KXDTransform3 r;
    r.m[0] = m[5] * m[10] - m[6] * m[9];
    r.m[1] = m[9] * m[2] - m[1] * m[10];
    r.m[2] = m[1] * m[6] - m[2] * m[5];
    r.m[4] = m[6] * m[8] - m[4] * m[10];
    r.m[5] = m[0] * m[10] - m[2] * m[8];
    r.m[6] = m[2] * m[4] - m[0] * m[6];
    r.m[8] = m[4] * m[9] - m[5] * m[8];
    r.m[9] = m[1] * m[8] - m[0] * m[9];
    r.m[10] = m[0] * m[5] - m[1] * m[4];
    KXDouble const inv = 1 / det;
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) r(row, c) *= inv;
    KXDVector3 const t = r * KXDVector3(m[12], m[13], m[14]);
    r.m[12] = -t.x;
    r.m[13] = -t.y;
    r.m[14] = -t.z;
    bool finite = true;
    for (KXDouble v : r.m) finite = finite && std::isfinite(v);
    if (finite) {
      out = r;
      return 0;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetInverse3.Null") << KXString::Format(det);
  return 1;
}

void KXDTransform3::GetIsoInverse(KXDTransform3& out) const {
  out = KXDTransform3();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = (*this)(c, r);
  KXDVector3 const t = out * KXDVector3(m[12], m[13], m[14]);
  out.m[12] = -t.x;
  out.m[13] = -t.y;
  out.m[14] = -t.z;
}
