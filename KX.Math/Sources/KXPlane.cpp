#include "KXPlane.h"

KXPlane KXPlane::Create(KXPoint3 const& point, KXVector3 const& normal) {
  return {normal.x, normal.y, normal.z, -(normal.x * point.x + normal.y * point.y + normal.z * point.z)};
}

KXPoint3 KXPlane::Intersect(KXPoint3 const& p1, KXPoint3 const& p2) const {
  KXFloat s1 = GetValue(p1);
  if (s1 == 0) return p1;
  KXFloat s2 = GetValue(p2);
  if (s2 == 0) return p2;
  if (s1 == s2) return KXPoint3::Origin;
  KXFloat q = s1 - s2;
  return {(s1 * p2.x - s2 * p1.x) / q, (s1 * p2.y - s2 * p1.y) / q, (s1 * p2.z - s2 * p1.z) / q};
}

int KXPlane::Intersect(KXPoint3 const& p1, KXPoint3 const& p2, KXPoint3 const& p3, KXPoint3& q1,
                       KXPoint3& q2) const {
  KXFloat s1 = GetValue(p1), s2 = GetValue(p2), s3 = GetValue(p3);
  if ((s1 < 0 && s2 < 0 && s3 < 0) || (s1 > 0 && s2 > 0 && s3 > 0)) return 0;
  if ((s1 < 0 && s2 >= 0 && s3 >= 0) || (s1 > 0 && s2 <= 0 && s3 <= 0)) {
    q1 = Intersect(p1, p2);
    q2 = Intersect(p1, p3);
  } else if ((s2 < 0 && s1 >= 0 && s3 >= 0) || (s2 > 0 && s1 <= 0 && s3 <= 0)) {
    q1 = Intersect(p2, p1);
    q2 = Intersect(p2, p3);
  } else {
    q1 = Intersect(p3, p2);
    q2 = Intersect(p3, p1);
  }
  return 1;
}
