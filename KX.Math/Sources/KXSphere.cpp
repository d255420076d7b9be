#include "KXSphere.h"

KXSphere& KXSphere::operator+=(KXSphere const& other) {
  if (other.radius < 0) return *this;
  if (radius < 0) return *this = other;
  KXVector3 offset = other.centre - centre;
  KXFloat dist = offset.GetLength();
  if (dist == 0) {
    if (other.radius > radius) radius = other.radius;
    return *this;
  }
  if (other.radius > dist + radius) return *this = other;
  if (radius >= dist + other.radius) return *this;
  KXFloat r = (dist + radius + other.radius) / 2;
  centre += offset * ((r - radius) / dist);
  radius = r;
  return *this;
}

int KXSphere::Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance) const {
  if (radius < 0) return 1;
  KXVector3 oc = origin - centre;
  KXFloat c = oc.GetSquareLength() - radius * radius;
  if (c < 0) {
    distance = 0;
    return 0;
  }
  KXFloat a = direction.GetSquareLength();
  if (a == 0) return 1;
  KXFloat b = 2 * direction.Dot(oc);
  KXFloat delta = b * b - 4 * a * c;
  if (delta < 0) return 1;
  KXFloat root = std::sqrt(delta);
  KXFloat t = (-b - root) / (2 * a);
  if (t < 0) t = (root - b) / (2 * a);
  if (t < 0) return 1;
  distance = t;
  return 0;
}
