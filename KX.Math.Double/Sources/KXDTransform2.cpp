#include "KXDTransform2.h"

#include "KXTransformMath.h"

void KXDTransform2::GetXSymmetry(KXDTransform2& out) { KXTransformMath::XSymmetry2(out); }

void KXDTransform2::GetYSymmetry(KXDTransform2& out) { KXTransformMath::YSymmetry2(out); }

void KXDTransform2::GetTranslation(KXDVector2 const& v, KXDTransform2& out) { KXTransformMath::Translation2(v, out); }

void KXDTransform2::GetRotation(KXDVector2 const& v, KXDTransform2& out) { KXTransformMath::Rotation2(v, out); }

void KXDTransform2::GetScaling(KXDVector2 const& s, KXDTransform2& out) { KXTransformMath::Scaling2(s, out); }

void KXDTransform2::GetTransform(KXTransform2& out) const {
  for (int i = 0; i < 9; ++i) out.m[i] = static_cast<KXFloat>(m[i]);
}

KXDTransform2 KXDTransform2::operator*(KXDTransform2 const& other) const {
  return KXTransformMath::Product<3>(*this, other);
}

bool KXDTransform2::operator==(KXDTransform2 const& o) const { return KXTransformMath::Equal<3>(*this, o); }
