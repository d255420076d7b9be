#include "KXAxis.h"

void KXAxis::Intersection(KXPlane const& first, KXPlane const& second) {
  point = KXPoint3();
  KXVector3 n1 = first.GetNormal(), n2 = second.GetNormal();
  direction = n1.Cross(n2);
  KXFloat length2 = direction.GetSquareLength();
  if (length2 > -1e-12f && length2 < 1e-12f) return;  // parallel planes

  // The origin projected onto the first plane along its normal...
  KXFloat n11 = n1.Dot(n1);
  KXFloat t = n11 == 0 ? 0 : -first.d / n11;  // n1·O is 0
  KXPoint3 p = KXPoint3::Origin + n1 * t;
  // ...then moved inside that plane, across the line, onto the second plane.
  KXVector3 w = direction.Cross(n1);
  KXFloat wn2 = w.Dot(n2);
  if (wn2 != 0) {
    t = -((p - KXPoint3::Origin).Dot(n2) + second.d) / wn2;
    p += w * t;
  }
  point = p;
}
