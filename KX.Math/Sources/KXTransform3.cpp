#include "KXTransform3.h"

#include <cmath>

#include "KXError.h"
#include "KXTransformMath.h"

namespace {
char const kSource[] = "KX.Math/Sources/KXTransform3";
}  // namespace

void KXTransform3::GetScaling(KXVector3 const& s, KXTransform3& out) { KXTransformMath::Scaling3(s, out); }

void KXTransform3::GetTranslation(KXVector3 const& v, KXTransform3& out) { KXTransformMath::Translation3(v, out); }

int KXTransform3::GetRotation(KXVector3 const& axis, KXFloat angle, KXTransform3& out) {
  KXVector3 u = axis;
  u.Normalize();
  KXTransformMath::AxisRotation3(u, angle, out);
  return 0;
}

int KXTransform3::GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle, KXTransform3& out) {
  return GetRotation(offset, axis, angle, KXVector3(), out);
}

int KXTransform3::GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle,
                              KXVector3 const& translation, KXTransform3& out) {
  (void)GetRotation(axis, angle, out);
  KXVector3 const t = out * offset - offset + translation;
  out.m[12] = t.x;
  out.m[13] = t.y;
  out.m[14] = t.z;
  return 0;
}

int KXTransform3::GetRotationX(KXFloat angle, KXTransform3& out) {
  KXTransformMath::FixedRotation3(1, 2, angle, out);
  return 0;
}
int KXTransform3::GetRotationY(KXFloat angle, KXTransform3& out) {
  KXTransformMath::FixedRotation3(0, 2, angle, out);
  return 0;
}
int KXTransform3::GetRotationZ(KXFloat angle, KXTransform3& out) {
  KXTransformMath::FixedRotation3(0, 1, angle, out);
  return 0;
}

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

KXFloat KXTransform3::GetDet3() const { return KXTransformMath::Det3(*this); }

int KXTransform3::GetInverse3(KXTransform3& out) const {
  KXFloat det = 0;
  if (KXTransformMath::Inverse3<KXVector3>(*this, out, det) == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "GetInverse3.Null") << det;
  return 1;
}

void KXTransform3::GetIsoInverse(KXTransform3& out) const { KXTransformMath::IsoInverse3<KXVector3>(*this, out); }

bool KXTransform3::operator==(KXTransform3 const& o) const { return KXTransformMath::Equal<4>(*this, o); }

KXTransform3 KXTransform3::operator*(KXTransform3 const& other) const {
  return KXTransformMath::Product<4>(*this, other);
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
