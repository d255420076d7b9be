// The factory's topology creators: vertices and edges, wires, faces, solids
// of faces, solid sets and the small creators. The extrusion of faces into
// solids is in KXGMFactory_Extrude.cpp (same error source).

#include <cmath>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomCurve.h"
#include "KXGeomCurve2D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_CreateTop";

/// 1e-5 and pi, 2 pi as single-precision values.
double const kEpsF = static_cast<double>(1e-5f);
double const kPiF = static_cast<double>(static_cast<float>(M_PI));
double const kTwoPiF = static_cast<double>(static_cast<float>(2 * M_PI));

KXDVector2 Left(KXDVector2 const& v) { return KXDVector2(-v.y, v.x); }

/// Whether the first n points and codes make a wire: codes from -1 up, a
/// corner at both ends and on both sides of each arc centre, and no two
/// points (nor an arc's ends) closer than 0.01. A count above the list and
/// codes that make no curve (below -1) would leave a gap: refused.
bool ArePointsAndTypesFit(KXTList<KXDPoint2> const& points, KXTList<short> const& types, int n) {
  if (n > points.count) return false;
  for (int i = 0; i < n; ++i)
    if (types[i] < -1) return false;
  if (types[0] != 0 || types[n - 1] != 0) return false;
  for (int i = 1; i < n - 1; ++i) {
    if (types[i] != 1 && types[i] != -1) continue;
    if (types[i - 1] != 0 || types[i + 1] != 0) return false;
    if ((points[i + 1] - points[i - 1]).GetLength() < 0.01) return false;
  }
  for (int i = 1; i < n; ++i)
    if ((points[i] - points[i - 1]).GetLength() < 0.01) return false;
  return true;
}

/// An arc centre not as far from both ends (within 0.1) moves to the
/// middle of the chord's left half circle.
void CentreArcs(KXTList<KXDPoint2>& points, KXTList<short> const& types, int n) {
  for (int i = 1; i < n - 1; ++i) {
    if (types[i] != 1 && types[i] != -1) continue;
    KXDPoint2 const a = points[i - 1], b = points[i + 1];
    if (std::fabs((points[i] - a).GetLength() - (points[i] - b).GetLength()) <= 0.1) continue;
    KXDVector2 chord = b - a;
    double const h = chord.GetLength() / 2;
    if (h <= 0.01) continue;
    chord.Normalize();
    points[i] = KXDPoint2((a.x + b.x) / 2, (a.y + b.y) / 2) + Left(chord) * h;
  }
}

/// A curve of a wire from points and codes, with its points at the edge's
/// start and end and the edge's sense on it.
struct CurveAndEnds {
  R<KXGeomCurve> curve;
  R<KXGeomPointOnCrv> atStart, atEnd;
  short orient = 1;
};

CurveAndEnds LineBetween(KXGMFactory& factory, KXDPoint2 const& from, KXDPoint2 const& to,
                         R<KXGeomSurf> const& surface) {
  CurveAndEnds c;
  KXDVector2 d = to - from;
  double const length = d.GetLength();
  d.Normalize();
  KXGeomLine2D* line = new KXGeomLine2D(from, d, surface);
  c.curve = line;
  factory.AddGeomItem(R<KXGeomItem>(line));
  c.atStart = factory.CreatePointOnCrv(c.curve, 0);
  c.atEnd = factory.CreatePointOnCrv(c.curve, length);
  return c;
}

/// The arc about m from a to b, counter-clockwise for code 1, clockwise
/// for -1 (the circle then starts at b and the edge runs it backwards).
CurveAndEnds ArcBetween(KXGMFactory& factory, KXDPoint2 const& a, KXDPoint2 const& m, KXDPoint2 const& b,
                        int code, R<KXGeomSurf> const& surface) {
  CurveAndEnds c;
  double const radius = (b - m).GetLength();
  KXDVector2 u = a - m, w = b - m;
  u.Normalize();
  w.Normalize();
  KXGeomBSpline2D* circle = new KXGeomBSpline2D();
  KXDVector2 const& start = code == 1 ? u : w;
  // A circle that cannot be made stays empty, as the kernel reads it.
  (void)circle->CreateFromCircle(m, start, Left(start), radius, surface);
  c.curve = circle;
  factory.AddGeomItem(R<KXGeomItem>(circle));
  double t = 0;
  // Unprojected, the far end stays at the circle's start.
  (void)circle->ProjectOn(code == 1 ? b : a, t);
  R<KXGeomPointOnCrv> p0 = factory.CreatePointOnCrv(c.curve, 0);
  R<KXGeomPointOnCrv> pt = factory.CreatePointOnCrv(c.curve, t);
  c.atStart = code == 1 ? p0 : pt;
  c.atEnd = code == 1 ? pt : p0;
  c.orient = code == 1 ? 1 : -1;
  return c;
}

/// The B-spline of the given degree through the points from first to last.
CurveAndEnds SplineThrough(KXGMFactory& factory, KXTList<KXDPoint2> const& points, int first, int last, int degree,
                           R<KXGeomSurf> const& surface) {
  CurveAndEnds c;
  KXTList<KXDPoint2> control;
  for (int k = first; k <= last; ++k) control.Add(points[k]);
  KXGeomBSpline2D* spline = new KXGeomBSpline2D(control, KXTList<double>(), surface);
  c.curve = spline;
  factory.AddGeomItem(R<KXGeomItem>(spline));
  spline->ModifyDegree(degree);
  c.atStart = factory.CreatePointOnCrv(c.curve, 0);
  c.atEnd = factory.CreatePointOnCrv(c.curve, 1);
  return c;
}
}  // namespace

// ---------------------------------------------------------------------------
// Vertices and edges

R<KXTop1Vertex> KXGMFactory::CreateVertex_Empty() {
  R<KXTop1Vertex> v(new KXTop1Vertex());
  AddTopItem(R<KXTop1Item>(v.Get()));
  return v;
}

R<KXTop1Vertex> KXGMFactory::CreateVertex_FromPoint3D(KXDPoint3 const& position) {
  if (std::fabs(position.x) > 1e9 || std::fabs(position.y) > 1e9 || std::fabs(position.z) > 1e9) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateVertex_FromPoint3D.InvalidPoint");
    return nullptr;
  }
  KXTop1Vertex* vertex = new KXTop1Vertex();
  R<KXGeomItem> point(new KXGeomPoint3D(position));
  vertex->AddGeomRep(point, 0, 0);
  AddGeomItem(point);
  AddTopItem(R<KXTop1Item>(vertex));
  return R<KXTop1Vertex>(vertex);
}

R<KXTop1Edge> KXGMFactory::CreateEdge_Empty() {
  R<KXTop1Edge> e(new KXTop1Edge());
  AddTopItem(R<KXTop1Item>(e.Get()));
  return e;
}

R<KXTop1Edge> KXGMFactory::CreateEdge_FromVertices(R<KXTop1Vertex> const& start, R<KXTop1Vertex> const& end) {
  if (!start.Get() || !end.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromVertex.NullInput");
    return nullptr;
  }
  if (start->IsEqual(end, 0.1)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromVertex.CannotCreateATooSmallEdge");
    return nullptr;
  }
  // A vertex without a position would give a line without direction.
  if (!start->GetPointRep(0).Get() || !end->GetPointRep(0).Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromVertex.CreateGeomError");
    return nullptr;
  }
  KXDPoint3 p, q;
  start->Get3DPosition(0, p);
  end->Get3DPosition(0, q);
  KXDVector3 d = q - p;
  double const length = d.GetLength();
  if (!(length > 0)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromVertex.CreateGeomError");
    return nullptr;
  }
  d.Normalize();
  R<KXGeomLine> line(new KXGeomLine(p, d));
  AddGeomItem(R<KXGeomItem>(line.Get()));
  R<KXGeomPointOnCrv> p0 = CreatePointOnCrv(R<KXGeomCurve>(line.Get()), 0);
  R<KXGeomPointOnCrv> p1 = CreatePointOnCrv(R<KXGeomCurve>(line.Get()), length);
  start->AddPointOnCrvRep(p0, 0);
  end->AddPointOnCrvRep(p1, 0);
  KXTop1Edge* edge = new KXTop1Edge();
  edge->SetVertices(start, end);
  edge->AddCurveRep(R<KXGeomCurve>(line.Get()), 1);
  AddTopItem(R<KXTop1Item>(edge));
  return R<KXTop1Edge>(edge);
}

R<KXTop1Edge> KXGMFactory::CreateEdge_FromCurve2DOrVx(R<KXGeomCurve2D> const& curve, double t1,
                                                      R<KXTop1Vertex> const& start, double t2,
                                                      R<KXTop1Vertex> const& end) {
  KXGeomCurve2D* c = curve.Get();
  if (!c) return nullptr;
  KXDPoint2 a, b;
  c->Get2DPosition(t1, a);
  c->Get2DPosition(t2, b);
  if ((b - a).GetSquareLength() < 0.01) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromCurve2DOrVx.EdgeTooSmall");
    return nullptr;
  }
  short orient = 0;
  if (t2 - kEpsF > t1)
    orient = 1;
  else if (t2 < t1 - kEpsF)
    orient = -1;
  else {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromCurve2DOrVx.InputTvalEqual");
    return nullptr;
  }
  KXTop1Edge* edge = new KXTop1Edge();
  AddTopItem(R<KXTop1Item>(edge));
  edge->AddCurveRep(R<KXGeomCurve>(c), orient);
  auto vertexAt = [&](R<KXTop1Vertex> const& given, double t) {
    if (given.Get() && given->IsOnCrv2D(curve)) return given;
    R<KXGeomPointOnCrv> point = CreatePointOnCrv(R<KXGeomCurve>(c), t);
    KXTop1Vertex* v = new KXTop1Vertex();
    v->AddPointOnCrvRep(point, 0);
    AddTopItem(R<KXTop1Item>(v));
    return R<KXTop1Vertex>(v);
  };
  R<KXTop1Vertex> first = vertexAt(start, t1);
  edge->AddTopBorder(R<KXTop1Item>(first.Get()), 0, 0);
  R<KXTop1Vertex> last = vertexAt(end, t2);
  edge->AddTopBorder(R<KXTop1Item>(last.Get()), 0, 0);
  if (GetCheckFacto()) (void)edge->IsValidVertices(static_cast<double>(0.1f), 0);
  return R<KXTop1Edge>(edge);
}

R<KXTop1Edge> KXGMFactory::CreateEdge_FromCurves2D(R<KXGeomCurve2D> const& c1, double a, double b,
                                                   R<KXGeomCurve2D> const& c2, double c, double d) {
  if (!c1.Get() || !c2.Get()) return nullptr;
  if (std::fabs(a - b) < 1e-5 && std::fabs(c - d) < 1e-5) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromCurves2D.LengthInvalid");
    return nullptr;
  }
  KXDPoint3 a1, b1, a2, b2;
  c1->Get3DPosition(a, a1);
  c1->Get3DPosition(b, b1);
  c2->Get3DPosition(c, a2);
  c2->Get3DPosition(d, b2);
  if ((a2 - a1).GetSquareLength() > 0.01 || (b2 - b1).GetSquareLength() > 0.01) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromCurves2D.PointOnCrvNotInSamePosition");
    return nullptr;
  }
  if ((b1 - a1).GetSquareLength() < 0.01 || (b2 - a2).GetSquareLength() < 0.01) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromCurves2D.EdgeTooSmall");
    return nullptr;
  }
  R<KXGeomCurve> k1(c1.Get()), k2(c2.Get());
  R<KXGeomPointOnCrv> pa = CreatePointOnCrv(k1, a), pb = CreatePointOnCrv(k1, b);
  R<KXGeomPointOnCrv> pc = CreatePointOnCrv(k2, c), pd = CreatePointOnCrv(k2, d);
  KXTop1Vertex* start = new KXTop1Vertex();
  start->AddGeomRep(R<KXGeomItem>(pa.Get()), 1, 0);
  start->AddGeomRep(R<KXGeomItem>(pc.Get()), 1, 0);
  AddTopItem(R<KXTop1Item>(start));
  KXTop1Vertex* end = new KXTop1Vertex();
  end->AddGeomRep(R<KXGeomItem>(pb.Get()), 1, 0);
  end->AddGeomRep(R<KXGeomItem>(pd.Get()), 1, 0);
  AddTopItem(R<KXTop1Item>(end));
  KXTop1Edge* edge = new KXTop1Edge();
  edge->AddGeomRep(R<KXGeomItem>(c1.Get()), b > a ? 1 : -1, 0);
  edge->AddGeomRep(R<KXGeomItem>(c2.Get()), d > c ? 1 : -1, 0);
  edge->AddTopBorder(R<KXTop1Item>(start), 1, 0);
  edge->AddTopBorder(R<KXTop1Item>(end), 1, 0);
  AddTopItem(R<KXTop1Item>(edge));
  return R<KXTop1Edge>(edge);
}

namespace {
/// The part [a, b] of each curve representation of the source edge: the
/// curve, its orientation on the part and the part's parameters.
struct CurvePart {
  R<KXGeomCurve> curve;
  short orient;
  double ta, tb;
};

KXTList<CurvePart> PartsOf(KXTop1Edge const& edge, double a, double b) {
  KXTList<CurvePart> parts;
  for (int i = 0; i < edge.GetNbCurvesRep(); ++i) {
    short o = 0;
    R<KXGeomCurve> k = edge.GetCurveRep(i, o);
    if (!k.Get()) continue;
    double t0 = 0, t1 = 0;
    edge.GetEdgeLimitOnCrv(k, 1, t0, t1);
    double const ta = t0 + a * (t1 - t0), tb = t0 + b * (t1 - t0);
    parts.Add(CurvePart{k, static_cast<short>(tb > ta ? 1 : -1), ta, tb});
  }
  return parts;
}

bool BadFractions(double a, double b) { return std::fabs(a - b) < 1e-5 || a < -1e-10 || b > 1.0000000001 || a > b; }
}  // namespace

R<KXTop1Edge> KXGMFactory::CreateEdge_FromEdge(R<KXTop1Edge> const& edge, double a, double b) {
  KXTop1Edge* source = edge.Get();
  if (!source) return nullptr;
  if (BadFractions(a, b)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromEdge.Invalid_T_values");
    return nullptr;
  }
  KXTList<CurvePart> parts = PartsOf(*source, a, b);
  R<KXTop1Vertex> start = CreateVertex_Empty(), end = CreateVertex_Empty();
  KXTop1Edge* part = new KXTop1Edge();
  part->AddPolSidesFrom(edge);
  part->AddAllTypesFrom(edge);
  part->AddTopBorder(R<KXTop1Item>(start.Get()), 1, 0);
  part->AddTopBorder(R<KXTop1Item>(end.Get()), 1, 0);
  AddTopItem(R<KXTop1Item>(part));
  if (std::fabs(a) < 1e-5 && std::fabs(b - 1) < 1e-5) {
    part->CopyGeomInItem(edge);
    R<KXTop1Vertex> s0, s1;
    source->GetVertices(s0, s1, 1);
    if (s0.Get()) start->CopyGeomInItem(R<KXTop1Item>(s0.Get()));
    if (s1.Get()) end->CopyGeomInItem(R<KXTop1Item>(s1.Get()));
    return R<KXTop1Edge>(part);
  }
  for (CurvePart const& k : parts) {
    R<KXGeomPointOnCrv> pa = CreatePointOnCrv(k.curve, k.ta);
    start->AddGeomRep(R<KXGeomItem>(pa.Get()), 1, 0);
    R<KXGeomPointOnCrv> pb = CreatePointOnCrv(k.curve, k.tb);
    end->AddGeomRep(R<KXGeomItem>(pb.Get()), 1, 0);
    part->AddGeomRep(R<KXGeomItem>(k.curve.Get()), k.orient, 0);
  }
  return R<KXTop1Edge>(part);
}

R<KXTop1Edge> KXGMFactory::CreateEdge_FromEdgeAndVertices(R<KXTop1Edge> const& edge, double a, double b,
                                                          R<KXTop1Vertex> const& givenStart,
                                                          R<KXTop1Vertex> const& givenEnd) {
  KXTop1Edge* source = edge.Get();
  if (!source) return nullptr;
  if (BadFractions(a, b)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEdge_FromEdge.Invalid_T_values");
    return nullptr;
  }
  KXTList<CurvePart> parts = PartsOf(*source, a, b);
  bool const newStart = !givenStart.Get(), newEnd = !givenEnd.Get();
  R<KXTop1Vertex> start = newStart ? CreateVertex_Empty() : givenStart;
  R<KXTop1Vertex> end = newEnd ? CreateVertex_Empty() : givenEnd;
  KXTop1Edge* part = new KXTop1Edge();
  part->AddPolSidesFrom(edge);
  part->AddAllTypesFrom(edge);
  part->AddTopBorder(R<KXTop1Item>(start.Get()), 1, 0);
  part->AddTopBorder(R<KXTop1Item>(end.Get()), 1, 0);
  AddTopItem(R<KXTop1Item>(part));
  bool const fromStart = a < 1e-10, toEnd = b > 0.9999999999;
  if (fromStart && toEnd) part->CopyGeomInItem(edge);
  R<KXTop1Vertex> s0, s1;
  source->GetVertices(s0, s1, 1);
  if ((newStart || newEnd) && (fromStart || toEnd)) {
    if (newStart && fromStart && s0.Get()) start->CopyGeomInItem(R<KXTop1Item>(s0.Get()));
    if (newEnd && toEnd && s1.Get()) end->CopyGeomInItem(R<KXTop1Item>(s1.Get()));
  }
  if (!fromStart || !toEnd) {
    for (CurvePart const& k : parts) {
      R<KXGeomCurve2D> k2;
      k2.SafeSet(k.curve);
      if (!fromStart && !start->IsOnCrv2D(k2)) {
        R<KXGeomPointOnCrv> pa = CreatePointOnCrv(k.curve, k.ta);
        start->AddGeomRep(R<KXGeomItem>(pa.Get()), 1, 0);
      }
      if (!toEnd && !end->IsOnCrv2D(k2)) {
        R<KXGeomPointOnCrv> pb = CreatePointOnCrv(k.curve, k.tb);
        end->AddGeomRep(R<KXGeomItem>(pb.Get()), 1, 0);
      }
      part->AddGeomRep(R<KXGeomItem>(k.curve.Get()), k.orient, 0);
    }
  }
  return R<KXTop1Edge>(part);
}

KXTList<R<KXTop1Edge>> KXGMFactory::CreateEdges_FromPoints2D(KXTList<KXDPoint2> const& points,
                                                             KXTList<KXInteger> const& starts,
                                                             KXTList<KXInteger> const& ends) {
  KXTList<R<KXTop1Edge>> result;
  if (points.count < 2 || starts.count == 0 || starts.count != ends.count) return result;
  R<KXGeomSurf> plane(GetPlaneZ0());
  KXTList<R<KXTop1Vertex>> vertices;
  for (int i = 0; i < points.count; ++i) vertices.Add(CreateVertex_Empty());
  KXTList<R<KXGeomLine2D>> lines;
  for (int k = 0; k < starts.count; ++k) {
    int const s = starts[k], e = ends[k];
    if (s < 0 || s >= points.count || e < 0 || e >= points.count) return KXTList<R<KXTop1Edge>>();
    R<KXGeomLine2D> line = CreateLine2D(plane, points[s], points[e]);
    R<KXGeomPointOnCrv> p0, p1;
    if (line.Get()) {
      p0 = CreatePointOnCrv(R<KXGeomCurve>(line.Get()), 0);
      p1 = CreatePointOnCrv(R<KXGeomCurve>(line.Get()), (points[e] - points[s]).GetLength());
    }
    if (line.Get() && p0.Get() && p1.Get()) {
      vertices[s]->AddPointOnCrvRep(p0, 0);
      vertices[e]->AddPointOnCrvRep(p1, 0);
      lines.Add(line);
    } else {
      lines.Add(R<KXGeomLine2D>());
    }
  }
  for (int k = 0; k < starts.count; ++k) {
    if (!lines[k].Get()) continue;
    KXTop1Edge* edge = new KXTop1Edge();
    edge->AddGeomRep(R<KXGeomItem>(lines[k].Get()), 1, 0);
    edge->SetVertices(vertices[starts[k]], vertices[ends[k]]);
    result.Add(R<KXTop1Edge>(edge));
    AddTopItem(R<KXTop1Item>(edge));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Wires

R<KXTop1Wire> KXGMFactory::CreateWire_Empty() {
  R<KXTop1Wire> w(new KXTop1Wire());
  AddTopItem(R<KXTop1Item>(w.Get()));
  return w;
}

R<KXTop1Wire> KXGMFactory::CreateWire_FromEdges(KXTList<R<KXTop1Edge>>& edges, R<KXGeomSurf> const& surface,
                                                short sense) {
  for (int i = edges.count - 1; i >= 0; --i)
    if (!edges[i].Get()) edges.Remove(i);
  if (edges.count < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateWire_FromEdges.NotEnoughtEdges");
    return nullptr;
  }
  KXTList<short> senses;
  senses.Add(sense);
  R<KXTop1Vertex> s, e;
  edges[0]->GetVertices(s, e, 1);
  KXTop1Vertex* first = sense == -1 ? e.Get() : s.Get();
  KXTop1Vertex* current = sense == -1 ? s.Get() : e.Get();
  for (int i = 1; i < edges.count; ++i) {
    edges[i]->GetVertices(s, e, 1);
    if (current && s.Get() == current) {
      senses.Add(1);
      current = e.Get();
    } else if (current && e.Get() == current) {
      senses.Add(-1);
      current = s.Get();
    } else if (i == 1 && first && s.Get() == first) {
      senses[0] = static_cast<short>(-senses[0]);
      senses.Add(1);
      current = e.Get();
    } else if (i == 1 && first && e.Get() == first) {
      senses[0] = static_cast<short>(-senses[0]);
      senses.Add(-1);
      current = s.Get();
    } else {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateWire_FromEdges.NoConnectionBetweenEdges");
      return nullptr;
    }
  }
  KXTop1Wire* wire = new KXTop1Wire();
  wire->SetSurfSupport(surface, 1);
  for (int i = 0; i < edges.count; ++i) wire->AddTopEdge(edges[i], senses[i]);
  AddTopItem(R<KXTop1Item>(wire));
  return R<KXTop1Wire>(wire);
}

R<KXTop1Wire> KXGMFactory::CreateWire_FromCurve2D(KXTList<R<KXGeomCurve2D>> const& curves,
                                                  KXTList<double> const& starts, KXTList<double> const& ends) {
  int const n = curves.count;
  if (n != starts.count || n != ends.count || n < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateWire_FromCurve2D.WrongListLength");
    return nullptr;
  }
  if (!curves[0].Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateWire_FromCurve2D.InputError");
    return nullptr;
  }
  R<KXGeomSurf> support;
  curves[0]->GetSupportSurf(support);
  KXTList<R<KXGeomPointOnCrv>> startPoints, endPoints;
  KXTList<short> orients;
  for (int i = 0; i < n; ++i) {
    R<KXGeomCurve> k(curves[i].Get());
    startPoints.Add(CreatePointOnCrv(k, starts[i]));
    endPoints.Add(CreatePointOnCrv(k, ends[i]));
    orients.Add(static_cast<short>(ends[i] > starts[i] ? 1 : -1));
  }
  KXTop1Vertex* firstVertex = new KXTop1Vertex();
  firstVertex->AddPointOnCrvRep(startPoints[0], 0);
  firstVertex->AddPointOnCrvRep(endPoints[n - 1], 0);
  AddTopItem(R<KXTop1Item>(firstVertex));
  KXTList<R<KXTop1Edge>> edges;
  R<KXTop1Vertex> previous(firstVertex);
  for (int i = 0; i < n; ++i) {
    R<KXTop1Vertex> next(firstVertex);
    if (i + 1 < n) {
      KXTop1Vertex* v = new KXTop1Vertex();
      v->AddPointOnCrvRep(startPoints[i + 1], 0);
      v->AddPointOnCrvRep(endPoints[i], 0);
      AddTopItem(R<KXTop1Item>(v));
      next = v;
    }
    KXTop1Edge* edge = new KXTop1Edge();
    edge->SetVertices(previous, next);
    edge->AddCurveRep(R<KXGeomCurve>(curves[i].Get()), orients[i]);
    AddTopItem(R<KXTop1Item>(edge));
    edges.Add(R<KXTop1Edge>(edge));
    previous = next;
  }
  return CreateWire_FromEdges(edges, support, 1);
}

R<KXTop1Wire> KXGMFactory::CreateWire_FromCircle2D(KXDCircle const& circle, R<KXGeomSurf> surface) {
  if (!circle.IsValid()) return nullptr;
  if (!surface.Get()) surface = R<KXGeomSurf>(GetPlaneZ0());
  auto halfCircle = [&](double from, double to, R<KXGeomPointOnCrv>& p0, R<KXGeomPointOnCrv>& p1) {
    KXGeomBSpline2D* c = new KXGeomBSpline2D();
    (void)c->CreateFromCircle(circle.centre, KXDVector2(1, 0), KXDVector2(0, 1), circle.radius, surface);
    R<KXGeomCurve> k(c);
    AddGeomItem(R<KXGeomItem>(c));
    p0 = CreatePointOnCrv(k, from);
    p1 = CreatePointOnCrv(k, to);
    return k;
  };
  R<KXGeomPointOnCrv> a0, a1, b0, b1;
  R<KXGeomCurve> c1 = halfCircle(0, kPiF, a0, a1);
  R<KXGeomCurve> c2 = halfCircle(kPiF, kTwoPiF, b0, b1);
  KXTop1Vertex* v1 = new KXTop1Vertex();
  v1->AddPointOnCrvRep(a0, 0);
  v1->AddPointOnCrvRep(b1, 0);
  KXTop1Vertex* v2 = new KXTop1Vertex();
  v2->AddPointOnCrvRep(a1, 0);
  v2->AddPointOnCrvRep(b0, 0);
  AddTopItem(R<KXTop1Item>(v1));
  AddTopItem(R<KXTop1Item>(v2));
  KXTop1Edge* e1 = new KXTop1Edge();
  e1->SetVertices(v1, v2);
  e1->AddCurveRep(c1, 1);
  KXTop1Edge* e2 = new KXTop1Edge();
  e2->SetVertices(v2, v1);
  e2->AddCurveRep(c2, 1);
  AddTopItem(R<KXTop1Item>(e1));
  AddTopItem(R<KXTop1Item>(e2));
  KXTop1Wire* wire = new KXTop1Wire();
  wire->AddTopEdge(e1, 1);
  wire->AddTopEdge(e2, 1);
  wire->SetSurfSupport(surface, 1);
  AddTopItem(R<KXTop1Item>(wire));
  return R<KXTop1Wire>(wire);
}

R<KXTop1Wire> KXGMFactory::CreateWire_From2DPointsAndTypes(KXTList<KXDPoint2>& points, KXTList<short> const& types,
                                                           R<KXGeomSurf> surface, int count) {
  if (!surface.Get())
    surface = R<KXGeomSurf>(GetPlaneZ0());
  else if (!surface->IsPlane())
    return nullptr;
  if (!surface.Get()) return nullptr;
  if (points.count != types.count || points.count < 2) return nullptr;
  int const n = count >= 2 ? count : points.count;
  if (!ArePointsAndTypesFit(points, types, n)) return nullptr;
  CentreArcs(points, types, n);
  KXTop1Wire* wire = new KXTop1Wire();
  AddTopItem(R<KXTop1Item>(wire));
  R<KXTop1Vertex> first, current;
  int runStart = -1;  // first control point of a B-spline run
  for (int j = 1; j < n; ++j) {
    int const before = types[j - 1], now = types[j];
    if (now != 0) {
      if (now >= 2 && before == 0) runStart = j;
      continue;
    }
    // A corner ends the curve from the previous corner.
    CurveAndEnds c;
    if (before == 0)
      c = LineBetween(*this, points[j - 1], points[j], surface);
    else if (before == 1 || before == -1)
      c = ArcBetween(*this, points[j - 2], points[j - 1], points[j], before, surface);
    else if (before >= 2 && runStart > 0)
      c = SplineThrough(*this, points, runStart - 1, j, before, surface);
    if (!c.curve.Get()) continue;
    if (!first.Get()) {
      first = new KXTop1Vertex();
      AddTopItem(R<KXTop1Item>(first.Get()));
      current = first;
    }
    current->AddPointOnCrvRep(c.atStart, 0);
    KXTop1Vertex* end = new KXTop1Vertex();
    end->AddPointOnCrvRep(c.atEnd, 0);
    AddTopItem(R<KXTop1Item>(end));
    KXTop1Edge* edge = new KXTop1Edge();
    AddTopItem(R<KXTop1Item>(edge));
    edge->SetVertices(current, R<KXTop1Vertex>(end));
    edge->AddCurveRep(c.curve, c.orient);
    wire->AddTopEdge(R<KXTop1Edge>(edge), 1);
    current = end;
  }
  if (first.Get() && current.Get() != first.Get() && current->IsEqual(first, 0.1)) {
    // The wire closes: its last vertex stands for the first.
    current->AddPointRep(first->GetPointRep(0), 0);
    R<KXTop1Edge> firstEdge;
    short sense = 0;
    wire->GetTopEdge(0, firstEdge, sense);
    R<KXTop1Vertex> s, e;
    firstEdge->GetVertices(s, e, 1);
    firstEdge->SetVertices(current, e);
    // Unused once the first edge starts at the last vertex.
    (void)DelTopology(R<KXTop1Item>(first.Get()));
  }
  wire->SetSurfSupport(surface, 1);
  return R<KXTop1Wire>(wire);
}

R<KXTop1Wire> KXGMFactory::CreateWire_From2DPoints(KXTList<KXDPoint2>& points, R<KXGeomSurf> surface, int count) {
  KXTList<short> types;
  for (int i = 0; i < points.count; ++i) types.Add(0);
  return CreateWire_From2DPointsAndTypes(points, types, surface, count);
}

R<KXTop1Wire> KXGMFactory::CreateWire_FromWire(R<KXTop1Wire> const& wire) {
  KXTop1Wire* w = wire.Get();
  if (!w) return nullptr;
  KXTList<R<KXTop1Item>> items;
  KXTList<short> orients;
  w->GetTopEdges(items);
  w->GetTopEdgesOrient(orients);
  R<KXGeomSurf> surface;
  short sense = 0;
  w->GetSurfSupport(surface, sense);
  if (items.count == 0 || items.count != orients.count) return nullptr;
  KXTList<R<KXTop1Edge>> edges;
  for (R<KXTop1Item> const& item : items) edges.Add(R<KXTop1Edge>(item));
  R<KXTop1Wire> copy = CreateWire_FromEdges(edges, surface, orients[0]);
  if (copy.Get()) copy->SetSurfSupport(surface, sense);
  return copy;
}

// ---------------------------------------------------------------------------
// Faces and solids of faces

R<KXTop1Face> KXGMFactory::CreateFace_FromWires(R<KXTop1Wire> const& outer, KXTList<R<KXTop1Wire>> const& inners) {
  KXTop1Wire* o = outer.Get();
  if (!o) return nullptr;
  if (GetCheckFacto()) {
    if (o->IsValid2D(0) != 0 || !o->IsClosed()) return nullptr;
    for (R<KXTop1Wire> const& w : inners)
      if (!w.Get() || w->IsValid2D(0) != 0 || !w->IsClosed()) return nullptr;
  }
  KXTList<R<KXTop1Item>> all;
  for (R<KXTop1Wire> const& w : inners) all.Add(R<KXTop1Item>(w.Get()));
  all.Add(R<KXTop1Item>(o));
  if (all.count > 1) {
    (void)ReplaceIdenticalSurf(all);
    if (all.count != inners.count + 1 || !all[0].Get() || !all[0]->IsTopType(KXTop1Item::Wire)) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateFace_FromWires.ReplaceIdenticalSurf_KO");
      return nullptr;
    }
  }
  R<KXGeomSurf> surface;
  short sense = 0;
  o->GetSurfSupport(surface, sense);
  for (R<KXTop1Wire> const& w : inners) {
    if (!w.Get() || w->IsValid2D(0) != 0) return nullptr;
    R<KXGeomSurf> s;
    short ws = 0;
    w->GetSurfSupport(s, ws);
    if (s.Get() != surface.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateFace_FromWires.ReplaceIdenticalSurf_KO_SurfDifferent");
      return nullptr;
    }
    if (ws != sense) w->InvertSurfSupport();
  }
  KXTop1Face* face = new KXTop1Face();
  AddTopItem(R<KXTop1Item>(face));
  face->SetExternalLoop(outer);
  KXTList<R<KXTop1Item>> loops;
  for (R<KXTop1Wire> const& w : inners) loops.Add(R<KXTop1Item>(w.Get()));
  face->SetInternalLoops(loops);
  face->SetSurfRep(surface, sense);
  return R<KXTop1Face>(face);
}

R<KXTop1Face> KXGMFactory::CreateFace_FromSurfaceAndPolyline(R<KXGeomSurf> surface, KXTList<KXDPoint2> const& points) {
  if (!surface.Get()) {
    KXGeomItem* zero = GetGeomFromTag(0).Get();
    if (!zero || zero->GetGeomType() != KXGeomItem::Plane) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateFace_FromSurfaceAndPolyline.SurfaceRep_NULL");
      return nullptr;
    }
    surface = R<KXGeomSurf>(&zero->_As<KXGeomSurf>());
  }
  int const n = points.count;
  if (n < 3) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateFace_FromSurfaceAndPolyline.NotEnoughtPoints2D");
    return nullptr;
  }
  KXTList<R<KXGeomLine2D>> lines;
  for (int i = 0; i < n; ++i) {
    R<KXGeomLine2D> line = CreateLine2D(surface, points[i], points[(i + 1) % n]);
    if (!line.Get()) return nullptr;
    lines.Add(line);
  }
  KXTList<R<KXGeomPointOnCrv>> starts, endsOfPrevious;
  for (int j = 0; j < n; ++j) {
    R<KXGeomPointOnCrv> s = CreatePointOnCrv(R<KXGeomCurve>(lines[j].Get()), 0);
    if (!s.Get()) return nullptr;
    KXGeomLine2D* previous = lines[(j + n - 1) % n].Get();
    R<KXGeomPointOnCrv> e = CreatePointOnCrv(R<KXGeomCurve>(previous), previous->ProjectOn(points[j]));
    if (!e.Get()) return nullptr;
    starts.Add(s);
    endsOfPrevious.Add(e);
  }
  KXTList<R<KXTop1Vertex>> vertices;
  for (int i = 0; i < n; ++i) {
    KXTop1Vertex* v = new KXTop1Vertex();
    v->AddPointOnCrvRep(endsOfPrevious[i], 0);
    v->AddPointOnCrvRep(starts[i], 0);
    AddTopItem(R<KXTop1Item>(v));
    vertices.Add(R<KXTop1Vertex>(v));
  }
  KXTList<R<KXTop1Edge>> edges;
  for (int i = 0; i < n; ++i) {
    KXTop1Edge* e = new KXTop1Edge();
    e->AddCurveRep(R<KXGeomCurve>(lines[i].Get()), 1);
    e->SetVertices(vertices[i], vertices[(i + 1) % n]);
    AddTopItem(R<KXTop1Item>(e));
    edges.Add(R<KXTop1Edge>(e));
  }
  R<KXTop1Wire> wire = CreateWire_FromEdges(edges, surface, 1);
  if (!wire.Get()) return nullptr;
  return CreateFace_FromWires(wire, KXTList<R<KXTop1Wire>>());
}

R<KXTop1Face> KXGMFactory::CreateFace_From3DPolyline(KXTList<KXDPoint3> const& points) {
  if (points.count <= 2) return nullptr;
  R<KXGeomPlane> plane = CreatePlane(points[0], points[1], points[2]);
  if (!plane.Get()) return nullptr;
  KXTList<KXDPoint2> projected;
  KXGeomSurf const& surface = *plane.Get();
  for (KXDPoint3 const& p : points) projected.Add(surface.ProjectOn(p, 1));
  return CreateFace_FromSurfaceAndPolyline(R<KXGeomSurf>(plane.Get()), projected);
}

R<KXTop1Face> KXGMFactory::CreateFace_FromSurfaceAndPolyline(R<KXGeomSurf> surface, KXTList<KXDPoint3> const& points,
                                                             int retry) {
  if (points.count <= 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateFace_FromSurfaceAndPolyline.iListPt3DEmpty");
    return nullptr;
  }
  if (!surface.Get()) {
    KXGeomItem* zero = GetGeomFromTag(0).Get();
    if (zero && zero->IsGeomType(KXGeomItem::Surface)) surface = R<KXGeomSurf>(&zero->_As<KXGeomSurf>());
  }
  if (!surface.Get()) return CreateFace_FromSurfaceAndPolyline(surface, KXTList<KXDPoint2>());
  KXTList<KXDPoint2> projected;
  for (KXDPoint3 const& p : points) projected.Add(surface->ProjectOn(p, 0));
  R<KXTop1Face> face = CreateFace_FromSurfaceAndPolyline(surface, projected);
  if (face.Get() && face->IsValid(0) == 0) return face;
  if (face.Get()) (void)DelTopology(R<KXTop1Item>(face.Get()));
  if (!retry) return nullptr;
  projected.ReverseOrder();
  face = CreateFace_FromSurfaceAndPolyline(surface, projected);
  if (face.Get() && face->IsValid(0) == 0) return face;
  if (face.Get()) (void)DelTopology(R<KXTop1Item>(face.Get()));
  return nullptr;
}

R<KXTop1Face> KXGMFactory::CreateFace_FromCurve2D(KXTList<R<KXGeomCurve2D>> const& curves,
                                                  KXTList<double> const& starts, KXTList<double> const& ends) {
  R<KXTop1Wire> wire = CreateWire_FromCurve2D(curves, starts, ends);
  if (!wire.Get()) return nullptr;
  R<KXGeomSurf> surface;
  short sense = 0;
  wire->GetSurfSupport(surface, sense);
  KXTop1Face* face = new KXTop1Face();
  AddTopItem(R<KXTop1Item>(face));
  face->SetExternalLoop(wire);
  face->SetSurfRep(surface, 1);
  return R<KXTop1Face>(face);
}

R<KXTop1Solid> KXGMFactory::CreateSolid_FromFaces(KXTList<R<KXTop1Face>> const& faces) {
  if (faces.count == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateSolid_FromFaces.NotEnoughtFaceInList");
    return nullptr;
  }
  KXTop1Shell* shell = new KXTop1Shell();
  for (R<KXTop1Face> const& f : faces) shell->AddFace(f);
  AddTopItem(R<KXTop1Item>(shell));
  KXTop1Solid* solid = new KXTop1Solid();
  solid->SetShell(R<KXTop1Shell>(shell));
  AddTopItem(R<KXTop1Item>(solid));
  solid->PutContainer();
  return R<KXTop1Solid>(solid);
}

// ---------------------------------------------------------------------------
// Solid sets and small creators

R<KXTop1SolidSet> KXGMFactory::CreateSolidSet_Empty() {
  R<KXTop1SolidSet> set(new KXTop1SolidSet());
  AddTopItem(R<KXTop1Item>(set.Get()));
  return set;
}

R<KXTop1SolidSet> KXGMFactory::CreateSolidSet_FromSolids(KXTList<R<KXTop1Solid>> const& solids) {
  R<KXTop1SolidSet> set = CreateSolidSet_Empty();
  if (set.Get() && solids.count > 0) {
    KXTList<R<KXTop1Item>> list;
    for (R<KXTop1Solid> const& s : solids) list.Add(R<KXTop1Item>(s.Get()));
    set->SetSolids(list);
  }
  return set;
}

R<KXTop1SolidSet> KXGMFactory::CreateSolidSet_FromSolid(R<KXTop1Solid> const& solid) {
  KXTList<R<KXTop1Solid>> list;
  list.Add(solid);
  return CreateSolidSet_FromSolids(list);
}

R<KXTop1Vertex> KXGMFactory::CreateVertex_FromVxOn(R<KXTop1Vertex> const& vertex, R<KXGeomItem> const& support,
                                                   int duplicate) {
  if (!vertex.Get()) return nullptr;
  R<KXTop1Vertex> copy;
  if (duplicate) {
    copy = R<KXTop1Vertex>(SmartTopDuplicate(R<KXTop1Item>(vertex.Get()), 1, 0));
  } else {
    copy = new KXTop1Vertex(vertex);
    AddTopItem(R<KXTop1Item>(copy.Get()));
  }
  if (!copy.Get()) return nullptr;
  copy->SetContainer(nullptr);
  KXTList<R<KXGeomItem>> reps;
  copy->GetGeomRepsOn2(reps, support);
  KXTList<short> orients;
  for (int i = 0; i < reps.count; ++i) orients.Add(0);
  copy->SetGeomRep(reps, orients);
  return copy;
}
