#include "KXTransform3.h"

#include <cmath>

#include "KXError.h"

namespace {
char const kSource[] = "KX.Math/Sources/KXTransform3";

// The rotation part of GetRotation, about a normalised copy of the axis.
void Rotation(KXVector3 const& axis, KXFloat angle, KXTransform3& out) {
  KXVector3 u = axis;
  u.Normalize();
  KXFloat const c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  KXFloat* m = out.m;
  m[0] = c + k * u.x * u.x;
  m[1] = k * u.x * u.y + s * u.z;
  m[2] = k * u.x * u.z - s * u.y;
  m[3] = 0;
  m[4] = k * u.x * u.y - s * u.z;
  m[5] = c + k * u.y * u.y;
  m[6] = k * u.y * u.z + s * u.x;
  m[7] = 0;
  m[8] = k * u.x * u.z + s * u.y;
  m[9] = k * u.y * u.z - s * u.x;
  m[10] = c + k * u.z * u.z;
  m[11] = 0;
  m[12] = m[13] = m[14] = 0;
  m[15] = 1;
}

// Fills the 2×2 block of rows and columns i and j of the identity with
// (c, −s; s, c).
int FixedRotation(int i, int j, KXFloat angle, KXTransform3& out) {
  out = KXTransform3();
  KXFloat const c = std::cos(angle), s = std::sin(angle);
  out(i, i) = c;
  out(i, j) = -s;
  out(j, i) = s;
  out(j, j) = c;
  return 0;
}
}  // namespace

void KXTransform3::GetScaling(KXVector3 const& s, KXTransform3& out) {
  out = KXTransform3();
  out.m[0] = s.x;
  out.m[5] = s.y;
  out.m[10] = s.z;
}

void KXTransform3::GetTranslation(KXVector3 const& v, KXTransform3& out) {
  out = KXTransform3();
  out.m[12] = v.x;
  out.m[13] = v.y;
  out.m[14] = v.z;
}

int KXTransform3::GetRotation(KXVector3 const& axis, KXFloat angle, KXTransform3& out) {
  Rotation(axis, angle, out);
  return 0;
}

int KXTransform3::GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle, KXTransform3& out) {
  return GetRotation(offset, axis, angle, KXVector3(), out);
}

int KXTransform3::GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle,
                              KXVector3 const& translation, KXTransform3& out) {
  Rotation(axis, angle, out);
  KXVector3 const t = out * offset - offset + translation;
  out.m[12] = t.x;
  out.m[13] = t.y;
  out.m[14] = t.z;
  return 0;
}

int KXTransform3::GetRotationX(KXFloat angle, KXTransform3& out) { return FixedRotation(1, 2, angle, out); }
int KXTransform3::GetRotationY(KXFloat angle, KXTransform3& out) { return FixedRotation(0, 2, angle, out); }
int KXTransform3::GetRotationZ(KXFloat angle, KXTransform3& out) { return FixedRotation(0, 1, angle, out); }

int KXTransform3::GetSymetry(KXPlane const& plane, KXTransform3& out) {
  // Dividing n·nᵀ by |n|² (not by |n|⁴) keeps the transform a mirror when the
  // plane's normal is not a unit vector.
  KXFloat const n[3] = {plane.a, plane.b, plane.c};
  KXFloat const e = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  out = KXTransform3();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = (r == c ? 1.0f : 0.0f) - 2 * n[r] * n[c] / e;
  KXFloat const f = -2 * (plane.d / e);
  for (int c = 0; c < 3; ++c) out(3, c) = f * n[c];
  return 0;
}

KXFloat KXTransform3::GetDet3() const {
  return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
         m[2] * (m[4] * m[9] - m[5] * m[8]);
}

int KXTransform3::GetInverse3(KXTransform3& out) const {
  out = KXTransform3();
  KXFloat const det = GetDet3();
  if (det != 0) {
    KXTransform3 r;
    r.m[0] = m[5] * m[10] - m[6] * m[9];
    r.m[1] = m[9] * m[2] - m[1] * m[10];
    r.m[2] = m[1] * m[6] - m[2] * m[5];
    r.m[4] = m[6] * m[8] - m[4] * m[10];
    r.m[5] = m[0] * m[10] - m[2] * m[8];
    r.m[6] = m[2] * m[4] - m[0] * m[6];
    r.m[8] = m[4] * m[9] - m[5] * m[8];
    r.m[9] = m[1] * m[8] - m[0] * m[9];
    r.m[10] = m[0] * m[5] - m[1] * m[4];
    KXFloat const inv = 1 / det;
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) r(row, c) *= inv;
    KXVector3 const t = r * KXVector3(m[12], m[13], m[14]);
    r.m[12] = -t.x;
    r.m[13] = -t.y;
    r.m[14] = -t.z;
    bool finite = true;
    for (KXFloat v : r.m) finite = finite && std::isfinite(v);
    if (finite) {
      out = r;
      return 0;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetInverse3.Null") << det;
  return 1;
}

void KXTransform3::GetIsoInverse(KXTransform3& out) const {
  out = KXTransform3();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = (*this)(c, r);
  KXVector3 const t = out * KXVector3(m[12], m[13], m[14]);
  out.m[12] = -t.x;
  out.m[13] = -t.y;
  out.m[14] = -t.z;
}

bool KXTransform3::operator==(KXTransform3 const& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

KXTransform3 KXTransform3::operator*(KXTransform3 const& other) const {
  KXTransform3 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r(i, j) = (*this)(i, 0) * other(0, j) + (*this)(i, 1) * other(1, j) + (*this)(i, 2) * other(2, j) +
                (*this)(i, 3) * other(3, j);
  return r;
}

KXPoint3 KXTransform3::Projection(KXPoint3 const& p) const {
  KXPoint3 const q = *this * p;
  KXFloat const w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  return {q.x / w, q.y / w, q.z / w};
}

KXPlane operator*(KXTransform3 const& t, KXPlane const& plane) {
  KXVector3 const n = plane.GetNormal();
  KXVector3 const n2 = t * n;
  KXPoint3 const p2 = t * (KXPoint3::Origin + n * -plane.d);
  return {n2.x, n2.y, n2.z, -(n2.x * p2.x + n2.y * p2.y + n2.z * p2.z)};
}

KXSphere operator*(KXTransform3 const& t, KXSphere const& sphere) {
  KXFloat scale2 = 0;
  for (int r = 0; r < 3; ++r) {
    KXFloat const l2 = t(r, 0) * t(r, 0) + t(r, 1) * t(r, 1) + t(r, 2) * t(r, 2);
    if (l2 > scale2) scale2 = l2;
  }
  return KXSphere(sphere.radius * std::sqrt(scale2), t * sphere.centre);
}
