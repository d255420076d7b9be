#include "KXTransform3Script.h"

#include "KXError.h"

namespace {
char const kSource[] = "KX.Math/Sources/KXTransform3Script";
}  // namespace

KX_DEFINE_TYPE(KXTransform3Script, KXObject)

int KXTransform3Script::GetTranslation(KXFloat x, KXFloat y, KXFloat z) {
  KXTransform3::GetTranslation(KXVector3(x, y, z), transform);
  return 0;
}

int KXTransform3Script::GetRotationX(KXFloat iAngle) { return KXTransform3::GetRotationX(iAngle, transform); }
int KXTransform3Script::GetRotationY(KXFloat iAngle) { return KXTransform3::GetRotationY(iAngle, transform); }
int KXTransform3Script::GetRotationZ(KXFloat iAngle) { return KXTransform3::GetRotationZ(iAngle, transform); }

int KXTransform3Script::Cross(R<KXTransform3Script> const& iTransfo) {
  KXTransform3Script const* other = iTransfo.Get();
  if (!other) {
    KXError::SetNonSystemError(kSource, __LINE__, "iTransfo.iTransfoNULL");
    return 1;
  }
  transform = transform * other->transform;
  return 0;
}

int KXTransform3Script::CrossPoint(R<KXPoint3Script> const& iPoint, R<KXPoint3Script>& oPoint) {
  KXPoint3Script const* point = iPoint.Get();
  if (!point) {
    KXError::SetNonSystemError(kSource, __LINE__, "iTransfo.iPointNULL");
    return 1;
  }
  oPoint = new KXPoint3Script(transform * point->GetPoint());
  return 0;
}

int KXTransform3Script::Finalize() {
  delete this;
  return 0;
}
