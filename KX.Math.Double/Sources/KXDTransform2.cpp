#include "KXDTransform2.h"

void KXDTransform2::GetXSymmetry(KXDTransform2& out) {
  out = KXDTransform2();
  out.m[4] = -1;
}

void KXDTransform2::GetYSymmetry(KXDTransform2& out) {
  out = KXDTransform2();
  out.m[0] = -1;
}

void KXDTransform2::GetTranslation(KXDVector2 const& v, KXDTransform2& out) {
  out = KXDTransform2();
  out.m[6] = v.x;
  out.m[7] = v.y;
}

void KXDTransform2::GetRotation(KXDVector2 const& v, KXDTransform2& out) {
  out = KXDTransform2();
  out.m[0] = v.x;
  out.m[1] = v.y;
  out.m[3] = -v.y;
  out.m[4] = v.x;
}

void KXDTransform2::GetScaling(KXDVector2 const& s, KXDTransform2& out) {
  out = KXDTransform2();
  out.m[0] = s.x;
  out.m[4] = s.y;
}

void KXDTransform2::GetTransform(KXTransform2& out) const {
  for (int i = 0; i < 9; ++i) out.m[i] = static_cast<KXFloat>(m[i]);
}

KXDTransform2 KXDTransform2::operator*(KXDTransform2 const& other) const {
  KXDTransform2 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r(i, j) = (*this)(i, 0) * other(0, j) + (*this)(i, 1) * other(1, j) + (*this)(i, 2) * other(2, j);
  return r;
}

bool KXDTransform2::operator==(KXDTransform2 const& o) const {
  for (int i = 0; i < 9; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}
