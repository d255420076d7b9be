#include "KXTop1Wire.h"

#include <cmath>

#include "KXError.h"
#include "KXGeomPointOnCrv.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"

KX_DEFINE_TYPE(KXTop1Wire, KXTop1Item)

namespace {

char const kSource[] = "KX.GM.Topology/Sources/KXTop1Wire";
constexpr double kTwoPi = 6.28318530717958647692;
// Closure is judged with a fixed tolerance, not the factory's resolution.
constexpr double kClosureTolerance = 0.1;

KXTop1Edge* EdgeOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Edge ? &item->_As<KXTop1Edge>() : nullptr;
}

KXTop1Vertex* VertexOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Vertex ? &item->_As<KXTop1Vertex>() : nullptr;
}

}  // namespace

KXTop1Wire::KXTop1Wire() { SetTopType(Wire); }

KXTop1Wire::KXTop1Wire(R<KXTop1Wire> const& source) { CopyItem(source); }

KXTop1Wire::~KXTop1Wire() { ClearWire(1); }

void KXTop1Wire::AddTopEdge(R<KXTop1Edge> const& edge, short orientation) {
  AddTopBorder(R<KXTop1Item>(edge), orientation, 0);
}

void KXTop1Wire::SetTopEdges(KXTList<R<KXTop1Item>> const& edges, KXTList<short> const& orientations) {
  SetTopBorder(edges, orientations);
}

void KXTop1Wire::GetTopEdge(int index, R<KXTop1Edge>& edge, short& orientation) const {
  R<KXTop1Item> b;
  GetTopBorder(index, b, orientation);
  edge = EdgeOf(b.Get());
}

void KXTop1Wire::GetSurfSupport(R<KXGeomSurf>& surface, short& orientation) const {
  KXGeomItem* s = _support.Get();
  surface = s && s->IsGeomType(KXGeomItem::Surface) ? &s->_As<KXGeomSurf>() : nullptr;
  orientation = _supportOrient;
}

void KXTop1Wire::SetSurfSupport(R<KXGeomSurf> const& surface, short orientation) {
  SetGeomSupport(R<KXGeomItem>(surface), orientation);
}

int KXTop1Wire::IsSurfSupp(R<KXGeomSurf> const& surface) const {
  return _support.Get() && _support.Get() == static_cast<KXGeomItem*>(surface.Get());
}

void KXTop1Wire::InvertWire() {
  InvertBorders();
  InvertGeomSupport();
}

R<KXTop1Vertex> KXTop1Wire::GetTopVertex(int index) const {
  if (index >= _borders.count) index = 0;
  R<KXTop1Edge> edge;
  short o = 0;
  GetTopEdge(index, edge, o);
  if (!edge.Get()) return nullptr;
  return VertexOf(edge->GetTopBorderItem(o == -1 ? 1 : 0));
}

void KXTop1Wire::GetTopVertices(KXTList<R<KXTop1Item>>& out) const {
  out.RemoveAll();
  if (_borders.count == 0) return;
  R<KXTop1Vertex> first, second;
  R<KXTop1Edge> edge;
  short o = 0;
  GetTopEdge(0, edge, o);
  if (edge.Get()) edge->GetVertices(first, second, o);
  out.Add(R<KXTop1Item>(first));
  for (int i = 0; i < _borders.count; ++i) {
    GetTopEdge(i, edge, o);
    first = nullptr;
    second = nullptr;
    if (edge.Get()) edge->GetVertices(first, second, o);
    out.Add(R<KXTop1Item>(second));
  }
}

void KXTop1Wire::GetPoints2DInfo(KXTList<KXDPoint2>& out) const {
  KXTList<R<KXTop1Item>> vertices;
  GetTopVertices(vertices);
  out.RemoveAll();
  R<KXGeomSurf> s;
  short so;
  GetSurfSupport(s, so);
  for (R<KXTop1Item> const& v : vertices) {
    KXDPoint2 p(0, 0);
    if (KXTop1Vertex* vx = VertexOf(v.Get())) vx->Get2DPosition(s, p);
    out.Add(p);
  }
}

void KXTop1Wire::GetPositionStart(KXDPoint2& point) const {
  R<KXGeomSurf> s;
  short so;
  GetSurfSupport(s, so);
  KXTop1Vertex* first = nullptr;
  if (_borders.count > 1 && _borderOrients.count > 1) {
    KXTop1Item* e = _borders[0].Get();
    short const o = _borderOrients[0];
    if (e && e->GetNbTopBorder() == 2) {
      if (o == -1)
        first = VertexOf(e->GetTopBorderItem(1));
      else if (o == 1)
        first = VertexOf(e->GetTopBorderItem(0));
    }
  }
  if (!first) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetPositionStart.NoFirstVertex") << GetDescription2();
    return;
  }
  first->Get2DPosition(s, point);
}

void KXTop1Wire::GetGeomCurve(int index, R<KXGeomCurve2D>& curve, double& tIn, double& tOut,
                              short& orientation) const {
  curve = nullptr;
  if (index < 0 || index >= _borders.count || index >= _borderOrients.count) return;
  KXTop1Item* e = _borders[index].Get();
  if (!e || e->GetNbTopBorder() <= 1) return;
  short const we = _borderOrients[index];
  R<KXGeomItem> rep;
  short o = 0;
  e->GetGeomRepOn(_support, rep, o);
  KXGeomItem* g = rep.Get();
  if (!g || !g->IsGeomType(KXGeomItem::Curve2D)) return;
  KXGeomCurve2D* c = &g->_As<KXGeomCurve2D>();
  double lo = 0, hi = 0;
  c->GetLimits(lo, hi);
  double const a = we * o == -1 ? hi : lo;
  double const b = we * o == -1 ? lo : hi;
  KXTop1Item* entry = e->GetTopBorderItem(we == -1 ? 1 : 0);
  KXTop1Item* exit = e->GetTopBorderItem(we == -1 ? 0 : 1);
  if (!entry || !exit) return;
  R<KXGeomItem> first, second;
  entry->GetGeomRepOn(rep, first, second);
  // Only points on the curve carry a parameter on it.
  auto onCurve = [](R<KXGeomItem>& p) {
    if (p.Get() && p->GetGeomType() != KXGeomItem::PointOnCrv) p = nullptr;
  };
  onCurve(first);
  onCurve(second);
  if (!first.Get()) return;
  double t = first->_As<KXGeomPointOnCrv>().GetT();
  if (second.Get() && t == b) t = second->_As<KXGeomPointOnCrv>().GetT();
  tIn = t;
  exit->GetGeomRepOn(rep, first, second);
  onCurve(first);
  onCurve(second);
  if (!first.Get()) return;
  t = first->_As<KXGeomPointOnCrv>().GetT();
  if (second.Get() && t == a) t = second->_As<KXGeomPointOnCrv>().GetT();
  tOut = t;
  orientation = static_cast<short>(o * we);
  curve = c;
}

void KXTop1Wire::GetGeomCurves2DInfo(KXTList<R<KXGeomItem>>& curves, KXTList<double>& parameters,
                                     KXTList<short>& orientations) const {
  int const n = _borders.count;
  curves.RemoveAll();
  parameters.RemoveAll();
  orientations.RemoveAll();
  for (int j = 0; j < n; ++j) {
    curves.Add(R<KXGeomItem>());
    parameters.Add(0.0);
    parameters.Add(0.0);
    orientations.Add(0);
  }
  for (int j = 0; j < n; ++j) {
    if (!EdgeOf(_borders[j].Get())) break;
    R<KXGeomCurve2D> c;
    double tIn = 0, tOut = 0;
    short o = 0;
    GetGeomCurve(j, c, tIn, tOut, o);
    curves[j] = R<KXGeomItem>(c);
    parameters[2 * j] = tIn;
    parameters[2 * j + 1] = tOut;
    orientations[j] = o;
  }
}

int KXTop1Wire::GetVertexDirection(R<KXTop1Vertex> const& vertex, KXDVector2& incoming,
                                   KXDVector2& outgoing) const {
  R<KXGeomSurf> s;
  short so;
  GetSurfSupport(s, so);
  if (!s.Get() || _borders.count == 0) return 1;
  R<KXTop1Edge> previous;
  short po = 0;
  GetTopEdge(_borders.count - 1, previous, po);
  for (int i = 0; i < _borders.count; ++i) {
    R<KXTop1Edge> current;
    short o = 0;
    GetTopEdge(i, current, o);
    if (current.Get()) {
      KXTop1Item* entry = current->GetTopBorderItem(o == -1 ? 1 : 0);
      if (entry && current->GetNbTopBorder() == 2 && entry == static_cast<KXTop1Item*>(vertex.Get()) &&
          previous.Get()) {
        R<KXGeomCurve2D> cp, cc;
        short pco = 0, cco = 0;
        previous->GetCurveRepOn(s, cp, pco);
        current->GetCurveRepOn(s, cc, cco);
        if (!cp.Get() || !cc.Get()) return 1;
        double y0, y, z, z1;
        previous->GetEdgeLimitOnCrv(R<KXGeomCurve>(cp), po, y0, y);
        current->GetEdgeLimitOnCrv(R<KXGeomCurve>(cc), o, z, z1);
        KXDPoint2 p;
        cp->Get2DDerivative(y, p, incoming, nullptr);
        if (po * pco == -1) incoming = -incoming;
        cc->Get2DDerivative(z, p, outgoing, nullptr);
        if (o * cco == -1) outgoing = -outgoing;
        return 0;
      }
    }
    previous = current;
    po = o;
  }
  return 1;
}

int KXTop1Wire::IsClosed() const {
  if (IsValidList(0)) return 0;
  if (_borders.count == 0) return 0;
  R<KXTop1Edge> edge;
  short o = 0;
  R<KXTop1Vertex> first, last, other;
  GetTopEdge(0, edge, o);
  if (edge.Get()) edge->GetVertices(first, other, o);
  GetTopEdge(_borders.count - 1, edge, o);
  if (edge.Get()) edge->GetVertices(other, last, o);
  if (!first.Get() || !last.Get()) return 0;
  return first->IsEqual(last, kClosureTolerance) ? 1 : 0;
}

int KXTop1Wire::ComputeSurfOrient() const {
  R<KXGeomSurf> s;
  short so = 0;
  GetSurfSupport(s, so);
  KXTList<KXDPoint2> points;
  for (int i = 0; i < _borders.count; ++i) {
    R<KXTop1Edge> edge;
    short o = 0;
    GetTopEdge(i, edge, o);
    R<KXGeomCurve2D> c;
    short co = 0;
    if (edge.Get()) edge->GetCurveRepOn(s, c, co);
    if (!c.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ComputeSurfOrient.InvalidWire_NoCurveOnSupport")
          << GetDescription2();
      return 0;
    }
    int const code = c->GetGeomType();
    int const steps = code == KXGeomItem::Line2D ? 1 : code == KXGeomItem::BSpline2D_Ellipse ? 2 : 5;
    KXTList<KXDPoint2> samples;
    for (int k = 0; k <= steps; ++k) {
      KXDPoint2 p(0, 0);
      (void)edge->GetPositionOn(steps == 5 ? k * 0.2 : double(k) / steps, s, p);
      samples.Add(p);
    }
    if (o == -1) samples.ReverseOrder();
    for (int k = 1; k < samples.count; ++k) points.Add(samples[k]);
  }
  if (points.count <= 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeSurfOrient.InvalidWire") << GetDescription2();
    return 0;
  }
  if (so == -1) points.ReverseOrder();
  points.Insert(0, points[points.count - 1]);
  KXDVector2 previous = (points[points.count - 1] - points[points.count - 2]).SafeNormalized();
  double sum = 0;
  for (int k = 1; k < points.count; ++k) {
    KXDVector2 d = (points[k] - points[k - 1]).SafeNormalized();
    sum += previous.GetAngle(d);
    previous = d;
  }
  return std::fabs(sum - kTwoPi) < 0.1 ? 1 : -1;
}

void KXTop1Wire::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  for (R<KXTop1Item> const& b : _borders) {
    if (KXTop1Edge* e = EdgeOf(b.Get())) {
      KXDBox eb;
      e->Get3DBox(eb);
      box += eb;
    }
  }
}

int KXTop1Wire::IsValid(short append) const {
  if (IsValidList(append) || IsValidBorders(Edge, append)) return 1;
  int failed = 0;
#define KX_REPORT(key)                                       \
  do {                                                       \
    failed = _ReportInvalid(kSource, __LINE__, key, append); \
    if (!append) return 1;                                   \
  } while (0)
  if (_borders.count == 1) KX_REPORT("IsValid.WireHaveLessThanTwoEdges");
  if (_reps.count) KX_REPORT("IsValid.WireHaveGeomRep");
  KXGeomItem* s = _support.Get();
  if (s && s->GetGeomDimension() != 2) KX_REPORT("IsValid.WireSupportIsNotASurface");
  if (s && s->IsGeomType(KXGeomItem::Surface)) {
    for (R<KXTop1Item> const& b : _borders) {
      KXTList<R<KXGeomItem>> on;
      b->GetGeomRepsOn(on, _support);
      if (on.count == 0) KX_REPORT("IsValid.WireNoCurveOnSupportForOneEdge");
    }
  }
  if (_borders.count > 1) {
    KXTDictionary<R<KXTop1Item>, int> uses;
    R<KXTop1Vertex> previousExit;
    for (int i = 0; i < _borders.count; ++i) {
      R<KXTop1Edge> edge;
      short o = 0;
      GetTopEdge(i, edge, o);
      R<KXTop1Vertex> entry, exit;
      if (edge.Get()) edge->GetVertices(entry, exit, o);
      for (R<KXTop1Vertex> const* v : {&entry, &exit}) {
        int found;
        int* count = uses.GetCreate(R<KXTop1Item>(*v), found);
        *count = found ? *count + 1 : 1;
      }
      if (i > 0 && entry.Get() != previousExit.Get()) KX_REPORT("IsValid.WireTwoFollowingEdgesNotConnected");
      previousExit = exit;
    }
    for (KXInteger k = 0; k < uses.GetCount(); ++k)
      if (uses.KeyAt(k).Get() && uses.ValueAt(k) > 2) KX_REPORT("IsValid.WireVertexUseMoreThan2Times");
  }
#undef KX_REPORT
  return failed;
}

void KXTop1Wire::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  if (KXGeomItem* s = _support.Get()) {
    out += u" : On ";
    out += _supportOrient == -1 ? u"-" : u"+";
    s->GetDescription(text);
    out += text;
  }
  out += u" : #";
  out += KXString::Format(int(_borders.count));
  out += u" Edges";
  if (_borders.count > 1) {
    auto edgeText = [&](int i) {
      KXString t = i < _borderOrients.count && _borderOrients[i] == -1 ? KXString(u"-") : KXString(u"+");
      KXString d;
      if (KXTop1Item* e = _borders[i].Get()) e->GetDescription(d);
      return t + d;
    };
    out += u", ";
    out += edgeText(0);
    out += u" -...-> ";
    out += edgeText(_borders.count - 1);
  }
  if (IsClosed()) out += u" CLOSED";
  out += u" ] ";
}
