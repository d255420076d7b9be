// The geometric intersection operator: the choice of the case by the two
// inputs' type codes, and plane x plane.

#include "KXGMGeomIntersectOpe.h"

#include "KXError.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"

namespace {
char const kSource[] = "KX.GM.GeomOperators/Sources/KXGMGeomIntersectOpe";
char const kSource2X2[] = "KX.GM.GeomOperators/Sources/KXGMGeomIntersectOpe_2X2";

bool IsCurve2DFamily(int t) { return t == 12 || t == 13 || t == 14 || t == 19; }
bool IsCurve3DFamily(int t) { return t == 22 || t == 23 || t == 24 || t == 29; }
bool IsBSplineSurface(int t) { return t == 220 || t == 231 || t == 290 || t == 331 || t == 332 || t == 390 || t == 990; }
}  // namespace

KX_DEFINE_TYPE(KXGMGeomIntersectOpe, KXGMGeomOpe)

KXGMGeomIntersectOpe::KXGMGeomIntersectOpe(R<KXGMFactory> const& factory, int oneSided) : _oneSided(oneSided) {
  SetFactory(factory);
  SetRemoveInput(1);
}

KXGMGeomIntersectOpe::KXGMGeomIntersectOpe(R<KXGMFactory> const& factory, R<KXGeomItem> const& first,
                                           R<KXGeomItem> const& second) {
  SetFactory(factory);
  SetRemoveInput(1);
  (void)SetGeometry(first, second);
}

KXGMGeomIntersectOpe::~KXGMGeomIntersectOpe() = default;

int KXGMGeomIntersectOpe::SetGeometry(R<KXGeomItem> const& a, R<KXGeomItem> const& b) {
  if (!a.Get() || !b.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetGeometry.NULLPointer");
    return 1;
  }
  RemoveGeomInput();
  bool const swap = b->GetGeomType() > a->GetGeomType();
  AddGeomInput(swap ? b : a);
  AddGeomInput(swap ? a : b);
  RemoveGeomResult();
  return 0;
}

int KXGMGeomIntersectOpe::SetSurfaces(R<KXGeomSurf> const& a, R<KXGeomSurf> const& b) {
  return SetGeometry(R<KXGeomItem>(a.Get()), R<KXGeomItem>(b.Get()));
}

void KXGMGeomIntersectOpe::ComputeIntersectType() {
  _intersectType = 0;
  R<KXGeomItem> const i0 = GetGeomInput(0), i1 = GetGeomInput(1);
  if (!i0.Get() || !i1.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeIntersectType.NullInput");
    return;
  }
  int const t0 = i0->GetGeomType(), t1 = i1->GetGeomType();
  if (t0 < t1) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeIntersectType.WrongInputOrder");
    return;
  }
  int type = 0;
  if (t0 == 11) {
    KXGeomItem const* s0 = i0->GetSupportItem();
    KXGeomItem const* s1 = i1->GetSupportItem();
    type = s0 && s1 && s0->GetGeomTag() == s1->GetGeomTag() ? 34 : 31;
  } else if (IsCurve2DFamily(t0)) {
    type = t1 == 11 ? 35 : 36;
  } else if (t0 == 21) {
    type = t1 == 11 ? 21 : IsCurve2DFamily(t1) ? 22 : 11;
  } else if (IsCurve3DFamily(t0)) {
    type = t1 == 11 ? 23 : IsCurve2DFamily(t1) ? 24 : t1 == 21 ? 12 : 13;
  } else if (t0 == 101) {
    type = t1 == 11 ? 51 : IsCurve2DFamily(t1) ? 52 : t1 == 21 ? 41 : IsCurve3DFamily(t1) ? 42 : 60;
  } else if (IsBSplineSurface(t0)) {
    type = t1 == 11                ? 53
           : IsCurve2DFamily(t1)   ? 54
           : t1 == 21              ? 43
           : IsCurve3DFamily(t1)   ? 44
           : t1 == 101             ? 61
                                   : 62;
  }
  _intersectType = type;
}

int KXGMGeomIntersectOpe::RunGeomIntersect() {
  ComputeIntersectType();
  SetRemoveInput(0);
  switch (_intersectType) {
    case 34:
    case 35:
    case 36: return 0;  // curves on one surface: nothing to make
    case 60: return RunInter_PlaneXPlane();
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "RunGeomIntersect.NotYetImplemented");
      return 1;
  }
}

int KXGMGeomIntersectOpe::RunInter_PlaneXPlane() {
  R<KXGeomItem> const g1 = GetGeomInput(0, KXGeomItem::Plane), g2 = GetGeomInput(1, KXGeomItem::Plane);
  if (!g1.Get() || !g2.Get() || !_factory.Get()) {
    KXError::SetNonSystemError(kSource2X2, __LINE__, "RunInter_PlaneXPlane.NoPlaneInput");
    return 1;
  }
  R<KXGeomPlane> const p1(&g1->_As<KXGeomPlane>()), p2(&g2->_As<KXGeomPlane>());
  if (p1->IsEqual(p2)) {
    AddGeomResult(_factory->CreateGeom_FromGeom(g1));
    return 0;
  }
  if (p1->IsParallel(p2)) return 0;
  double a1, b1, c1, d1, a2, b2, c2, d2;
  p1->GetInfo(a1, b1, c1, d1);
  p2->GetInfo(a2, b2, c2, d2);
  KXDVector3 const n1(a1, b1, c1), n2(a2, b2, c2);
  KXDVector3 const d = n1.Cross(n2);
  KXDPoint3 o1;
  KXDVector3 normal1, x1, y1;
  p1->GetInfo(o1, normal1, x1, y1);
  KXDPoint3 pt;
  KXDPoint2 uv1, uv2;
  double const len2 = d.Dot(d);
  if (len2 > 0.9999999999 && len2 < 1.0000000001) {
    pt = KXDPoint3(0, 0, 0) + n1 * d1 + n2 * d2;
    uv1 = p1->ProjectOn(pt);
    uv2 = p2->ProjectOn(pt);
  } else {
    double t = 0;
    if (!p2->IntersectLine(o1, x1, uv2, t) && !p2->IntersectLine(o1, y1, uv2, t)) {
      KXError::SetNonSystemError(kSource2X2, __LINE__, "RunInter_PlaneXPlane.NoFirstPoint");
      return 1;
    }
    p2->Get3DPosition(uv2.x, uv2.y, pt);
    uv1 = p1->ProjectOn(pt);
  }
  KXDVector2 const dir1 = p1->ProjectOn(d), dir2 = p2->ProjectOn(d);
  R<KXGeomLine2D> line1 = _factory->CreateLine2D(R<KXGeomSurf>(p1.Get()), uv1, dir1);
  R<KXGeomLine2D> line2;
  if (!_oneSided) line2 = _factory->CreateLine2D(R<KXGeomSurf>(p2.Get()), uv2, dir2);
  if (line1.Get() && (_oneSided || line2.Get())) {
    AddGeomResult(R<KXGeomItem>(line1.Get()));
    if (!_oneSided) AddGeomResult(R<KXGeomItem>(line2.Get()));
    return 0;
  }
  KXError::SetNonSystemError(kSource2X2, __LINE__, "RunInter_PlaneXPlane.Line2DNotCreated");
  return 1;
}
