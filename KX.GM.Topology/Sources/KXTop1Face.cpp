#include "KXTop1Face.h"

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

KX_DEFINE_TYPE(KXTop1Face, KXTop1Item)

namespace {

char const kSource[] = "KX.GM.Topology/Sources/KXTop1Face";
constexpr double kTwoPi = 6.283185307179586;
// The classification's ray: parallel to no axis, with its inverse components
// for the box test of line segments.
KXDVector2 const kRay(0.5477225575051661, 0.8366600265340756);
constexpr double kRayInvX = 1.8257418583505538;
constexpr double kRayInvY = 1.1952286093343936;

KXTop1Wire* WireOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Wire ? &item->_As<KXTop1Wire>() : nullptr;
}

KXTop1Edge* EdgeOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Edge ? &item->_As<KXTop1Edge>() : nullptr;
}

double Distance2(KXDPoint2 const& a, KXDPoint2 const& b) { return (a - b).GetSquareLength(); }

/// The winding test of a face without holes whose curves are all lines: 1
/// inside, -1 outside, 0 on a vertex or an edge (boundary).
int InOutByWinding(KXTop1Face const& face, KXDPoint2 const& point, R<KXTop1Item>& boundary,
                   KXTList<R<KXGeomItem>> const& curves, KXTList<double> const& parameters, double tolerance) {
  double const tol2 = tolerance * tolerance;
  KXTList<KXDPoint2> pts;
  for (int k = 0; k < curves.count; ++k) {
    KXDPoint2 p;
    curves[k]->_As<KXGeomCurve2D>().Get2DPosition(parameters[2 * k], p);
    pts.Add(p);
  }
  double sum = 0;
  if (pts.count == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "IsInOutFace.NoVertexPoint") << face.GetDescription2();
    return std::fabs(sum - kTwoPi) < tolerance || std::fabs(sum + kTwoPi) < tolerance ? 1 : -1;
  }
  pts.Add(KXDPoint2(pts[0]));
  if (Distance2(point, pts[0]) < tol2) {
    boundary = R<KXTop1Item>(face.GetVertex(0, 0));
    return 0;
  }
  KXDVector2 previous = pts[0] - point;
  previous.SafeNormalizedDone();
  int found = -1;
  for (int i = 0; i + 1 < pts.count && found < 0; ++i) {
    KXDPoint2 const& q = pts[i + 1];
    if (Distance2(point, q) < tol2) {
      boundary = R<KXTop1Item>(face.GetVertex(0, i + 1));
      return 0;
    }
    KXDVector2 current = q - point;
    current.SafeNormalizedDone();
    double const angle = previous.GetAngle_MPI_PI(current);
    // A side seen under nearly pi passes through the point, or near it.
    if (std::fabs(angle) > 1.5707863267948965) {
      if (std::fabs(angle) > 3.141582653589793) {
        found = i;
      } else {
        KXDVector2 d = pts[i + 1] - pts[i];
        d.SafeNormalizedDone();
        double const t = std::tan(d.GetAbsoluteAngle(previous));
        if (Distance2(point, pts[i]) * t * t < tol2) found = i;
      }
    }
    sum += angle;
    previous = current;
  }
  if (found >= 0) {
    R<KXTop1Edge> e;
    face.GetEdge(found, e);
    boundary = R<KXTop1Item>(e);
    return 0;
  }
  return std::fabs(sum - kTwoPi) < tolerance || std::fabs(sum + kTwoPi) < tolerance ? 1 : -1;
}

/// Adds the crossings, between the limits, of the ray from the point with
/// the curve; true when one is nearer than the tolerance (the point lies
/// on the curve), counted before the answer.
bool CountRayCrossings(KXGeomItem const& g, double lo, double hi, bool allLines, KXDPoint2 const& point,
                       double tolerance, int& crossings) {
  if (lo > hi) std::swap(lo, hi);
  KXTList<double> tc, tr;
  if (allLines || g.GetGeomType() == KXGeomItem::Line2D) {
    KXGeomLine2D const& line = g._As<KXGeomLine2D>();
    double const dist = line.Distance2D(point);
    if (dist > -tolerance && dist < tolerance) {
      tc.Add(line.ProjectOn(point));
      tr.Add(dist);
    } else {
      // The ray runs towards +x and +y: a segment lying wholly below or to
      // the left of the point, by more than its box's widening, cannot be
      // met, and its box need not be built.
      KXDPoint2 a, z;
      line.Get2DPosition(lo, a);
      line.Get2DPosition(hi, z);
      if (point.x > std::max(a.x, z.x) + 0.2 || point.y > std::max(a.y, z.y) + 0.2) return false;
      KXDBox segment;
      line.Get2DBox(lo, hi, segment);
      if (segment.Intersect2DRay(point, kRay, kRayInvX, kRayInvY)) line.IntersectRay(point, kRay, tc, tr);
    }
  } else {
    KXGeomCurve2D const& curve = g._As<KXGeomCurve2D>();
    double const dist = curve.Distance2D(point);
    if (dist > -tolerance && dist < tolerance) {
      double t = 0;
      // Unprojected, the parameter stays at the curve's start.
      (void)curve.ProjectOn(point, t);
      tc.Add(t);
      tr.Add(dist);
    } else {
      curve.IntersectRay(point, kRay, tc, tr);
    }
  }
  for (int m = 0; m < tc.count; ++m) {
    if (!(tc[m] > lo - 1e-10 && tc[m] < hi + 1e-10)) continue;
    ++crossings;
    if (tr[m] < tolerance) return true;
  }
  return false;
}

}  // namespace

KXTop1Face::KXTop1Face() {
  SetTopType(Face);
  InitTesselation();
}

KXTop1Face::KXTop1Face(R<KXTop1Face> const& source) { CopyItem(source); }

KXTop1Face::~KXTop1Face() { ClearFace(1); }

// ---------------------------------------------------------------------------
// Loops and surface

R<KXTop1Wire> KXTop1Face::GetExternalLoop() const { return WireOf(GetTopBorderItem(0)); }

KXTList<R<KXTop1Item>> KXTop1Face::GetInternalLoops() const {
  KXTList<R<KXTop1Item>> out;
  for (int i = 1; i < _borders.count; ++i) out.Add(_borders[i]);
  return out;
}

R<KXTop1Wire> KXTop1Face::GetInternalLoop(int i) const { return i < 0 ? nullptr : WireOf(GetTopBorderItem(i + 1)); }

void KXTop1Face::SetExternalLoop(R<KXTop1Wire> const& wire) {
  if (_borders.count == 0) {
    AddTopBorder(R<KXTop1Item>(wire), 1, 0);
    return;
  }
  KXTList<R<KXTop1Item>> borders(_borders);
  KXTList<short> orients(_borderOrients);
  borders[0] = R<KXTop1Item>(wire);
  SetTopBorder(borders, orients);
}

void KXTop1Face::AddInternalLoop(R<KXTop1Wire> const& wire) { AddTopBorder(R<KXTop1Item>(wire), -1, 0); }

void KXTop1Face::SetInternalLoops(KXTList<R<KXTop1Item>> const& wires) {
  if (_borders.count == 0) return;
  KXTList<R<KXTop1Item>> borders;
  KXTList<short> orients;
  borders.Add(_borders[0]);
  orients.Add(_borderOrients.count ? _borderOrients[0] : short(1));
  for (R<KXTop1Item> const& w : wires) {
    borders.Add(w);
    orients.Add(-1);
  }
  SetTopBorder(borders, orients);
}

void KXTop1Face::GetSurfRep(R<KXGeomSurf>& surface, short& orientation) const {
  KXGeomItem* g = _reps.count && _repOrients.count ? _reps[0].Get() : nullptr;
  if (!g || !g->IsGeomType(KXGeomItem::Surface)) {
    surface = nullptr;
    orientation = 0;
    return;
  }
  surface = &g->_As<KXGeomSurf>();
  orientation = _repOrients[0];
}

void KXTop1Face::SetSurfRep(R<KXGeomSurf> const& surface, short orientation) {
  KXTList<R<KXGeomItem>> reps;
  KXTList<short> orients;
  reps.Add(R<KXGeomItem>(surface));
  orients.Add(orientation);
  SetGeomRep(reps, orients);
}

int KXTop1Face::IsSurface(R<KXGeomSurf> const& surface) const {
  KXGeomItem* g = GetGeomRepItem(0);
  return g && g == static_cast<KXGeomItem*>(surface.Get());
}

void KXTop1Face::InvertFace() {
  for (R<KXTop1Item> const& b : _borders)
    if (KXTop1Wire* w = WireOf(b.Get())) w->InvertWire();
  InvertGeomRep(0);
}

// ---------------------------------------------------------------------------
// Edges and vertices

void KXTop1Face::GetEdges(KXTList<R<KXTop1Item>>& list) const {
  list.RemoveAll();
  GetTopBordersLevel(2, list, 1);
}

void KXTop1Face::GetExternalEdges(KXTList<R<KXTop1Item>>& list) const {
  list.RemoveAll();
  if (KXTop1Wire* w = GetExternalLoop().Get()) w->GetTopBorders(list);
}

void KXTop1Face::GetEdgesWithOrient(KXTList<R<KXTop1Item>>& edges, KXTList<short>& orientations) const {
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Wire* w = WireOf(b.Get());
    if (!w) continue;
    for (int j = 0; j < w->GetNbTopBorder(); ++j) {
      if (!EdgeOf(w->GetTopBorderItem(j))) continue;
      edges.Add(R<KXTop1Item>(w->GetTopBorderItem(j)));
      orientations.Add(w->GetTopBorderOrient(j));
    }
  }
}

R<KXTop1Edge> KXTop1Face::GetEdge(int loop, int index, short& orientation) const {
  KXTop1Wire* w = WireOf(GetTopBorderItem(loop));
  if (!w) return nullptr;
  R<KXTop1Edge> e;
  short o = 0;
  w->GetTopEdge(index, e, o);
  orientation = static_cast<short>(GetTopBorderOrient(loop) * o);
  return e;
}

void KXTop1Face::GetEdge(int globalIndex, R<KXTop1Edge>& edge) const {
  edge = nullptr;
  if (globalIndex < 0) return;
  int k = globalIndex;
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Item* loop = b.Get();
    if (!loop) return;
    if (k < loop->GetNbTopBorder()) {
      edge = EdgeOf(loop->GetTopBorderItem(k));
      return;
    }
    k -= loop->GetNbTopBorder();
  }
}

short KXTop1Face::GetEdgeOrient(R<KXTop1Edge> const& edge) const {
  KXTop1Item const* e = edge.Get();
  if (!e) return 0;
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Wire* w = WireOf(b.Get());
    if (!w) continue;
    for (int j = 0; j < w->GetNbTopBorder(); ++j)
      if (w->GetTopBorderItem(j) == e) return w->GetTopBorderOrient(j);
  }
  return 0;
}

void KXTop1Face::GetNextPrevEdge(R<KXTop1Edge> const& edge, R<KXTop1Edge>& previous, R<KXTop1Edge>& next) const {
  previous = nullptr;
  next = nullptr;
  KXTop1Item const* e = edge.Get();
  if (!e) return;
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Item* loop = b.Get();
    if (!loop) continue;
    int const n = loop->GetNbTopBorder();
    for (int j = 0; j < n; ++j) {
      if (loop->GetTopBorderItem(j) != e) continue;
      previous = EdgeOf(loop->GetTopBorderItem(j == 0 ? n - 1 : j - 1));
      next = EdgeOf(loop->GetTopBorderItem(j == n - 1 ? 0 : j + 1));
      break;
    }
  }
}

R<KXTop1Vertex> KXTop1Face::GetVertex(int loop, int index) const {
  KXTop1Wire* w = WireOf(GetTopBorderItem(loop));
  return w ? w->GetTopVertex(index) : nullptr;
}

int KXTop1Face::GetVertexDirection(R<KXTop1Vertex> const& vertex, KXDVector2& incoming,
                                   KXDVector2& outgoing) const {
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Wire* w = WireOf(b.Get());
    if (!w) return 1;
    if (w->GetVertexDirection(vertex, incoming, outgoing) == 0) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// 2D geometry

void KXTop1Face::GetGeomCurves2DInfo(KXTList<R<KXGeomItem>>& curves, KXTList<double>& parameters,
                                     KXTList<short>& orientations, int externalOnly) const {
  curves.RemoveAll();
  parameters.RemoveAll();
  orientations.RemoveAll();
  if (_borderOrients.count != _borders.count) return;
  for (int l = 0; l < _borders.count; ++l) {
    if (externalOnly && l > 0) break;
    KXTop1Wire* w = WireOf(_borders[l].Get());
    if (!w) break;
    for (int j = 0; j < w->GetNbTopBorder(); ++j) {
      if (!EdgeOf(w->GetTopBorderItem(j))) break;
      R<KXGeomCurve2D> c;
      double tIn = 0, tOut = 0;
      short o = 0;
      w->GetGeomCurve(j, c, tIn, tOut, o);
      curves.Add(R<KXGeomItem>(c));
      parameters.Add(tIn);
      parameters.Add(tOut);
      orientations.Add(static_cast<short>(_borderOrients[l] * o));
    }
  }
}

void KXTop1Face::GetPoints2D(KXTList<KXDPoint2>& points, int loop, int linesOnly) const {
  points.RemoveAll();
  if (linesOnly && _borders.count > 1) return;
  if (loop < 0 || loop >= _borders.count || _reps.count != 1) return;
  KXTop1Wire* w = WireOf(_borders[loop].Get());
  if (!w) return;
  R<KXGeomItem> surface = _reps[0];
  KXDPoint2 last(0, 0);
  for (int j = 0; j < w->GetNbTopBorder(); ++j) {
    KXTop1Item* e = w->GetTopBorderItem(j);
    if (!e) break;
    if (linesOnly && e->GetNbGeomRep() > 0) {
      KXGeomItem* c = e->GetGeomRepItem(0);
      if (!c || !c->IsGeomType(KXGeomItem::Line2D)) {
        points.RemoveAll();
        return;
      }
    }
    if (e->GetNbTopBorder() != 2) break;
    KXTop1Item* entry = e->GetTopBorderItem(w->GetTopBorderOrient(j) == -1 ? 1 : 0);
    R<KXGeomItem> rep;
    short o = 0;
    if (entry) entry->GetGeomRepOn(surface, rep, o);
    if (KXGeomItem* g = rep.Get(); g && g->GetGeomType() == KXGeomItem::PointOnCrv)
      g->_As<KXGeomPointOnCrv>().Get2DPosition(last);
    points.Add(last);
  }
}

void KXTop1Face::ComputeBox2D(KXDBox& box) const {
  box = KXDBox();
  R<KXGeomSurf> s;
  short so;
  GetSurfRep(s, so);
  KXTList<R<KXTop1Item>> edges;
  GetExternalEdges(edges);
  for (R<KXTop1Item> const& r : edges) {
    KXTop1Edge* e = EdgeOf(r.Get());
    if (!e) continue;
    R<KXGeomCurve2D> c;
    short o = 0;
    e->GetCurveRepOn(s, c, o);
    if (!c.Get()) continue;
    double t0, t1;
    e->GetEdgeLimitOnCrv(R<KXGeomCurve>(c), 1, t0, t1);
    KXDBox cb;
    c->Get2DBox(t0, t1, cb);
    box += cb;
  }
}

// ---------------------------------------------------------------------------
// Plane tests

int KXTop1Face::IsOnPlaneZ0() const {
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get() || s->GetGeomType() != KXGeomItem::Plane) return 0;
  KXDPoint3 origin;
  KXDVector3 normal;
  s->_As<KXGeomPlane>().GetInfo(origin, normal);
  if (normal.IsColinear(KXDVector3(0, 0, 1)) && origin.z > -0.1 && origin.z < 0.1) return o;
  return 0;
}

int KXTop1Face::IsOnHorizontalPlane(double& height) const {
  height = -999;
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get() || s->GetGeomType() != KXGeomItem::Plane) return 0;
  KXDPoint3 origin;
  KXDVector3 normal;
  s->_As<KXGeomPlane>().GetInfo(origin, normal);
  height = origin.z;
  if (!normal.IsColinear(KXDVector3(0, 0, 1))) return 0;
  return normal.z > 0 ? o : -o;
}

bool KXTop1Face::IsOnPlaneInfo(KXDPoint3& origin, KXDVector3& normal) const {
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get() || s->GetGeomType() != KXGeomItem::Plane) return false;
  s->_As<KXGeomPlane>().GetInfo(origin, normal);
  if (o == -1) normal = -normal;
  return true;
}

// ---------------------------------------------------------------------------
// Boxes, centre, projection

void KXTop1Face::Get3DBox(KXDBox& box) const {
  KXDBox box2D;
  ComputeBox2D(box2D);
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  // An empty parameter box stays empty rather than mapping inverted corners.
  if (!s.Get() || box2D.IsEmpty()) {
    box = box2D;
    return;
  }
  s->Get3DBox(KXDPoint2(box2D.min.x, box2D.min.y), KXDPoint2(box2D.max.x, box2D.max.y), box);
}

void KXTop1Face::Get3DVerticesBox(KXDBox& box) const {
  box = KXDBox();
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  KXTop1Wire* w = GetExternalLoop().Get();
  if (!s.Get() || !w) return;
  KXTList<KXDPoint2> points;
  w->GetPoints2DInfo(points);
  for (KXDPoint2 const& p : points) {
    KXDPoint3 q;
    s->Get3DPosition(p.x, p.y, q);
    box += q;
  }
}

int KXTop1Face::GetCenter(KXDPoint3& point, KXDVector3& normal) const {
  point = KXDPoint3(-999, -999, -999);
  KX3DGeometryModel const* model = _tessModel.Get();
  if (!model) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetCenter.NoTesselation") << GetDescription2();
    return 1;
  }
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetCenter.NoSurface") << GetDescription2();
    return 1;
  }
  double total = 0;
  KXDVector3 sum(0, 0, 0);
  int const n = model->triangleCount;
  for (int k = 0; k < n && 3 * k + 2 < model->indices.count; ++k) {
    int ia = model->indices[3 * k], ib = model->indices[3 * k + 1], ic = model->indices[3 * k + 2];
    if (ia < 0 || ib < 0 || ic < 0 || ia >= model->vertices.count || ib >= model->vertices.count ||
        ic >= model->vertices.count)
      continue;
    KXDPoint3 const& a = model->vertices[ia].position;
    KXDPoint3 const& b = model->vertices[ib].position;
    KXDPoint3 const& c = model->vertices[ic].position;
    double const area = (b - a).Cross(c - a).GetLength() / 2;
    total += area;
    sum = sum + KXDVector3((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3) * area;
  }
  if (total <= 0) {
    // No triangle with an area: the face has no tessellation to centre on.
    KXError::SetNonSystemError(kSource, __LINE__, "GetCenter.NoTesselation") << GetDescription2();
    return 1;
  }
  point = KXDPoint3(sum.x / total, sum.y / total, sum.z / total);
  KXDPoint2 uv = s->ProjectOn(point, 1);
  KXDPoint3 onSurface;
  s->GetDerivative(uv.x, uv.y, onSurface, normal, nullptr);
  return 0;
}

void KXTop1Face::Project(KXDPoint3 const& point, KXDPoint3& projected, KXDVector3& normal) const {
  projected = KXDPoint3(-999, -999, -999);
  normal = KXDVector3(0, 0, 0);
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get()) return;
  KXDPoint2 uv = s->ProjectOn(point, 1);
  s->GetDerivative(uv.x, uv.y, projected, normal, nullptr);
  if (o == -1) normal = -normal;
}

// ---------------------------------------------------------------------------
// Classification

int KXTop1Face::IsInOutFace(KXDPoint2 const& point, R<KXTop1Item>& boundary, KXTList<R<KXGeomItem>>& curves,
                            KXTList<double>& parameters, KXTList<short>& orientations, KXDBox const& box,
                            double tolerance, int externalOnly) const {
  if (box.max.x < box.min.x || point.x < box.min.x || point.x > box.max.x || point.y < box.min.y ||
      point.y > box.max.y || box.min.z > 0 || box.max.z < 0)
    return -1;
  if (curves.count == 0) GetGeomCurves2DInfo(curves, parameters, orientations, externalOnly);
  bool allLines = true;
  for (R<KXGeomItem> const& c : curves) {
    if (!c.Get()) return -999;
    allLines &= c->GetGeomType() == KXGeomItem::Line2D;
  }
  if (_borders.count <= 1 && allLines) return InOutByWinding(*this, point, boundary, curves, parameters, tolerance);
  // Ray parity: holes need nothing special, their curves are in the list.
  int crossings = 0;
  for (int k = 0; k < curves.count; ++k) {
    if (!CountRayCrossings(*curves[k].Get(), parameters[2 * k], parameters[2 * k + 1], allLines, point, tolerance,
                           crossings))
      continue;
    // The point lies on this curve's edge.
    R<KXTop1Edge> e;
    GetEdge(k, e);
    boundary = R<KXTop1Item>(e);
    return 0;
  }
  return crossings % 2 ? 1 : -1;
}

int KXTop1Face::IsInOutFace(KXDPoint2 const& point, R<KXTop1Item>& boundary, double tolerance, int useBox,
                            int externalOnly) const {
  KXDBox box(KXDPoint3(-1e9, -1e9, -1e9), KXDPoint3(1e9, 1e9, 1e9));
  if (useBox) ComputeBox2D(box);
  KXTList<R<KXGeomItem>> curves;
  KXTList<double> parameters;
  KXTList<short> orientations;
  return IsInOutFace(point, boundary, curves, parameters, orientations, box, tolerance, externalOnly);
}

bool KXTop1Face::IntersectRay(KXDPoint3 const& origin, KXDVector3 const& direction, KXDPoint3& hit,
                              double& distance, KXDVector3& normal, int frontOnly) const {
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (!s.Get()) return false;
  KXTList<KXDPoint2> uvs;
  KXTList<double> ts;
  s->IntersectRay(origin, direction, uvs, ts);
  bool accepted = false;
  for (int i = 0; i < uvs.count && i < ts.count; ++i) {
    if (!(ts[i] < distance - 1e-5)) continue;
    R<KXTop1Item> on;
    if (IsInOutFace(uvs[i], on, 1e-5, 1, 0) == -1) continue;
    KXDPoint3 p;
    KXDVector3 n;
    s->GetDerivative(uvs[i].x, uvs[i].y, p, n, nullptr);
    double const facing = direction.Dot(n);
    if (o == -1) {
      if (frontOnly && !(facing > 1e-5)) continue;
      n = -n;
    } else if (frontOnly && !(facing < -1e-5)) {
      continue;
    }
    distance = ts[i];
    hit = p;
    normal = n;
    accepted = true;
  }
  return accepted;
}

// ---------------------------------------------------------------------------
// Validity and description

int KXTop1Face::IsValid(short append) const {
  if (IsValidList(append) || IsValidBorders(Wire, append)) return 1;
  R<KXGeomSurf> s;
  short so;
  GetSurfRep(s, so);
  if (!s.Get()) return _ReportInvalid(kSource, __LINE__, "IsValid.NoSurfaceRep", append);
  KXTop1Wire* external = GetExternalLoop().Get();
  if (!external) return _ReportInvalid(kSource, __LINE__, "IsValid.NoExternalBorder", append);
  int failures = 0;
#define KX_REPORT(key)                                     \
  do {                                                     \
    _ReportInvalid(kSource, __LINE__, key, append);        \
    if (!append) return 1;                                 \
    ++failures;                                            \
  } while (0)
  if (!external->IsClosed()) KX_REPORT("IsValid.FaceHaveOpenedWires");
  for (int i = 1; i < _borders.count; ++i) {
    KXTop1Wire* w = WireOf(_borders[i].Get());
    if (w && !w->IsClosed()) KX_REPORT("IsValid.FaceHaveOpenedWires");
  }
  R<KXGeomSurf> ws;
  short wo = 0;
  external->GetSurfSupport(ws, wo);
  if (ws.Get() != s.Get())
    KX_REPORT("IsValid.FaceAndWiresHaveDifferentsSurfaces");
  else if (wo == so && external->ComputeSurfOrient() != 1)
    KX_REPORT("IsValid.ExternalWireInverted");
  for (int i = 1; i < _borders.count; ++i) {
    KXTop1Wire* w = WireOf(_borders[i].Get());
    if (!w) continue;
    w->GetSurfSupport(ws, wo);
    if (ws.Get() == s.Get() && wo == so && w->ComputeSurfOrient() != -1) KX_REPORT("IsValid.InternalWireInverted");
  }
#undef KX_REPORT
  return failures ? 1 : 0;
}

void KXTop1Face::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  R<KXGeomSurf> s;
  short o;
  GetSurfRep(s, o);
  if (s.Get()) {
    out += u" : ";
    out += o == -1 ? u"-" : u"+";
    static_cast<KXGeomItem*>(s.Get())->GetDescription(text);
    out += text;
  }
  out += u" : Loop->";
  if (KXTop1Wire* w = GetExternalLoop().Get()) {
    w->KXTop1Item::GetDescription(text);
    out += text;
  } else {
    out += u" NULL ";
  }
  out += u" , #";
  out += KXString::Format(int(_borders.count > 1 ? _borders.count - 1 : 0));
  out += u" IntLoop";
  out += u" ] ";
}
