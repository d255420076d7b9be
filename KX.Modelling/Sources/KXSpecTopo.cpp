#include "KXSpecTopo.h"

#include "KXError.h"
#include "KXFaceSeam.h"
#include "KXTop1Face.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXSpecTopo";

int CompareOne(double stored, double given, double tolerance) {
  if (stored >= given + tolerance) return 1;
  if (given >= stored + tolerance) return -1;
  return 0;
}

}  // namespace

KX_DEFINE_TYPE(KXSpecTopo, KXSpecification)

KXSpecTopo::KXSpecTopo() = default;
KXSpecTopo::~KXSpecTopo() = default;

void KXSpecTopo::SetSpecTopo(KXDPoint3 const& point, KXDVector3 const& normal) {
  (void)Setx(point.x);
  (void)Sety(point.y);
  (void)Setz(point.z);
  (void)Setnx(normal.x);
  (void)Setny(normal.y);
  (void)Setnz(normal.z);
}

int KXSpecTopo::SetSpecTopo(R<KXTop1Face> const& face) {
  _face = face;
  if (!face) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetSpecTopo.iFaceNULL");
    return 1;
  }
  KXDPoint3 origin;
  KXDVector3 normal(0, 0, 0);
  (void)face->IsOnPlaneInfo(origin, normal);
  KXDPoint3 centre(-999, -999, -999);
  double area = 0;
  if (KXFaceSeam* seam = KXFaceSeam::Get()) centre = seam->GetFaceCenter(face, area);
  SetSpecTopo(centre, normal);
  return 0;
}

void KXSpecTopo::GetSpecTopo(KXDPoint3& point, KXDVector3& normal) const {
  point = KXDPoint3(Getx(), Gety(), Getz());
  normal = KXDVector3(Getnx(), Getny(), Getnz());
}

R<KXTop1Face> KXSpecTopo::GetFace() const { return _face; }

int KXSpecTopo::Compare(KXDPoint3& point, KXDVector3& normal) const {
  double const stored[6] = {Getx(), Gety(), Getz(), Getnx(), Getny(), Getnz()};
  double const given[6] = {point.x, point.y, point.z, normal.x, normal.y, normal.z};
  for (int i = 0; i < 6; ++i) {
    int order = CompareOne(stored[i], given[i], i < 3 ? kPointTolerance : kNormalTolerance);
    if (order) return order;
  }
  return 0;
}

int KXSpecTopo::Compare(R<KXSpecTopo> const& other) const {
  KXDPoint3 point;
  KXDVector3 normal;
  other->GetSpecTopo(point, normal);
  return Compare(point, normal);
}

int KXSpecTopo::Analyze(KXDPoint3 const& point, KXDVector3 const& normal, double& best) const {
  KXDPoint3 stored;
  KXDVector3 storedNormal;
  GetSpecTopo(stored, storedNormal);
  if (!(normal.GetAbsoluteAngle(storedNormal) < 1.0471975511965976)) return 0;
  double const dx = point.x - stored.x, dy = point.y - stored.y, dz = point.z - stored.z;
  double const distance = dx * dx + dy * dy + dz * dz;
  if (!(best > distance)) return 0;
  best = distance;
  return 1;
}
