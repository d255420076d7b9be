#include "KXDPlane3.h"

KXDPlane3::KXDPlane3(KXDVector3 const& normal, KXDPoint3 const& point) {
  KXDVector3 const n = normal.SafeNormalized();
  a = n.x;
  b = n.y;
  c = n.z;
  d = -(a * point.x + b * point.y + c * point.z);
  w = 1;
}

KXDPlane3::KXDPlane3(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3) {
  KXDVector3 const e1 = p2 - p1, e2 = p3 - p2;
  KXDVector3 n = e1.Cross(e2);
  double const square = n.GetSquareLength();
  if (square <= 1e-10 * e1.GetSquareLength() * e2.GetSquareLength())
    n = KXDVector3(1, 0, 0);
  else
    n /= std::sqrt(square);
  a = n.x;
  b = n.y;
  c = n.z;
  d = -(a * p1.x + b * p1.y + c * p1.z);
  w = 1;
}
