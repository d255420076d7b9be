#include "KX3DCurve.h"

void KX3DCurve::AddKey(KXDouble duration, KXDPoint3 const& point, KXDVector3 const& tangent) {
  KeyFrame* key = keys.Add();
  key->point = point;
  key->tangent = tangent;
  key->duration = duration;
  totalTime += duration;
}

int KX3DCurve::Reset() {
  keys.RemoveAll();
  totalTime = 0;
  return 0;
}

int KX3DCurve::GetPoint(KXDouble time, KXDPoint3& point, KXDVector3& tangent) const {
  if (time >= totalTime) {
    point = keys.count ? keys[keys.count - 1].point : startPoint;
    tangent = keys.count ? keys[keys.count - 1].tangent : startTangent;
    return 0;
  }
  KXDPoint3 p0 = startPoint;
  KXDVector3 t0 = startTangent;
  KXDouble a = 0;
  for (KeyFrame const& key : keys) {
    if (time < a + key.duration) {
      KXDouble const s = (time - a) / key.duration;
      KXDouble const r = 1 - s;
      KXDouble const half = (key.point - p0).GetLength() / 2;
      KXDPoint3 const c0 = p0 + t0 * half;
      KXDPoint3 const c1 = key.point - key.tangent * half;
      KXDouble const w[4] = {r * r * r, 3 * s * r * r, 3 * s * s * r, s * s * s};
      point = KXDPoint3(w[0] * p0.x + w[1] * c0.x + w[2] * c1.x + w[3] * key.point.x,
                        w[0] * p0.y + w[1] * c0.y + w[2] * c1.y + w[3] * key.point.y,
                        w[0] * p0.z + w[1] * c0.z + w[2] * c1.z + w[3] * key.point.z);
      tangent = t0 * r + key.tangent * s;
      tangent.Normalize();
      return 0;
    }
    p0 = key.point;
    t0 = key.tangent;
    a += key.duration;
  }
  return 0;
}

KXDouble KX3DCurve::GetLength() const {
  KXInteger const n = 3 * keys.count;
  KXDouble length = 0;
  KXDPoint3 previous = startPoint;
  for (KXInteger i = 1; i < n; ++i) {
    KXDPoint3 p;
    KXDVector3 t;
    (void)GetPoint(static_cast<KXDouble>(i) / (n - 1), p, t);
    length += (p - previous).GetLength();
    previous = p;
  }
  return length;
}
