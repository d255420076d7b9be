// The solid boolean's candidate edges: the orientation tables of the input
// edges, the input edges cut at their classified points into the pieces the
// operation keeps, the fusion of the vertices the run made that lie close
// together, and the final classification of the candidates (the edges that
// leave the result marked, degenerate ones deleted, duplicates fused).

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
using Ope = KXGMBooleanOpe;

int CompareParam(double a, double b) { return a < b - 1e-10 ? -1 : (a > b + 1e-10 ? 1 : 0); }

double Distance2(KXDPoint3 const& p, KXDPoint3 const& q) {
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
}

Ope::KXGMBoolType SwapInOut(Ope::KXGMBoolType c) {
  return c == Ope::IN_SOLID ? Ope::OUT_SOLID : (c == Ope::OUT_SOLID ? Ope::IN_SOLID : c);
}

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

/// A vertex made by the run with its position and the vertex it is fused into.
struct VertexPt3D {
  KXDPoint3 point;
  R<KXTop1Vertex> vertex;
  R<KXTop1Vertex> mergedInto;
};

/// How the edge runs along the input edge on the surface, judged by its
/// ends projected on the input edge: 1 in the input edge's direction, -1
/// against it, 0 when the projections do not tell.
int Trend(KXTop1Edge const& edge, KXTop1Edge const& input, R<KXGeomSurf> const& surface) {
  KXDPoint2 p0, p1;
  double u0 = 0, u1 = 0;
  edge.GetPositionOn(0, surface, p0);
  edge.GetPositionOn(1, surface, p1);
  input.ProjectOn(p0, surface, u0);
  input.ProjectOn(p1, surface, u1);
  return u1 > u0 ? 1 : (u1 < u0 ? -1 : 0);
}
}  // namespace

int KXGMBooleanOpe::_SurfaceIndexOn(KXTop1Edge const& edge, R<KXGeomSurf> const& surface) {
  if (!surface.Get()) return -1;
  for (int k = 0; k < 2; ++k) {
    R<KXGeomSurf> s;
    edge.GetSurfOn(k, s);
    if (s.Get() == surface.Get()) return k;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Orientation tables of the input edges

int KXGMBooleanOpe::ComputeEdgeSenses(R<KXTop1Solid> const& solid, int first) {
  if (!solid.Get()) return 0;
  KXGMBooleanOpeType const operation = SolidOperation(_type);
  bool const reverse = first ? operation == BOOL_INTER : (operation == BOOL_INTER || operation == BOOL_DIFF);
  KXTList<R<KXTop1Item>> wires;
  // Marks the first wire of each face, its outer wire.
  solid->GetWires(wires, 1);
  for (R<KXTop1Item> const& w : wires) {
    if (!w.Get()) continue;
    KXTop1Wire& wire = w->_As<KXTop1Wire>();
    int const failed = _RecordWireEdgeSenses(wire, first, reverse);
    wire.SetMark(0);
    if (failed) return _Fail(kBoolEdgeWithoutCurveOnWireSurface);
  }
  return 0;
}

int KXGMBooleanOpe::_RecordWireEdgeSenses(KXTop1Wire& wire, int first, bool reverse) {
  auto& table = first ? _edgeSensesA : _edgeSensesB;
  R<KXGeomSurf> surface;
  short s = 1;
  wire.GetSurfSupport(surface, s);
  if (!wire.IsMarked()) s = static_cast<short>(-kInnerWireFactor * s);
  if (reverse) s = static_cast<short>(-s);
  for (int i = 0; i < wire.GetNbTopEdges(); ++i) {
    R<KXTop1Edge> edge;
    short e = 1;
    wire.GetTopEdge(i, edge, e);
    if (!edge.Get()) continue;
    EdgeSenses& entry = table[edge->GetTopTag()];
    entry.edge = R<KXTop1Item>(edge.Get());
    if (e != -1) {
      R<KXGeomSurf> firstSurface;
      edge->GetSurfOn(0, firstSurface);
      entry.side = firstSurface.Get() == surface.Get() ? 0 : 1;
    }
    if (reverse) e = static_cast<short>(-e);
    int const k = edge->GetCurveIndRepOn(surface);
    if (k < 0 || k > 1) return 1;
    entry.faceSenses[k] = s;
    entry.wireSenses[k] = e;
  }
  return 0;
}

int KXGMBooleanOpe::GetEdgeSenses(R<KXTop1Item> const& edge, int first, short& side, short faceSenses[2],
                                  short wireSenses[2]) const {
  auto const& table = first ? _edgeSensesA : _edgeSensesB;
  auto found = edge.Get() ? table.find(edge->GetTopTag()) : table.end();
  if (found == table.end() || found->second.edge.Get() != edge.Get()) return 0;
  side = found->second.side;
  for (int k = 0; k < 2; ++k) {
    faceSenses[k] = found->second.faceSenses[k];
    wireSenses[k] = found->second.wireSenses[k];
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Pieces of the input edges

void KXGMBooleanOpe::SplitInputEdges(int first, int keepIn, int keepOut) {
  auto const& source = first ? _edgePointsA : _edgePointsB;
  // Input edges in tag order, so that the pieces come out the same way on
  // every run.
  std::vector<int> tags;
  for (auto const& entry : source) tags.push_back(entry.first);
  std::sort(tags.begin(), tags.end());
  for (int tag : tags) {
    auto const& [item, points] = source.at(tag);
    _SplitInputEdge(item, points, first, keepIn, keepOut);
  }
}

void KXGMBooleanOpe::_SplitInputEdge(R<KXTop1Item> const& item, std::vector<KXGMIntPoec> const& points, int first,
                                     int keepIn, int keepOut) {
  R<KXTop1Edge> const edge(&item->_As<KXTop1Edge>());
  size_t const n = points.size();
  // Whole copies of edges that share an input vertex share its copy.
  R<KXTop1Vertex> start, end, startCopy, endCopy;
  edge->GetVertices(start, end, 1);
  if (n > 1 && (points[0].param < 1e-10 || points[n - 1].param > 0.9999999999)) {
    if (start.Get() && _vertexCopies.count(start->GetTopTag())) startCopy = _vertexCopies[start->GetTopTag()];
    if (end.Get() && _vertexCopies.count(end->GetTopTag())) endCopy = _vertexCopies[end->GetTopTag()];
  }
  for (size_t j = 0; j + 1 < n; ++j) {
    KXGMIntPoec const& p = points[j];
    KXGMIntPoec const& q = points[j + 1];
    if (!_KeepsStretch(*edge, p, q, first, keepIn, keepOut)) continue;
    bool const whole = p.param < 1e-10 && q.param > 0.9999999999;
    R<KXTop1Edge> piece = whole ? _factory->CreateEdge_FromEdgeAndVertices(edge, p.param, q.param, startCopy, endCopy)
                                : _factory->CreateEdge_FromEdge(edge, p.param, q.param);
    if (!piece.Get()) continue;
    if (whole) {
      R<KXTop1Vertex> s, e;
      piece->GetVertices(s, e, 1);
      if (!startCopy.Get() && start.Get()) _vertexCopies[start->GetTopTag()] = startCopy = s;
      if (!endCopy.Get() && end.Get()) _vertexCopies[end->GetTopTag()] = endCopy = e;
    }
    _AddPiece(piece, item, p, q, first, keepIn, keepOut);
  }
}

int KXGMBooleanOpe::_PlaceOnEdge(KXTop1Edge const& edge, double u, int first) {
  KXDPoint3 p;
  edge.Get3DPosition(u, p, 0);
  R<KXTop1Item> on;
  return ClassifyInSolid(p, first ? 0 : 1, on, 0.1, 1);
}

bool KXGMBooleanOpe::_KeepsStretch(KXTop1Edge const& edge, KXGMIntPoec const& p, KXGMIntPoec const& q, int first,
                                   int keepIn, int keepOut) {
  // Decided by the codes of the ends on the other solid's side when they
  // tell; a stretch between a kept and a dropped side by its middle.
  KXGMBoolType const cp = first ? p.secondType : p.firstType;
  KXGMBoolType const cq = first ? q.secondType : q.firstType;
  if (keepIn && keepOut) return true;
  if (!(keepOut || cp == OUT_SOLID || cq == OUT_SOLID) || !(keepIn || cp == IN_SOLID || cq == IN_SOLID)) return true;
  if (cp == cq) return false;
  int const r = _PlaceOnEdge(edge, p.param + (q.param - p.param) * 0.5, first);
  return (r == -1 && keepOut) || (r == 1 && keepIn);
}

void KXGMBooleanOpe::_AddPiece(R<KXTop1Edge> const& piece, R<KXTop1Item> const& item, KXGMIntPoec const& p,
                               KXGMIntPoec const& q, int first, int keepIn, int keepOut) {
  int const own = first ? 1 : 0, other = first ? 0 : 1;
  R<KXTop1Item> const otherSolid = first ? R<KXTop1Item>(_solidB.Get()) : _inputs[0];
  KXGMBoolType const cp = first ? p.secondType : p.firstType;
  KXGMBoolType const cq = first ? q.secondType : q.firstType;
  KXGMTentativeEdge candidate;
  candidate.edge = piece;
  candidate.records[0] = p;
  candidate.records[0].param = 0;
  candidate.records[2] = q;
  candidate.records[2].param = 1;
  KXGMIntPoec& middle = candidate.records[1];
  middle.SetInit(kUnset);
  middle.SetPoec(kUnset, kUnset, ON_EDGE, item, own);
  KXGMBoolType code = UNDEF;
  if (cp == OUT_SOLID || cq == OUT_SOLID) {
    code = OUT_SOLID;
  } else if (cp == IN_SOLID || cq == IN_SOLID) {
    code = IN_SOLID;
  } else {
    R<KXTop1Item> const& ip = first ? p.secondItem : p.firstItem;
    R<KXTop1Item> const& iq = first ? q.secondItem : q.firstItem;
    // A straight piece between two points of one planar face lies in it.
    bool const inPlanarFace =
        piece->IsLine3D() && cp == ON_FACE && cq == ON_FACE && ip.Get() && ip.Get() == iq.Get() && ip->IsOnPlane();
    int const r = inPlanarFace ? 0 : _PlaceOnEdge(*piece, 0.5, first);
    if (r == 1 && keepIn) code = IN_SOLID;
    if (r == -1 && keepOut) code = OUT_SOLID;
  }
  if (code == UNDEF) {
    _DeleteWorkItem(R<KXTop1Item>(piece.Get()));
    return;
  }
  middle.SetPoec(kUnset, kUnset, code, otherSolid, other);
  _tentativeEdges.push_back(candidate);
}

// ---------------------------------------------------------------------------
// Vertices made close together

void KXGMBooleanOpe::MergeCrossVertices() {
  if (!_factory.Get()) return;
  KXTList<R<KXTop1Item>> vertices;
  TopCreatedOfType(vertices, KXTop1Item::Vertex);
  std::vector<VertexPt3D> points;
  for (R<KXTop1Item> const& v : vertices) {
    if (!v.Get() || v->GetTopTag() < _firstNewTag) continue;
    VertexPt3D p;
    p.vertex = R<KXTop1Vertex>(&v->_As<KXTop1Vertex>());
    p.vertex->Get3DPosition(0, p.point);
    p.mergedInto = p.vertex;
    points.push_back(p);
  }
  std::stable_sort(points.begin(), points.end(), [](VertexPt3D const& a, VertexPt3D const& b) {
    if (int const c = CompareParam(a.point.x, b.point.x)) return c < 0;
    if (int const c = CompareParam(a.point.y, b.point.y)) return c < 0;
    return CompareParam(a.point.z, b.point.z) < 0;
  });
  // Points within 0.1 of one another go to the vertex with the smallest tag;
  // sorted by x, the scan stops 0.1 further along x.
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j) {
      if (Distance2(points[i].point, points[j].point) < 0.01) {
        R<KXTop1Vertex> const into = points[i].mergedInto->GetTopTag() < points[j].mergedInto->GetTopTag()
                                         ? points[i].mergedInto
                                         : points[j].mergedInto;
        points[i].mergedInto = points[j].mergedInto = into;
      } else if (points[j].point.x - points[i].point.x > 0.1) {
        break;
      }
    }
  std::unordered_map<KXTop1Vertex*, R<KXTop1Vertex>> replaced;
  for (VertexPt3D const& p : points)
    if (p.mergedInto->GetTopTag() != p.vertex->GetTopTag()) {
      p.mergedInto->AddGeomFromVx(p.vertex);
      replaced[p.vertex.Get()] = p.mergedInto;
    }
  if (!replaced.empty()) _ReplaceFusedVertices(replaced);
}

void KXGMBooleanOpe::_ReplaceFusedVertices(std::unordered_map<KXTop1Vertex*, R<KXTop1Vertex>> const& replaced) {
  KXTList<R<KXTop1Item>> edges;
  TopCreatedOfType(edges, KXTop1Item::Edge);
  for (R<KXTop1Item> const& e : edges) {
    if (!e.Get() || e->GetTopTag() < _firstNewTag) continue;
    KXTop1Edge& edge = e->_As<KXTop1Edge>();
    R<KXTop1Vertex> start, end;
    edge.GetVertices(start, end, 1);
    bool changed = false;
    if (auto found = replaced.find(start.Get()); found != replaced.end()) {
      start = found->second;
      changed = true;
    }
    if (auto found = replaced.find(end.Get()); found != replaced.end()) {
      end = found->second;
      changed = true;
    }
    if (changed) edge.SetVertices(start, end);
  }
  for (auto const& [vertex, into] : replaced) _DeleteWorkItem(R<KXTop1Item>(vertex));
}

// ---------------------------------------------------------------------------
// The candidates' final classification

void KXGMBooleanOpe::MergeTentativesEdges() {
  _ClassifyCandidates();
  for (KXGMTentativeEdge& c : _tentativeEdges)
    if (c.edge.Get()) _OrientCandidate(c);
  _GroupCandidatesBySurface();
  for (KXGMTentativeEdge& c : _tentativeEdges)
    if (c.edge.Get() && c.info.firstType == ON_EDGE && c.info.secondType == ON_EDGE) _MarkEdgeBetweenFlatFaces(c);
  for (KXGMTentativeEdge& c : _tentativeEdges)
    if (c.edge.Get()) _MarkFaceAgainstEdgeFold(c);
  _DeleteDegenerateCandidates();
  _FuseDuplicateCandidates();
}

void KXGMBooleanOpe::_ClassifyCandidates() {
  // The middle's codes, adjusted so that a piece the operation keeps is
  // IN_SOLID on the other solid's side.
  KXGMBooleanOpeType const operation = SolidOperation(_type);
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    KXGMIntPoec const& m = c.records[1];
    c.info.SetInitBool(R<KXTop1Item>(c.edge.Get()));
    c.info.Set(m.firstType, m.firstItem, 1);
    c.info.Set(m.secondType, m.secondItem, 0);
    if (operation == BOOL_UNION) {
      c.info.firstType = SwapInOut(c.info.firstType);
      c.info.secondType = SwapInOut(c.info.secondType);
    } else if (operation == BOOL_DIFF) {
      c.info.secondType = SwapInOut(c.info.secondType);
    } else if (operation == BOOL_OUTSIDE) {
      for (KXGMBoolType* code : {&c.info.firstType, &c.info.secondType})
        if (*code != ON_FACE && *code != ON_EDGE) *code = IN_SOLID;
    }
  }
}

void KXGMBooleanOpe::_OrientCandidate(KXGMTentativeEdge& c) {
  // The orientation a candidate takes from the input edge it lies on, per
  // surface of the candidate.
  for (int first : {1, 0}) {
    KXGMBoolType const code = first ? c.info.firstType : c.info.secondType;
    R<KXTop1Item> const& item = first ? c.info.firstItem : c.info.secondItem;
    if (code != ON_EDGE || !item.Get() || !item->IsTopType(KXTop1Item::Edge)) continue;
    short side = 0, faces[2] = {0, 0}, wires[2] = {0, 0};
    if (!GetEdgeSenses(item, first, side, faces, wires)) continue;
    KXTop1Edge& input = item->_As<KXTop1Edge>();
    int direction = 0;
    for (int k = 0; k < 2; ++k) {
      R<KXGeomSurf> surface;
      input.GetSurfOn(k, surface);
      int const x = _SurfaceIndexOn(*c.edge, surface);
      if (x < 0) continue;
      if (!direction) direction = Trend(*c.edge, input, surface) == 1 ? 1 : -1;
      int const at = x + (first ? 0 : 2);
      c.pieceFaceSenses[at] = static_cast<short>(Sign(faces[k]));
      c.pieceWireSenses[at] = static_cast<short>(wires[k] * direction);
    }
  }
}

void KXGMBooleanOpe::_GroupCandidatesBySurface() {
  auto group = [this](R<KXGeomSurf> const& surface, R<KXTop1Edge> const& edge) {
    if (!surface.Get()) return;
    for (auto& [s, list] : _surfaceEdges)
      if (s.Get() == surface.Get()) {
        list.push_back(edge);
        return;
      }
    _surfaceEdges.push_back({surface, {edge}});
  };
  for (KXGMTentativeEdge const& c : _tentativeEdges) {
    if (!c.edge.Get() || c.edge->GetNbCurvesRep() <= 1) continue;
    for (int i = 0; i < c.edge->GetNbCurvesRep(); ++i) {
      short o = 1;
      R<KXGeomCurve> rep = c.edge->GetCurveRep(i, o);
      if (rep.Get() && rep->IsGeomType(KXGeomItem::Curve2D)) group(rep->_As<KXGeomCurve2D>().GetSurface(), c.edge);
    }
  }
}

void KXGMBooleanOpe::_MarkEdgeBetweenFlatFaces(KXGMTentativeEdge& c) {
  // A candidate on an edge of A and an edge of B: where the two input edges
  // run along one surface with their faces on the same side (or on opposite
  // sides, for a difference), the faces meet flat there and the edge leaves
  // the result.
  if (!c.info.firstItem.Get() || !c.info.secondItem.Get() || !c.info.firstItem->IsTopType(KXTop1Item::Edge) ||
      !c.info.secondItem->IsTopType(KXTop1Item::Edge))
    return;
  KXGMBooleanOpeType const operation = SolidOperation(_type);
  // The face form of "outside" marks no such edge.
  bool const sameSideOut = operation == BOOL_INTER || operation == BOOL_UNION || _type == BOOL_OUTSIDE;
  bool const differenceOut = operation == BOOL_DIFF;
  if (!sameSideOut && !differenceOut) return;
  KXTop1Edge& ia = c.info.firstItem->_As<KXTop1Edge>();
  KXTop1Edge& ib = c.info.secondItem->_As<KXTop1Edge>();
  short sideA = 0, sideB = 0, faces[2], wires[2];
  if (!GetEdgeSenses(c.info.firstItem, 1, sideA, faces, wires) ||
      !GetEdgeSenses(c.info.secondItem, 0, sideB, faces, wires))
    return;
  for (int k = 0; k < 2; ++k) {
    R<KXGeomSurf> surface;
    c.edge->GetSurfOn(k, surface);
    if (!surface.Get() || !ia.IsOn(surface) || !ib.IsOn(surface)) continue;
    // Whether the input edges run alike along the candidate, and whether
    // their faces lie on the same side of it.
    int const trendA = Trend(*c.edge, ia, surface), trendB = Trend(*c.edge, ib, surface);
    int const d = trendA != 0 && trendA == trendB ? 1 : -1;
    bool const q = (ia.GetCurveIndRepOn(surface) == sideA) == (ib.GetCurveIndRepOn(surface) == sideB);
    bool const out = sameSideOut ? ((d == 1 && !q) || (d == -1 && q)) : ((d == -1 && !q) || (d == 1 && q));
    // Faces of the two solids that only touch along the edge, each on its
    // own side of it, keep it: it still bounds the faces of each.
    if (out && _FacesOverlapAlong(c.edge)) {
      c.info.firstType = c.info.secondType = ON_EDGE_OUT;
      return;
    }
  }
}

void KXGMBooleanOpe::_MarkFaceAgainstEdgeFold(KXGMTentativeEdge& c) {
  // A candidate on an edge of one solid lying in a face of the other: the
  // fold of the edge's faces against the face's side decides whether the
  // face there leaves the result.
  bool const edgeOfA = c.info.firstType == ON_EDGE && c.info.secondType == ON_FACE;
  bool const edgeOfB = c.info.firstType == ON_FACE && c.info.secondType == ON_EDGE;
  if (!edgeOfA && !edgeOfB) return;
  R<KXTop1Item> const& edgeItem = edgeOfA ? c.info.firstItem : c.info.secondItem;
  R<KXTop1Item> const& faceItem = edgeOfA ? c.info.secondItem : c.info.firstItem;
  if (!edgeItem.Get() || !faceItem.Get() || !edgeItem->IsTopType(KXTop1Item::Edge) ||
      !faceItem->IsTopType(KXTop1Item::Face))
    return;
  int sEdge = 0, sFace = 0, convexity = 0;
  if (!_FoldAgainstFace(c, edgeItem, faceItem->_As<KXTop1Face>(), edgeOfA, sEdge, sFace, convexity)) return;
  KXGMBooleanOpeType const operation = SolidOperation(_type);
  if (edgeOfA) {
    if (convexity == 0) return;
    bool out = false;
    if (operation == BOOL_DIFF)
      out = (sEdge != sFace && convexity != -1) || (sEdge == sFace && convexity != 1);
    else if (operation != BOOL_ALL)
      out = (sEdge != sFace && convexity != 1) || (sEdge == sFace && convexity != -1);
    if (out) c.info.secondType = ON_FACE_OUT;
  } else if (operation != BOOL_ALL) {
    if ((sEdge != sFace && convexity != 1) || (sEdge == sFace && convexity != -1)) c.info.firstType = ON_FACE_OUT;
  }
}

bool KXGMBooleanOpe::_FoldAgainstFace(KXGMTentativeEdge const& c, R<KXTop1Item> const& edgeItem, KXTop1Face& face,
                                      bool edgeOfA, int& sEdge, int& sFace, int& convexity) {
  KXTop1Edge& input = edgeItem->_As<KXTop1Edge>();
  short orientation = 1;
  R<KXTop1Edge> faceEdge = face.GetEdge(0, 0, orientation);
  if (!faceEdge.Get()) return false;
  // The surface of the candidate that both the input edge and the face lie on.
  R<KXGeomSurf> surface;
  for (int k = 0; k < 2 && !surface.Get(); ++k) {
    R<KXGeomSurf> s;
    c.edge->GetSurfOn(k, s);
    if (s.Get() && input.IsOn(s) && face.IsSurface(s)) surface = s;
  }
  if (!surface.Get()) return false;
  int const y = input.GetCurveIndRepOn(surface), yFace = faceEdge->GetCurveIndRepOn(surface);
  short sideIn = 0, facesIn[2], wiresIn[2], sideF = 0, facesF[2], wiresF[2];
  if (y < 0 || y > 1 || yFace < 0 || yFace > 1 ||
      !GetEdgeSenses(edgeItem, edgeOfA ? 1 : 0, sideIn, facesIn, wiresIn) ||
      !GetEdgeSenses(R<KXTop1Item>(faceEdge.Get()), edgeOfA ? 0 : 1, sideF, facesF, wiresF))
    return false;
  // The signs of the faces' senses, an inner wire's factor undone.
  auto sign = [](short v) { return Sign(_IsInnerWireSense(v) ? -v : v); };
  sEdge = sign(facesIn[y]);
  sFace = sign(facesF[yFace]);
  short const side = SolidOperation(_type) == BOOL_INTER ? static_cast<short>(!sideIn) : sideIn;
  convexity =
      input.GetConvexity(0.5, static_cast<short>(sign(facesIn[0])), static_cast<short>(sign(facesIn[1])), side);
  return true;
}

void KXGMBooleanOpe::_RemoveFromSurfaceEdges(KXTop1Item const* edge) {
  for (auto& entry : _surfaceEdges)
    entry.second.erase(std::remove_if(entry.second.begin(), entry.second.end(),
                                      [&](R<KXTop1Edge> const& e) { return e.Get() == edge; }),
                       entry.second.end());
}

void KXGMBooleanOpe::_DeleteDegenerateCandidates() {
  // A candidate without two distinct surfaces bounds no face.
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    if (!c.edge.Get()) continue;
    R<KXGeomSurf> s0, s1;
    c.edge->GetSurfOn(0, s0);
    c.edge->GetSurfOn(1, s1);
    if (s1.Get() && s1.Get() != s0.Get()) continue;
    R<KXTop1Item> const doomed(c.edge.Get());
    c.edge = nullptr;
    _RemoveFromSurfaceEdges(doomed.Get());
    _DeleteWorkItem(doomed);
  }
}

void KXGMBooleanOpe::_FuseDuplicateCandidates() {
  // Two candidates on one input edge with the same vertices and middles
  // within 0.1 become one, carrying the curves of both.
  for (size_t n = 0; n < _tentativeEdges.size(); ++n) {
    KXGMTentativeEdge& keep = _tentativeEdges[n];
    if (!keep.edge.Get() || (keep.info.firstType != ON_EDGE && keep.info.secondType != ON_EDGE)) continue;
    for (size_t m = n + 1; m < _tentativeEdges.size();) {
      int const idem = _DuplicateOf(keep, _tentativeEdges[m]);
      if (idem == 0) {
        ++m;
        continue;
      }
      R<KXTop1Edge> const gone = _tentativeEdges[m].edge;
      _TakeCurvesOf(keep, gone, idem);
      _RemoveFromSurfaceEdges(gone.Get());
      _tentativeEdges.erase(_tentativeEdges.begin() + static_cast<long>(m));
      _DeleteWorkItem(R<KXTop1Item>(gone.Get()));
    }
  }
}

int KXGMBooleanOpe::_DuplicateOf(KXGMTentativeEdge const& keep, KXGMTentativeEdge const& other) const {
  bool const sameInput =
      (other.info.firstType == ON_EDGE && other.info.firstItem.Get() == keep.info.firstItem.Get()) ||
      (other.info.secondType == ON_EDGE && other.info.secondItem.Get() == keep.info.secondItem.Get());
  if (!other.edge.Get() || !sameInput) return 0;
  int const idem = keep.edge->IdemVx(other.edge);
  if (idem == 0) return 0;
  KXDPoint3 p, q;
  keep.edge->Get3DPosition(0.5, p, 0);
  other.edge->Get3DPosition(0.5, q, 0);
  return Distance2(p, q) <= 0.01 ? idem : 0;
}

void KXGMBooleanOpe::_TakeCurvesOf(KXGMTentativeEdge& keep, R<KXTop1Edge> const& gone, int idem) {
  for (int i = 0; i < 2; ++i) {
    R<KXGeomSurf> surface;
    gone->GetSurfOn(i, surface);
    if (!surface.Get() || keep.edge->IsOn(surface)) continue;
    short o = 1;
    R<KXGeomCurve> rep = gone->GetCurveRep(gone->GetCurveIndRepOn(surface), o);
    if (!rep.Get()) continue;
    keep.edge->AddCurveRep(rep, static_cast<short>(o * idem));
    for (auto& [s, list] : _surfaceEdges)
      if (s.Get() == surface.Get()) list.push_back(keep.edge);
  }
}

// ---------------------------------------------------------------------------
// Queries

std::vector<R<KXTop1Edge>> KXGMBooleanOpe::GetSurfaceEdges(R<KXGeomSurf> const& surface) const {
  for (auto const& [s, list] : _surfaceEdges)
    if (s.Get() == surface.Get()) return list;
  return {};
}

std::vector<KXGMBooleanOpe::KXGMIntPoec> KXGMBooleanOpe::GetTentativesEdgesList(R<KXTop1Item> const& edge) const {
  if (!edge.Get()) return {};
  for (auto const* map : {&_edgePointsA, &_edgePointsB}) {
    auto found = map->find(edge->GetTopTag());
    if (found != map->end() && found->second.first.Get() == edge.Get()) return found->second.second;
  }
  // Records emptied by ClearLists read as no list.
  for (KXGMTentativeEdge const& t : _tentativeEdges)
    if (t.edge.Get() == edge.Get() && t.records[0].param != kUnset) return {t.records[0], t.records[1], t.records[2]};
  return {};
}
