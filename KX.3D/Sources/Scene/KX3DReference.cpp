#include "KX3DReference.h"

#include <cmath>

KX3DReference::KX3DReference(R<KX3DObject> const& o, KXTransform3 const& t) : object(o) { SetTransfo(t); }

void KX3DReference::SetTransfo(KXTransform3 const& t) {
  transform = t;
  KXFloat const* m = t.m;
  if (m[0] == 1 && m[5] == 1 && m[10] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 &&
      m[9] == 0) {
    transformKind = (m[12] == 0 && m[13] == 0 && m[14] == 0) ? Identity : Translation;
    scale = 1;
    return;
  }
  KXFloat rows[3];
  for (int r = 0; r < 3; ++r) rows[r] = m[4 * r] * m[4 * r] + m[4 * r + 1] * m[4 * r + 1] + m[4 * r + 2] * m[4 * r + 2];
  KXFloat largest = rows[0];
  if (rows[1] > largest) largest = rows[1];
  if (rows[2] > largest) largest = rows[2];
  scale = std::sqrt(largest);
  KXFloat const tolerance = 0.000001f;
  bool const unit = std::fabs(rows[0] - 1) <= tolerance && std::fabs(rows[1] - 1) <= tolerance &&
                    std::fabs(rows[2] - 1) <= tolerance;
  transformKind = unit ? Rigid : General;
}

void KX3DReference::AddTransfo(KXTransform3& m) const {
  if (transformKind == Identity) return;
  m = transform * m;
}

KXSphere KX3DReference::GetBS() const {
  KX3DObject const* o = object.Get();
  if (!o) return KXSphere(-1, KXPoint3::Origin);
  if (transformKind == Identity) return o->sphere;
  return transform * o->sphere;
}
