#include "KXTransform2.h"

#include <cmath>

#include "KXError.h"
#include "KXTransformMath.h"

namespace {
char const kSource[] = "KX.Math/Sources/KXTransform2";
}  // namespace

void KXTransform2::GetXSymmetry(KXTransform2& out) { KXTransformMath::XSymmetry2(out); }

void KXTransform2::GetYSymmetry(KXTransform2& out) { KXTransformMath::YSymmetry2(out); }

void KXTransform2::GetTranslation(KXVector2 const& v, KXTransform2& out) { KXTransformMath::Translation2(v, out); }

void KXTransform2::GetRotation(KXVector2 const& v, KXTransform2& out) { KXTransformMath::Rotation2(v, out); }

void KXTransform2::GetScaling(KXVector2 const& s, KXTransform2& out) { KXTransformMath::Scaling2(s, out); }

int KXTransform2::GetInverse(KXTransform2& out) const {
  KXFloat const d = m[0] * m[4] - m[1] * m[3];
  if (d != 0) {
    KXFloat const r[6] = {m[4] / d, -m[3] / d, -m[1] / d, m[0] / d, -m[6], -m[7]};
    bool finite = true;
    for (KXFloat v : r) finite = finite && std::isfinite(v);
    if (finite) {
      out.m[0] = r[0];
      out.m[1] = r[1];
      out.m[3] = r[2];
      out.m[4] = r[3];
      out.m[6] = r[4];
      out.m[7] = r[5];
      return 0;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetInverse.Null") << d;
  return 1;
}

KXRect KXTransform2::GetBounding(KXRect const& rect) const {
  KXPoint2 const corners[4] = {
      {rect.left, rect.top}, {rect.right, rect.bottom}, {rect.right, rect.top}, {rect.left, rect.bottom}};
  KXRect r;
  for (int i = 0; i < 4; ++i) {
    KXPoint2 const p = *this * corners[i];
    if (i == 0) {
      r = KXRect(p.x, p.y, p.x, p.y);
      continue;
    }
    if (p.x < r.left) r.left = p.x;
    if (p.x > r.right) r.right = p.x;
    if (p.y < r.top) r.top = p.y;
    if (p.y > r.bottom) r.bottom = p.y;
  }
  return r;
}

KXTransform2 KXTransform2::operator*(KXTransform2 const& other) const {
  return KXTransformMath::Product<3>(*this, other);
}

bool KXTransform2::operator==(KXTransform2 const& o) const { return KXTransformMath::Equal<3>(*this, o); }
