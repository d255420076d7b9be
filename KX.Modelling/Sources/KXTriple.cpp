#include "KXTriple.h"

KX_DEFINE_TYPE(KXTriple, KXSpecification)

KXTriple::~KXTriple() = default;

KXDPoint3 KXTriple::GetAsDPoint() const { return KXDPoint3(Getx(), Gety(), Getz()); }

KXDVector3 KXTriple::GetAsDVector() const { return KXDVector3(Getx(), Gety(), Getz()); }

KXPoint3 KXTriple::GetAsPoint() const {
  return KXPoint3(static_cast<float>(Getx()), static_cast<float>(Gety()), static_cast<float>(Getz()));
}

KXVector3 KXTriple::GetAsVector() const {
  return KXVector3(static_cast<float>(Getx()), static_cast<float>(Gety()), static_cast<float>(Getz()));
}

void KXTriple::SetAsPoint(KXPoint3 const& point) {
  (void)Setx(point.x);
  (void)Sety(point.y);
  (void)Setz(point.z);
}

void KXTriple::SetAsVector(KXVector3 const& vector) {
  (void)Setx(vector.x);
  (void)Sety(vector.y);
  (void)Setz(vector.z);
}
