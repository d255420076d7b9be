#include "KXTop1Vertex.h"

#include "KXGeomPoint3D.h"
#include "KXGeomPointOnSurf.h"

KX_DEFINE_TYPE(KXTop1Vertex, KXTop1Item)

namespace {
char const kSource[] = "KX.GM.Topology/Sources/KXTop1Vertex";
constexpr double kNoParameter = -1e10;
}  // namespace

KXTop1Vertex::KXTop1Vertex() { SetTopType(Vertex); }

KXTop1Vertex::KXTop1Vertex(R<KXTop1Vertex> const& source) { CopyItem(source); }

KXTop1Vertex::~KXTop1Vertex() { ClearVertex(1); }

void KXTop1Vertex::AddPointRep(R<KXGeomPoint> const& p, int once) {
  if (!p.Get()) return;
  AddGeomRep(p, 0, once);
}

void KXTop1Vertex::AddPointOnCrvRep(R<KXGeomPointOnCrv> const& p, int once) { AddGeomRep(p, 0, once); }

void KXTop1Vertex::SetPointRepList(KXTList<R<KXGeomItem>> const& points) {
  KXTList<short> orients;
  for (KXInteger i = 0; i < points.count; ++i) orients.Add(0);
  SetGeomRep(points, orients);
}

KXTList<R<KXGeomItem>> KXTop1Vertex::GetPointReps() const { return _reps; }

R<KXGeomPoint> KXTop1Vertex::GetPointRep(int i) const {
  KXGeomItem* g = GetGeomRepItem(i);
  if (!g || !g->IsGeomType(KXGeomItem::Point)) return nullptr;
  return &g->_As<KXGeomPoint>();
}

void KXTop1Vertex::Get3DPosition(int i, KXDPoint3& p) const {
  if (_reps.count == 0) return;
  if (i < 0 || i >= _reps.count) i = 0;
  KXGeomItem* g = _reps[i].Get();
  if (!g) return;
  switch (g->GetGeomType()) {
    case KXGeomItem::PointOnCrv:
      return g->_As<KXGeomPointOnCrv>().Get3DPosition(p);
    case KXGeomItem::PointOnSurf:
      return g->_As<KXGeomPointOnSurf>().Get3DPosition(p);
    case KXGeomItem::Point3D:
      return g->_As<KXGeomPoint3D>().Get3DPosition(p);
    default:
      return;
  }
}

void KXTop1Vertex::GetPointRepOnSurf(R<KXGeomSurf> const& surface, R<KXGeomItem>& out) const {
  out = nullptr;
  R<KXGeomItem> s(surface);
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (g && (g->IsSupport(s) || g->IsSupportLevel2(s))) {
      out = r;
      return;
    }
  }
}

void KXTop1Vertex::Get2DPosition(R<KXGeomSurf> const& surface, KXDPoint2& p) const {
  if (!surface.Get()) return;
  R<KXGeomItem> r;
  GetPointRepOnSurf(surface, r);
  KXGeomItem* g = r.Get();
  if (!g) return;
  if (g->GetGeomType() == KXGeomItem::PointOnCrv)
    g->_As<KXGeomPointOnCrv>().Get2DPosition(p);
  else if (g->GetGeomType() == KXGeomItem::PointOnSurf)
    g->_As<KXGeomPointOnSurf>().Get2DPosition(p);
}

void KXTop1Vertex::GetPointRepOnCrv(R<KXGeomCurve> const& curve, R<KXGeomPointOnCrv>& first,
                                    R<KXGeomPointOnCrv>& second) const {
  R<KXGeomItem> a, b;
  GetGeomRepOn(R<KXGeomItem>(curve), a, b);
  first.SafeSet(a);
  second.SafeSet(b);
}

void KXTop1Vertex::GetTOnCrv(R<KXGeomCurve> const& curve, double& t1, double& t2) const {
  t1 = t2 = kNoParameter;
  KXGeomCurve const* c = curve.Get();
  if (!c) return;
  int const wanted = c->IsLine3D() ? 1 : 2;
  int finds = 0;
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (!g || g->GetGeomType() != KXGeomItem::PointOnCrv || g->GetSupportItem() != c) continue;
    (finds == 0 ? t1 : t2) = g->_As<KXGeomPointOnCrv>().GetT();
    if (++finds == wanted) return;
  }
}

bool KXTop1Vertex::IsOnCrv2D(R<KXGeomCurve2D> const& curve) const {
  KXGeomItem const* c = curve.Get();
  if (!c) return false;
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* g = r.Get(); g && g->GetSupportItem() == c) return true;
  return false;
}

bool KXTop1Vertex::IsEqual(R<KXTop1Vertex> const& other, double tol) const {
  KXTop1Vertex const* o = other.Get();
  if (!o) return false;
  R<KXGeomPoint> a = GetPointRep(0), b = o->GetPointRep(0);
  if (!a.Get() || !b.Get()) return false;
  // The tolerance is squared on purpose: callers pass the factory's
  // resolution and mean vertices closer than its square.
  return a->IsEqual(b, tol * tol);
}

void KXTop1Vertex::AddGeomFromVx(R<KXTop1Vertex> const& other) {
  KXTop1Vertex const* o = other.Get();
  if (!o || o == this) return;
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* g = r.Get(); g && g->GetSupportItem()) g->GetSupportItem()->SetCollected(1);
  for (R<KXGeomItem> const& r : o->_reps) {
    KXGeomItem* g = r.Get();
    if (!g) continue;
    KXGeomItem* s = g->GetSupportItem();
    // Free points have no support to mark: one is taken over only when this
    // vertex holds no point at all.
    if (s ? s->IsCollected() : _reps.count > 0) continue;
    if (g->IsGeomType(KXGeomItem::Point)) AddPointRep(&g->_As<KXGeomPoint>(), 1);
  }
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* g = r.Get(); g && g->GetSupportItem()) g->GetSupportItem()->SetCollected(0);
}

void KXTop1Vertex::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  KXDPoint3 p(0, 0, 0);
  Get3DPosition(0, p);
  box += p;
  box.min = KXDPoint3(box.min.x - 1e-5, box.min.y - 1e-5, box.min.z - 1e-5);
  box.max = KXDPoint3(box.max.x + 1e-5, box.max.y + 1e-5, box.max.z + 1e-5);
}

void KXTop1Vertex::GetDescription(KXString& out) const {
  KXString item;
  KXTop1Item::GetDescription(item);
  out = u" [ ";
  out += item;
  out += u" : #";
  out += KXString::Format(int(_reps.count));
  out += u" GeomRep";
  if (_reps.count) {
    out += u" :{ ";
    for (int i = 0; i < _reps.count; ++i) {
      if (i) out += u" , ";
      KXString d;
      if (KXGeomItem* g = _reps[i].Get()) g->GetDescription(d);
      out += d;
    }
    out += u" } ";
  }
  out += u" ] ";
}

int KXTop1Vertex::IsValid(short append) const {
  int failed = 0;
#define KX_REPORT(key)                                      \
  do {                                                      \
    failed = _ReportInvalid(kSource, __LINE__, key, append); \
    if (!append) return 1;                                  \
  } while (0)
  if (_topType != Vertex) KX_REPORT("IsValid.WrongTopType");
  if (_reps.count == 0) KX_REPORT("IsValid.NoGeomRep");
  if (_borders.count) KX_REPORT("IsValid.VertexHaveBorders");
  if (_support.Get()) KX_REPORT("IsValid.VertexHaveGeomSupport");
  bool free3D = false, onCrv = false, onSurf = false;
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (!g || g->GetGeomDimension() != 0) continue;
    free3D |= g->GetGeomType() == KXGeomItem::Point3D;
    onCrv |= g->GetGeomType() == KXGeomItem::PointOnCrv;
    onSurf |= g->GetGeomType() == KXGeomItem::PointOnSurf;
  }
  int const kinds = int(free3D) + int(onCrv) + int(onSurf);
  if (kinds == 0) KX_REPORT("IsValid.VertexHaveInvalidGeomRep");
  if (kinds > 1) KX_REPORT("IsValid.VertexGeomRepSupport");
#undef KX_REPORT
  return failed;
}

int KXTop1Vertex::IsValidPosition(double tol, short append) const {
  if (_reps.count == 0) return _ReportInvalid(kSource, __LINE__, "IsValidPosition.VertexHaveNoGeomRep", append);
  if (_reps.count == 1) return 0;
  KXDPoint3 p0(0, 0, 0);
  Get3DPosition(0, p0);
  int failed = 0;
  for (int j = 1; j < _reps.count; ++j) {
    KXGeomItem* g = _reps[j].Get();
    if (!g) continue;
    char const* key = nullptr;
    if (g->GetGeomDimension() != 0)
      key = "IsValidPosition.VertexHaveGeomRepsNotAPoint";
    else if (!g->_As<KXGeomPoint>().IsEqual(p0, tol))
      key = "IsValidPosition.VertexHaveTwoGeomRepsNotEqual";
    if (!key) continue;
    failed = _ReportInvalid(kSource, __LINE__, key, append);
    if (!append) return 1;
  }
  return failed;
}
