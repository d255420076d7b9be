#include "KXTop1Edge.h"

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXTop1Vertex.h"

KX_DEFINE_TYPE(KXTop1Edge, KXTop1Item)

namespace {

char const kSource[] = "KX.GM.Topology/Sources/KXTop1Edge";
constexpr double kPi = 3.14159265358979323846;
// The step inside the faces when the normals agree at the edge: 0.1 as a
// single-precision constant.
constexpr double kInsideStep = static_cast<double>(0.1f);

double Clamp01(double u) { return u < 0 ? 0 : (u > 1 ? 1 : u); }

bool Is2DCurveCode(int code) {
  return code == KXGeomItem::Line2D || (code >= KXGeomItem::BSpline2D_Line && code <= KXGeomItem::BSpline2D_Ellipse) ||
         code == KXGeomItem::BSpline2D;
}

bool Is3DCurveCode(int code) {
  return code == KXGeomItem::Line || (code >= KXGeomItem::BSpline_Line && code <= KXGeomItem::BSpline_Ellipse) ||
         code == KXGeomItem::BSpline;
}

KXGeomCurve* AsCurve(KXGeomItem* g) { return g && g->GetGeomDimension() == 1 ? &g->_As<KXGeomCurve>() : nullptr; }

}  // namespace

KXTop1Edge::KXTop1Edge() { SetTopType(Edge); }

KXTop1Edge::KXTop1Edge(R<KXTop1Edge> const& source) { CopyItem(source); }

KXTop1Edge::~KXTop1Edge() { ClearEdge(1); }

// ---------------------------------------------------------------------------
// Vertices

namespace {
KXTop1Vertex* VertexOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Vertex ? &item->_As<KXTop1Vertex>() : nullptr;
}
}  // namespace

void KXTop1Edge::GetVertices(R<KXTop1Vertex>& first, R<KXTop1Vertex>& second, short orientation) const {
  if (_borders.count != 2) {
    first = nullptr;
    second = nullptr;
    return;
  }
  int const a = orientation == -1 ? 1 : 0;
  first = VertexOf(_borders[a].Get());
  second = VertexOf(_borders[1 - a].Get());
}

void KXTop1Edge::GetStartVertex(R<KXTop1Vertex>& out) const {
  out = _borders.count == 2 ? VertexOf(_borders[0].Get()) : nullptr;
}

void KXTop1Edge::GetEndVertex(R<KXTop1Vertex>& out) const {
  out = _borders.count == 2 ? VertexOf(_borders[1].Get()) : nullptr;
}

void KXTop1Edge::SetVertices(R<KXTop1Vertex> const& start, R<KXTop1Vertex> const& end) {
  if (_borders.count == 2 && _borderOrients.count == 2 && start.Get() && end.Get()) {
    R<KXTop1Item> s(start), e(end);
    for (R<KXTop1Item> const& b : _borders)
      if (KXTop1Item* p = b.Get()) p->DecrementRef();
    _borders[0] = s;
    _borders[1] = e;
    s->IncrementRef();
    e->IncrementRef();
    _borderOrients[0] = 0;
    _borderOrients[1] = 0;
    return;
  }
  R<KXTop1Item> s(start), e(end);
  RemoveTopBorders();
  AddTopBorder(s, 0, 0);
  AddTopBorder(e, 0, 0);
}

int KXTop1Edge::IsFirstVertex(R<KXTop1Vertex> const& vertex) const {
  return _borders.count >= 1 && _borders[0].IsSame(vertex);
}

int KXTop1Edge::IdemVx(R<KXTop1Edge> const& other) const {
  KXTop1Edge const* o = other.Get();
  if (!o || _borders.count != 2 || o->_borders.count != 2) return 0;
  KXTop1Item *s = _borders[0].Get(), *e = _borders[1].Get();
  KXTop1Item *os = o->_borders[0].Get(), *oe = o->_borders[1].Get();
  if (!s || !e || !os || !oe) return 0;
  if (s->GetTopTag() == os->GetTopTag() && e->GetTopTag() == oe->GetTopTag()) return s == os && e == oe ? 1 : 0;
  if (s->GetTopTag() == oe->GetTopTag() && e->GetTopTag() == os->GetTopTag()) return s == oe && e == os ? -1 : 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Curve representations

void KXTop1Edge::AddCurveRep(R<KXGeomCurve> const& curve, short orientation) {
  AddGeomRep(R<KXGeomItem>(curve), orientation, 0);
}

void KXTop1Edge::AddCurve2DRep(R<KXGeomCurve2D> const& curve, short orientation) {
  AddGeomRep(R<KXGeomItem>(curve), orientation, 0);
}

void KXTop1Edge::SetCurveRepList(KXTList<R<KXGeomItem>> const& curves, KXTList<short> const& orientations) {
  SetGeomRep(curves, orientations);
}

R<KXGeomCurve> KXTop1Edge::GetCurveRep(int index, short& orientation) const {
  R<KXGeomItem> g = GetGeomRep(index, orientation);
  return AsCurve(g.Get());
}

void KXTop1Edge::GetSurfOn(int index, R<KXGeomSurf>& surface) const {
  KXGeomItem* g = GetGeomRepItem(index);
  if (!g) return;
  g->GetSupportSurf(surface);
}

void KXTop1Edge::GetCurveRepOn(R<KXGeomSurf> const& surface, R<KXGeomCurve2D>& curve, short& orientation) const {
  R<KXGeomItem> r;
  GetGeomRepOn(R<KXGeomItem>(surface), r, orientation);
  KXGeomItem* g = r.Get();
  curve = g && g->IsGeomType(KXGeomItem::Curve2D) ? &g->_As<KXGeomCurve2D>() : nullptr;
}

int KXTop1Edge::GetCurveIndRepOn(R<KXGeomSurf> const& surface) const {
  R<KXGeomItem> s(surface);
  for (int i = 0; i < 2; ++i)
    if (KXGeomItem* g = GetGeomRepItem(i); g && g->IsSupport(s)) return i;
  return -1;
}

int KXTop1Edge::IsOn(R<KXGeomSurf> const& surface) const {
  R<KXGeomItem> s(surface);
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* g = r.Get(); g && (g->IsSupport(s) || g->IsSupportLevel2(s))) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Parameters

void KXTop1Edge::GetEdgeLimitOnCrv(R<KXGeomCurve> const& curve, short orientation, double& t0, double& t1) const {
  t0 = -1e9;
  t1 = 1e9;
  KXGeomCurve const* c = curve.Get();
  if (!c) return;
  c->GetLimits(t0, t1);
  R<KXTop1Vertex> start, end;
  GetVertices(start, end, 1);
  if (!start.Get() || !end.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetEdgeLimitOnCrv.EdgeCrvInvalid") << GetDescription2();
    return;
  }
  double s1, s2, e1, e2;
  start->GetTOnCrv(curve, s1, s2);
  end->GetTOnCrv(curve, e1, e2);
  double a, b;
  if (orientation == -1) {
    t1 = s1;
    t0 = e1;
    a = e2;
    b = s2;
  } else {
    t0 = s1;
    t1 = e1;
    a = s2;
    b = e2;
  }
  // A vertex with two points on the curve sits at its seam: the lower limit
  // takes the first parameter and the upper one the last.
  if (a > -1e9) t0 = std::min(t0, a);
  if (b > -1e9) t1 = std::max(t1, b);
  if (t0 < -1e9 || t1 < -1e9)
    KXError::SetNonSystemError(kSource, __LINE__, "GetEdgeLimitOnCrv.EdgeCrvInvalid") << GetDescription2();
  double c0, c1;
  if (c->IsClosed(c0, c1) && t0 > t1) {
    if (t0 > c1 - 1e-5)
      t0 -= c1 - c0;
    else if (t1 < c0 + 1e-5)
      t1 += c1 - c0;
  }
}

double KXTop1Edge::GetTOnEdge(R<KXGeomCurve> const& curve, double t) const {
  short const o = GetGeomRepOrient(R<KXGeomItem>(curve));
  if (o == 0) return -999;
  double t0, t1;
  GetEdgeLimitOnCrv(curve, o, t0, t1);
  double c0 = 0, c1 = 0;
  bool const closed = curve->IsClosed(c0, c1) != 0;
  if (t1 > t0) {
    if (closed) {
      if (t < t0 - 1e-5 && t < c0 + 1e-5)
        t = c1;
      else if (t > t1 + 1e-5 && t > c1 - 1e-5)
        t = c0;
    }
    double u = (t - t0) / (t1 - t0);
    return o == -1 ? 1 - u : u;
  }
  // Coinciding limits give no direction to measure along.
  if (t1 == t0) return 0;
  if (closed) {
    if (t < t1 - 1e-5 && t < c0 + 1e-5)
      t = c1;
    else if (t > t0 + 1e-5 && t > c1 - 1e-5)
      t = c0;
  }
  return 1 - (t - t1) / (t0 - t1);
}

void KXTop1Edge::Get3DPosition(double u, KXDPoint3& point, int index) const {
  double f = Clamp01(u);
  short o = 0;
  R<KXGeomCurve> curve = GetCurveRep(index, o);
  if (!curve.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Get3DPosition.NoCurve") << GetDescription2();
    return;
  }
  double t0, t1;
  GetEdgeLimitOnCrv(curve, o, t0, t1);
  if (o == -1) f = 1 - f;
  curve->Get3DPosition(t0 + (t1 - t0) * f, point);
}

void KXTop1Edge::GetDerivative(double u, KXDPoint3& point, KXDVector3& tangent) const {
  double const f = Clamp01(u);
  short o = 0;
  R<KXGeomCurve> curve = GetCurveRep(0, o);
  if (!curve.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetDerivative.NoCurve") << GetDescription2();
    return;
  }
  double t0, t1;
  GetEdgeLimitOnCrv(curve, 1, t0, t1);
  curve->GetDerivative(t0 + (t1 - t0) * f, point, tangent, nullptr);
  if (o == -1) tangent = -tangent;
}

int KXTop1Edge::GetPositionOn(double u, R<KXGeomSurf> const& surface, KXDPoint2& point) const {
  if (u < 1e-10 || u > 0.9999999999) {
    R<KXTop1Vertex> start, end;
    GetVertices(start, end, 1);
    KXTop1Vertex* v = u < 1e-10 ? start.Get() : end.Get();
    if (!v) return 0;
    v->Get2DPosition(surface, point);
    return 1;
  }
  R<KXGeomCurve2D> curve;
  short o = 0;
  GetCurveRepOn(surface, curve, o);
  if (!curve.Get() || !curve->IsCurve2D()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetPositionOn.NoCurveOn") << GetDescription2();
    return 0;
  }
  double t0, t1;
  GetEdgeLimitOnCrv(R<KXGeomCurve>(curve), 1, t0, t1);
  curve->Get2DPosition(curve->GetTBetween(t0, t1, o, u), point);
  return 1;
}

int KXTop1Edge::GetDerivativeOn(double u, R<KXGeomSurf> const& surface, KXDPoint2& point,
                                KXDVector2& derivative) const {
  R<KXGeomCurve2D> curve;
  short o = 0;
  GetCurveRepOn(surface, curve, o);
  double const f = Clamp01(u);
  if (!curve.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetPositionOn.NoCurveOn") << GetDescription2();
    return 0;
  }
  double t0, t1;
  GetEdgeLimitOnCrv(R<KXGeomCurve>(curve), 1, t0, t1);
  curve->Get2DDerivative(t0 + (t1 - t0) * f, point, derivative, nullptr);
  if (t0 > t1) derivative = KXDVector2(-derivative.x, -derivative.y);
  return 1;
}

int KXTop1Edge::ProjectOn(KXDPoint2 const& point, R<KXGeomSurf> const& surface, double& u) const {
  R<KXGeomCurve2D> curve;
  short o = 0;
  GetCurveRepOn(surface, curve, o);
  if (!curve.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProjectOn.NoCurveOn") << GetDescription2();
    u = -999;
    return 0;
  }
  double t = 0;
  (void)curve->ProjectOn(point, t);
  u = GetTOnEdge(R<KXGeomCurve>(curve), t);
  return 1;
}

int KXTop1Edge::IsLine3D() const {
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (!g) continue;
    int const code = g->GetGeomType();
    if (code == KXGeomItem::Line2D) {
      KXGeomItem* s = g->GetSupportItem();
      if (s && s->GetGeomType() == KXGeomItem::Plane) return 1;
    } else if (code == KXGeomItem::Line) {
      return 1;
    } else if (code == KXGeomItem::Curve && g->_As<KXGeomCurve>().IsLine3D()) {
      return 1;
    }
  }
  return 0;
}

void KXTop1Edge::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  if (IsLine3D()) {
    R<KXTop1Vertex> start, end;
    GetVertices(start, end, 1);
    KXDBox vb;
    if (start.Get()) {
      start->Get3DBox(vb);
      box += vb;
    }
    if (end.Get()) {
      end->Get3DBox(vb);
      box += vb;
    }
    return;
  }
  if (_reps.count == 0) {
    box = KXDBox(KXDPoint3(-1e9, -1e9, -1e9), KXDPoint3(1e9, 1e9, 1e9));
    return;
  }
  short o = 0;
  R<KXGeomCurve> curve = GetCurveRep(0, o);
  if (!curve.Get()) return;
  double t0, t1;
  GetEdgeLimitOnCrv(curve, 1, t0, t1);
  curve->Get3DBox(t0, t1, box);
}

int KXTop1Edge::GetConvexity(double u, short orientation1, short orientation2, short side) const {
  R<KXGeomSurf> s1, s2;
  GetSurfOn(0, s1);
  GetSurfOn(1, s2);
  if (!s1.Get() || !s2.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetConvexity.NotEnoughtCurve2D") << GetDescription2();
    return 999;
  }
  KXDPoint2 p1, p2;
  KXDVector2 d1, d2;
  (void)GetDerivativeOn(u, s1, p1, d1);
  (void)GetDerivativeOn(u, s2, p2, d2);
  KXDVector3 tangent;
  s1->ConvertVector2D(p1, d1, tangent);
  KXDPoint3 q1, q2;
  KXDVector3 n1, n2;
  auto normals = [&](KXDPoint2 const& a, KXDPoint2 const& b) {
    s1->GetDerivative(a.x, a.y, q1, n1, nullptr);
    s2->GetDerivative(b.x, b.y, q2, n2, nullptr);
    if (orientation1 == -1) n1 = -n1;
    if (orientation2 == -1) n2 = -n2;
  };
  normals(p1, p2);
  double g = n1.GetAngle_0_2PI(n2, tangent);
  if (g < 1e-5) {
    // Tangent faces: compare the normals a little inside each face.
    KXDVector3 b1 = tangent.Cross(n1), b2 = tangent.Cross(n2);
    if (side == 0)
      b1 = -b1;
    else
      b2 = -b2;
    b1 = b1.SafeNormalized();
    b2 = b2.SafeNormalized();
    KXDPoint2 m1, m2;
    KXDVector2 w1, w2;
    s1->ProjectOn(q1, b1, m1, w1, 1);
    s2->ProjectOn(q2, b2, m2, w2, 1);
    w1 = w1.SafeNormalized();
    w2 = w2.SafeNormalized();
    m1 = m1 + w1 * kInsideStep;
    m2 = m2 + w2 * kInsideStep;
    normals(m1, m2);
    g = n1.GetAngle_0_2PI(n2, tangent);
    if (g < 1e-5) return 0;
  }
  if (side == 1) g = 2 * kPi - g;
  return g >= kPi + 1e-5 ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Validity and description

int KXTop1Edge::IsValid(short append) const {
  int failed = 0;
  if (IsValidList(append)) {
    if (!append) return 1;
    failed = 1;
  }
#define KX_REPORT(key)                                       \
  do {                                                       \
    failed = _ReportInvalid(kSource, __LINE__, key, append); \
    if (!append) return 1;                                   \
  } while (0)
  if (_reps.count == 0) KX_REPORT("IsValid.NoGeomRep");
  if (_borders.count != 2) KX_REPORT("IsValid.NoTwoVertices");
  for (R<KXTop1Item> const& b : _borders)
    if (!b.Get() || b->GetTopType() != Vertex) KX_REPORT("IsValid.BorderWrongType");
  bool has2D = false, has3D = false;
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (!g || g->GetGeomDimension() != 1) KX_REPORT("IsValid.GeomRepWrongDim");
    if (!g) continue;
    if (g->GetGeomDimension() == 1) {
      has2D |= Is2DCurveCode(g->GetGeomType());
      has3D |= Is3DCurveCode(g->GetGeomType());
    }
    for (R<KXTop1Item> const& b : _borders) {
      KXTop1Item* v = b.Get();
      if (!v) continue;
      KXTList<R<KXGeomItem>> on;
      v->GetGeomRepsOn(on, r);
      if (on.count == 0) KX_REPORT("IsValid.VertexBorderNotOnOneCurveRep");
    }
  }
  if (has2D && has3D) KX_REPORT("IsValid.EdgeCurveRepBoth2DAnd3D");
  if (!has2D && !has3D) KX_REPORT("IsValid.EdgeCurveRepNot2DOr3D");
#undef KX_REPORT
  return failed;
}

int KXTop1Edge::IsValidVertices(double tolerance, short append) const {
  R<KXTop1Vertex> start, end;
  GetVertices(start, end, 1);
  if (!start.Get() || !end.Get()) return 0;
  if (start->IsEqual(end, tolerance)) return _ReportInvalid(kSource, __LINE__, "IsValid.VertexConfused", append);
  return 0;
}

int KXTop1Edge::IsValidGeometry(double tolerance, short append) const {
  KXDPoint3 p0(0, 0, 0), pm(0, 0, 0), p1(0, 0, 0);
  Get3DPosition(0, p0, 0);
  Get3DPosition(0.5, pm, 0);
  Get3DPosition(1, p1, 0);
  double const tol2 = tolerance * tolerance;
  if ((p1 - p0).GetSquareLength() < tol2 || (pm - p0).GetSquareLength() < tol2 / 2 ||
      (p1 - pm).GetSquareLength() < tol2 / 2)
    return _ReportInvalid(kSource, __LINE__, "IsValid.EdgeTooSmall", append);
  int faults = 0;
  for (int i = 0; i < _reps.count; ++i) {
    KXGeomItem* g = _reps[i].Get();
    if (!g) continue;
    if (g->GetGeomType() == KXGeomItem::Line2D) {
      double t0, t1;
      GetEdgeLimitOnCrv(R<KXGeomCurve>(AsCurve(g)), i < _repOrients.count ? _repOrients[i] : 0, t0, t1);
      if (t0 > t1 - 1e-5) ++faults;
    }
    if (i > 0) {
      KXDPoint3 q0(0, 0, 0), qm(0, 0, 0), q1(0, 0, 0);
      Get3DPosition(0, q0, i);
      Get3DPosition(0.5, qm, i);
      Get3DPosition(1, q1, i);
      faults += (q0 - p0).GetSquareLength() > tol2;
      faults += (qm - pm).GetSquareLength() > 100 * tol2;
      faults += (q1 - p1).GetSquareLength() > tol2;
    }
  }
  if (faults) return _ReportInvalid(kSource, __LINE__, "IsValid.EdgeGeometryRepNotConsistent", append);
  return 0;
}

void KXTop1Edge::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  out += u" : #";
  out += KXString::Format(int(_reps.count));
  out += u" GeomRep";
  if (_reps.count) {
    out += u" :{ ";
    for (int i = 0; i < _reps.count; ++i) {
      if (i) out += u" , ";
      out += _repOrients.count && i < _repOrients.count && _repOrients[i] == -1 ? u"-" : u"+";
      KXString d;
      if (KXGeomItem* g = _reps[i].Get()) g->GetDescription(d);
      out += d;
    }
    out += u" } ";
  }
  R<KXTop1Vertex> start, end;
  GetVertices(start, end, 1);
  if (start.Get() && end.Get()) {
    out += u", ";
    start->KXTop1Item::GetDescription(text);
    out += text;
    out += u" --> ";
    end->KXTop1Item::GetDescription(text);
    out += text;
  }
  out += u" ] ";
}
