#include "KXDAxes3.h"

#include <cmath>

#include "KXDTransform3.h"

KXDTransform3 KXDAxes3::GetTransform() const {
  return KXDTransform3(GetX(), y, z, KXDVector3(origin.x, origin.y, origin.z));
}

int KXDAxes3::IsIdentity() const {
  auto near = [](KXDouble v, KXDouble target) { return std::fabs(v - target) <= 1e-6; };
  return near(origin.x, 0) && near(origin.y, 0) && near(origin.z, 0) && near(y.x, 0) && near(y.y, 1) &&
         near(y.z, 0) && near(z.x, 0) && near(z.y, 0) && near(z.z, 1);
}

int KXDAxes3::GetTransform(KXDAxes3 const& from, KXDAxes3 const& to, KXDTransform3& out) {
  KXDTransform3 inverse;
  int rc = from.GetTransform().GetInverse3(inverse);
  out = inverse * to.GetTransform();
  return rc;
}
