#pragma once
// The arithmetic that the single- and double-precision transforms share.
// Each routine takes the transform class as a parameter and works on its
// row-by-row array m and its (r, c) accessor, so KXTransform2/KXDTransform2
// (3×3) and KXTransform3/KXDTransform3 (4×4, row 3 the translation) keep
// their own signatures and hand their bodies here. Sums run in the order
// the classes always used, so results stay the same to the last bit.

#include <cmath>

namespace KXTransformMath {

/// The product a·b of two N×N transforms.
template <int N, class Transform>
Transform Product(Transform const& a, Transform const& b) {
  Transform r;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      auto sum = a(i, 0) * b(0, j);
      for (int k = 1; k < N; ++k) sum += a(i, k) * b(k, j);
      r(i, j) = sum;
    }
  return r;
}

/// Every element of the two N×N transforms is equal.
template <int N, class Transform>
bool Equal(Transform const& a, Transform const& b) {
  for (int i = 0; i < N * N; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

// ---------------------------------------------------------------- 2D (3×3)

/// The mirror across the X axis (y negated).
template <class Transform>
void XSymmetry2(Transform& out) {
  out = Transform();
  out.m[4] = -1;
}

/// The mirror across the Y axis (x negated).
template <class Transform>
void YSymmetry2(Transform& out) {
  out = Transform();
  out.m[0] = -1;
}

template <class Transform, class Vector>
void Translation2(Vector const& v, Transform& out) {
  out = Transform();
  out.m[6] = v.x;
  out.m[7] = v.y;
}

/// The rotation that takes the X axis to v (a unit vector for a pure turn).
template <class Transform, class Vector>
void Rotation2(Vector const& v, Transform& out) {
  out = Transform();
  out.m[0] = v.x;
  out.m[1] = v.y;
  out.m[3] = -v.y;
  out.m[4] = v.x;
}

template <class Transform, class Vector>
void Scaling2(Vector const& s, Transform& out) {
  out = Transform();
  out.m[0] = s.x;
  out.m[4] = s.y;
}

// ---------------------------------------------------------------- 3D (4×4)

template <class Transform, class Vector>
void Scaling3(Vector const& s, Transform& out) {
  out = Transform();
  out.m[0] = s.x;
  out.m[5] = s.y;
  out.m[10] = s.z;
}

template <class Transform, class Vector>
void Translation3(Vector const& v, Transform& out) {
  out = Transform();
  out.m[12] = v.x;
  out.m[13] = v.y;
  out.m[14] = v.z;
}

/// The rotation by angle about the unit axis u through the origin.
template <class Transform, class Vector, class Real>
void AxisRotation3(Vector const& u, Real angle, Transform& out) {
  Real const c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  out = Transform();
  auto* m = out.m;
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

/// The identity with the 2×2 block of rows and columns i and j set to
/// (c, −s; s, c).
template <class Transform, class Real>
void FixedRotation3(int i, int j, Real angle, Transform& out) {
  out = Transform();
  Real const c = std::cos(angle), s = std::sin(angle);
  out(i, i) = c;
  out(i, j) = -s;
  out(j, i) = s;
  out(j, j) = c;
}

/// The determinant of the 3×3 part.
template <class Transform>
auto Det3(Transform const& t) {
  auto const* m = t.m;
  return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) + m[2] * (m[4] * m[9] - m[5] * m[8]);
}

/// The inverse of an affine transform through the adjugate of its 3×3
/// part: 0 with out set, or 1 with out the identity when the determinant
/// (given in det) is 0 or the inverse is not finite.
template <class Vector, class Transform, class Real>
int Inverse3(Transform const& t, Transform& out, Real& det) {
  out = Transform();
  det = Det3(t);
  if (det == 0) return 1;
  Real const* m = t.m;
  Transform r;
  r.m[0] = m[5] * m[10] - m[6] * m[9];
  r.m[1] = m[9] * m[2] - m[1] * m[10];
  r.m[2] = m[1] * m[6] - m[2] * m[5];
  r.m[4] = m[6] * m[8] - m[4] * m[10];
  r.m[5] = m[0] * m[10] - m[2] * m[8];
  r.m[6] = m[2] * m[4] - m[0] * m[6];
  r.m[8] = m[4] * m[9] - m[5] * m[8];
  r.m[9] = m[1] * m[8] - m[0] * m[9];
  r.m[10] = m[0] * m[5] - m[1] * m[4];
  Real const inv = 1 / det;
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) r(row, c) *= inv;
  Vector const v = r * Vector(m[12], m[13], m[14]);
  r.m[12] = -v.x;
  r.m[13] = -v.y;
  r.m[14] = -v.z;
  for (Real value : r.m)
    if (!std::isfinite(value)) return 1;
  out = r;
  return 0;
}

/// The inverse of a rotation followed by a translation: the transposed 3×3
/// part and the translation taken back through it.
template <class Vector, class Transform>
void IsoInverse3(Transform const& t, Transform& out) {
  out = Transform();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = t(c, r);
  Vector const v = out * Vector(t.m[12], t.m[13], t.m[14]);
  out.m[12] = -v.x;
  out.m[13] = -v.y;
  out.m[14] = -v.z;
}

}  // namespace KXTransformMath
