#include "KXDLine3.h"

KXDLine3::KXDLine3(KXDPoint3 const& p1, KXDPoint3 const& p2) : origin(p1) {
  KXDVector3 d = p2 - p1;
  length = d.GetLength();
  direction = d / length;
}

void KXDLine3::Project(KXDPoint3 const& point, KXDPoint3& foot, KXDouble& t, KXDouble& dist) const {
  t = (point - origin).Dot(direction);
  foot = origin + direction * t;
  dist = (foot - point).GetLength();
}

KXDouble KXDLine3::Distance(KXDPoint3 const& point) const {
  KXDVector3 v = point - origin;
  KXDVector3 across = v - direction * v.Dot(direction);
  KXDouble l = across.GetLength();
  return l < 1e-5 ? 0 : l;
}
