// The building stage of the solid boolean: closed chains of candidate edges
// traced surface by surface become wires, the wires of each surface are
// nested into outer loops and holes and become faces, and the faces are
// grouped into shells and solids, each checked before it is handed out.

#include <algorithm>
#include <cmath>
#include <map>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXTop1Edge.h"
#include "KXTop1Shell.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe_Build";
constexpr double kTwoPi = 6.283185307179586;
/// The most steps the tracing takes on one surface.
constexpr int kMaxPasses = 10000;
/// The sense of a chain started without an orientation: its wire gets none.
constexpr int kOpenSense = 10;

typedef KXGMBooleanOpe Ope;

bool InFaceOrEdge(Ope::KXGMBoolType c) { return c == Ope::ON_EDGE || c == Ope::ON_FACE; }

/// The unit direction in which the edge leaves the vertex, on the surface.
KXDVector2 Leaving(KXTop1Edge const& edge, KXTop1Vertex const* vertex, R<KXGeomSurf> const& surface) {
  R<KXTop1Vertex> start, end;
  edge.GetVertices(start, end, 1);
  KXDPoint2 p;
  KXDVector2 d(0, 0);
  if (start.Get() == vertex) {
    (void)edge.GetDerivativeOn(1e-5, surface, p, d);
  } else {
    (void)edge.GetDerivativeOn(0.99999, surface, p, d);
    d = KXDVector2(-d.x, -d.y);
  }
  double const n = std::sqrt(d.x * d.x + d.y * d.y);
  return n > 0 ? KXDVector2(d.x / n, d.y / n) : d;
}

KXTop1Vertex* OtherVertex(KXTop1Edge const& edge, KXTop1Vertex const* vertex) {
  R<KXTop1Vertex> start, end;
  edge.GetVertices(start, end, 1);
  return start.Get() == vertex ? end.Get() : start.Get();
}

bool HasVertex(KXTop1Edge const& edge, KXTop1Vertex const* vertex) {
  R<KXTop1Vertex> start, end;
  edge.GetVertices(start, end, 1);
  return vertex && (start.Get() == vertex || end.Get() == vertex);
}

void RemoveEdge(std::vector<R<KXTop1Edge>>& list, KXTop1Item const* edge) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](R<KXTop1Edge> const& e) { return e.Get() == edge; }),
             list.end());
}

bool Contains(std::vector<R<KXTop1Edge>> const& list, KXTop1Item const* edge) {
  return std::any_of(list.begin(), list.end(), [&](R<KXTop1Edge> const& e) { return e.Get() == edge; });
}
}  // namespace

/// The chain being traced on one surface.
struct KXGMBooleanOpe::TracedChain {
  R<KXGeomSurf> surface;
  /// The candidate edges not yet in a wire.
  std::vector<R<KXTop1Edge>> free;
  std::vector<R<KXTop1Edge>> edges;
  std::vector<KXTop1Vertex*> visited;
  KXTop1Vertex* start = nullptr;
  KXTop1Vertex* current = nullptr;
  short firstSense = 1;
  /// The side of the face the chain bounds: 1 or -1, or kOpenSense.
  int sense = 0;
  /// 1 when the chain follows an inner wire of an input face.
  int inner = 0;

  void Clear() {
    edges.clear();
    visited.clear();
    start = current = nullptr;
  }
  bool Holds(KXTop1Item const* edge) const {
    for (R<KXTop1Edge> const& e : edges)
      if (e.Get() == edge) return true;
    return false;
  }
  bool Visited(KXTop1Vertex const* v) const {
    return v && std::find(visited.begin(), visited.end(), v) != visited.end();
  }
};

// ---------------------------------------------------------------------------
// Wires

void KXGMBooleanOpe::CreateWires() {
  _IndexCandidateEnds();
  for (auto& [surface, edgesOnSurface] : _surfaceEdges) {
    TracedChain q;
    q.surface = surface;
    q.free = edgesOnSurface;
    _TraceWires(q);
    edgesOnSurface = q.free;
  }
}

void KXGMBooleanOpe::_IndexCandidateEnds() {
  _vertexEdges.clear();
  _edgeUseCounts.clear();
  _edgeUseIndex.clear();
  for (KXGMTentativeEdge const& c : _tentativeEdges) {
    if (!c.edge.Get() || c.info.firstType == ON_EDGE_OUT || c.info.secondType == ON_EDGE_OUT) continue;
    R<KXTop1Vertex> start, end;
    c.edge->GetVertices(start, end, 1);
    if (start.Get()) _vertexEdges[start.Get()].push_back(c.edge);
    if (end.Get()) _vertexEdges[end.Get()].push_back(c.edge);
    if (!_edgeUseIndex.count(c.edge.Get())) {
      _edgeUseIndex[c.edge.Get()] = _edgeUseCounts.size();
      _edgeUseCounts.push_back({c.edge, 0});
    }
  }
}

void KXGMBooleanOpe::_TraceWires(TracedChain& q) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (q.edges.empty()) {
      if (!_StartChain(q)) break;
    } else if (q.edges.size() > 1 && q.start && q.Visited(q.current)) {
      _CloseChain(q);
      if (q.free.empty()) break;
    } else {
      if (q.free.empty() || !q.current) break;
      _ExtendChain(q);
    }
  }
}

bool KXGMBooleanOpe::_StartChain(TracedChain& q) {
  // Four passes over the free edges, the first edge accepted wins. The
  // first three orient the chain from the input edge the start lies on; the
  // fourth leaves the sense open.
  for (int pass = 1; pass <= 4; ++pass)
    for (R<KXTop1Edge> const& edge : q.free)
      if (edge.Get() && _StartChainWith(q, edge, pass)) return true;
  return false;
}

bool KXGMBooleanOpe::_StartChainWith(TracedChain& q, R<KXTop1Edge> const& edge, int pass) {
  KXGMTentativeEdge const* c = GetCandidate(R<KXTop1Item>(edge.Get()));
  if (!c) return false;
  KXGMBoolType const a = c->info.firstType, b = c->info.secondType;
  bool const accepted = pass <= 2 ? (a == IN_SOLID || b == IN_SOLID)
                                  : (b == IN_SOLID || (InFaceOrEdge(a) && InFaceOrEdge(b)) ||
                                     (pass == 4 && b == ON_EDGE_OUT && a != ON_EDGE_OUT));
  if (!accepted) return false;
  R<KXTop1Vertex> start, end;
  edge->GetVertices(start, end, 1);
  if (pass == 4) {
    q.start = start.Get();
    q.current = end.Get();
    q.firstSense = 1;
    q.sense = kOpenSense;
    q.inner = 0;
  } else if (!_OrientChainStart(q, edge, *c, pass, start.Get(), end.Get())) {
    return false;
  }
  q.edges = {edge};
  q.visited = {q.start, q.current};
  return true;
}

bool KXGMBooleanOpe::_OrientChainStart(TracedChain& q, R<KXTop1Edge> const& edge, KXGMTentativeEdge const& c,
                                       int pass, KXTop1Vertex* start, KXTop1Vertex* end) {
  int const j = edge->GetCurveIndRepOn(q.surface);
  if (j < 0 || j > 1) return false;
  // The sense of the face of A (fa) or of B (fb) the start was cut from.
  int const fa = c.pieceFaceSenses[j], fb = c.pieceFaceSenses[j + 2];
  if (fa != 0 && fb != 0 && fa != fb) return false;
  bool const fromA = fa != 0 || fb == 0;
  int t = fromA ? fa : fb;
  int const o = IsOnInternalWire(edge, fromA ? 1 : 0, q.surface);
  bool const reversed = c.pieceWireSenses[fromA ? j : j + 2] == -1;
  if (t == 0 || (pass == 1 && o)) return false;
  KXGMBoolType const a = c.info.firstType, b = c.info.secondType;
  if (pass == 2 && o) {
    if (fa != 0 && (b == OUT_SOLID || b == IN_SOLID))
      t = -t;
    else if (fb != 0 && (a == OUT_SOLID || a == IN_SOLID))
      t = -t;
  }
  q.start = reversed ? end : start;
  q.current = reversed ? start : end;
  q.firstSense = reversed ? -1 : 1;
  q.sense = t;
  q.inner = o;
  return true;
}

void KXGMBooleanOpe::_ExtendChain(TracedChain& q) {
  // One step from the chain's current vertex: the candidate making the
  // sharpest turn towards the side of the face; a tie stops the chain and
  // its first edge is given up.
  KXTop1Vertex* d = q.current;
  std::vector<R<KXTop1Edge>> const candidates = _NextEdgesFrom(q);
  KXDVector2 const back = Leaving(*q.edges.back(), d, q.surface);
  bool const counterClockwise = (q.sense == -1 && !q.inner) || (q.sense == 1 && q.inner);
  int best = -1, ties = 0;
  double bestAngle = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    double const g = back.GetAngle_0_2PI(Leaving(*candidates[i], d, q.surface));
    double const angle = counterClockwise ? g : kTwoPi - g;
    if (best >= 0 && std::fabs(angle - bestAngle) < 1e-5) {
      ++ties;
    } else if (best < 0 || angle < bestAngle + 1e-10) {
      best = static_cast<int>(i);
      bestAngle = angle;
      ties = 1;
    }
  }
  if (best >= 0 && ties == 1) {
    R<KXTop1Edge> const& next = candidates[static_cast<size_t>(best)];
    q.edges.push_back(next);
    q.visited.push_back(d);
    q.current = OtherVertex(*next, d);
    return;
  }
  RemoveEdge(q.free, q.edges.front().Get());
  q.Clear();
}

std::vector<R<KXTop1Edge>> KXGMBooleanOpe::_NextEdgesFrom(TracedChain const& q) {
  // The free candidates at the current vertex that the operation keeps.
  std::vector<R<KXTop1Edge>> candidates;
  auto found = _vertexEdges.find(q.current);
  if (found == _vertexEdges.end()) return candidates;
  for (R<KXTop1Edge> const& x : found->second) {
    if (!x.Get() || q.Holds(x.Get()) || !Contains(q.free, x.Get())) continue;
    KXGMTentativeEdge const* c = GetCandidate(R<KXTop1Item>(x.Get()));
    if (!c) continue;
    KXGMBoolType const a = c->info.firstType, b = c->info.secondType;
    if (a == IN_SOLID || b == IN_SOLID || (InFaceOrEdge(a) && InFaceOrEdge(b))) candidates.push_back(x);
  }
  return candidates;
}

void KXGMBooleanOpe::_CloseChain(TracedChain& q) {
  // The loop closed at the current vertex: its edges leave the chain and
  // become a wire; edges before the loop return to the free state.
  KXTop1Vertex* d = q.current;
  std::vector<R<KXTop1Edge>> loop;
  loop.push_back(q.edges.back());
  q.edges.pop_back();
  while (!q.edges.empty()) {
    R<KXTop1Edge> const e = q.edges.back();
    q.edges.pop_back();
    loop.push_back(e);
    if (HasVertex(*e, d)) break;
  }
  std::reverse(loop.begin(), loop.end());
  short sense = q.firstSense;
  if (!q.edges.empty()) {
    R<KXTop1Vertex> start, end;
    loop.front()->GetVertices(start, end, 1);
    sense = HasVertex(*q.edges.back(), start.Get()) ? 1 : -1;
  }
  KXTList<R<KXTop1Edge>> edges;
  for (R<KXTop1Edge> const& e : loop) {
    edges.Add(e);
    auto use = _edgeUseIndex.find(e.Get());
    if (use != _edgeUseIndex.end()) ++_edgeUseCounts[use->second].second;
  }
  R<KXTop1Wire> wire = _factory->CreateWire_FromEdges(edges, q.surface, sense);
  if (wire.Get()) {
    if (q.sense == -1) wire->InvertSurfSupport();
    if (q.sense == kOpenSense) wire->SetSurfSupport(q.surface, 0);
    KXGMResultWire entry;
    entry.wire = wire;
    _resultWires.push_back(entry);
  }
  for (R<KXTop1Edge> const& e : loop) RemoveEdge(q.free, e.Get());
  q.Clear();
}

void KXGMBooleanOpe::ComputeRelativeOrient(R<KXTop1Wire> const& wire) {
  if (!wire.Get()) return;
  R<KXGeomSurf> surface;
  short recorded = 0;
  wire->GetSurfSupport(surface, recorded);
  int const turn = wire->ComputeSurfOrient();
  KXDPoint2 p;
  wire->GetPositionStart(p);
  // The first input face of A, else of B, on the wire's surface that the
  // wire's start is not on the border of.
  R<KXTop1Item> face;
  bool fromB = false;
  for (int first : {1, 0}) {
    for (R<KXTop1Item> const& f : first ? _facesA : _facesB) {
      if (!f.Get() || !f->_As<KXTop1Face>().IsSurface(surface)) continue;
      R<KXTop1Item> on;
      if (ClassifyInFace(p, R<KXTop1Face>(&f->_As<KXTop1Face>()), on, 0.1) != 0) {
        face = f;
        break;
      }
    }
    if (face.Get()) {
      fromB = !first;
      break;
    }
  }
  short s = 0;
  if (face.Get()) {
    R<KXGeomSurf> faceSurface;
    face->_As<KXTop1Face>().GetSurfRep(faceSurface, s);
    if (fromB && SolidOperation(_type) == BOOL_DIFF) s = static_cast<short>(-s);
  }
  if (s != turn) wire->InvertWire();
  wire->SetSurfSupport(surface, s);
}

// ---------------------------------------------------------------------------
// Faces

void KXGMBooleanOpe::CreateFaces() {
  _DropWiresClosingNoShell();
  _CheckEdgeUses();
  if (_boolError) return;
  if (_type == BOOL_INTER)
    for (KXGMResultWire const& w : _resultWires)
      if (w.wire.Get() && w.wire->GetGeomSupportOrient() != 0) w.wire->InvertWire();
  _NestResultWires();
  _MakeResultFaces();
  _CheckResultFaces();
}

int* KXGMBooleanOpe::_UseCountOf(KXTop1Item const* edge) {
  auto found = _edgeUseIndex.find(edge);
  return found == _edgeUseIndex.end() ? nullptr : &_edgeUseCounts[found->second].second;
}

void KXGMBooleanOpe::_DropWiresClosingNoShell() {
  // Wires whose edges are all used once close no shell.
  for (size_t i = 0; i < _resultWires.size();) {
    KXTop1Wire* wire = _resultWires[i].wire.Get();
    bool closes = false;
    if (wire)
      for (int k = 0; k < wire->GetNbTopEdges() && !closes; ++k) {
        int const* use = _UseCountOf(wire->GetTopBorderItem(k));
        closes = use && *use == 2;
      }
    if (closes) {
      ++i;
      continue;
    }
    if (wire) {
      for (int k = 0; k < wire->GetNbTopEdges(); ++k)
        if (int* use = _UseCountOf(wire->GetTopBorderItem(k))) --*use;
      _DeleteWorkItem(R<KXTop1Item>(wire));
    }
    _resultWires.erase(_resultWires.begin() + static_cast<long>(i));
  }
}

void KXGMBooleanOpe::_CheckEdgeUses() {
  // Every edge left bounds two faces, by one curve on each of their
  // surfaces; an edge no wire uses goes.
  for (auto& [edge, use] : _edgeUseCounts) {
    if (!edge.Get()) continue;
    if (use == 2) {
      if (edge->GetNbGeomRep() > 2) _KeepCurvesOfUsingWires(*edge);
      if (edge->GetNbGeomRep() != 2) _boolError = kBoolEdgeCurvesNotTwo;
      continue;
    }
    if (use != 0) _boolError = kBoolEdgeUseNotTwo;
    _DeleteWorkItem(R<KXTop1Item>(edge.Get()));
  }
}

void KXGMBooleanOpe::_KeepCurvesOfUsingWires(KXTop1Edge& edge) {
  KXTList<R<KXGeomItem>> curves;
  KXTList<short> senses;
  for (KXGMResultWire const& w : _resultWires) {
    if (!w.wire.Get() || !w.wire->IsTopBorder(R<KXTop1Item>(&edge))) continue;
    R<KXGeomItem> support, rep;
    short orientation = 0, repSense = 0;
    w.wire->GetGeomSupport(support, orientation);
    edge.GetGeomRepOn(support, rep, repSense);
    if (rep.Get()) {
      curves.Add(rep);
      senses.Add(repSense);
    }
  }
  edge.SetCurveRepList(curves, senses);
}

void KXGMBooleanOpe::_NestResultWires() {
  // A wire whose start lies inside another wire of its surface is a hole
  // candidate of it; the number of wires containing a wire tells outer
  // loops (even) from holes (odd).
  for (size_t i = 0; i < _resultWires.size(); ++i)
    for (size_t j = i + 1; j < _resultWires.size(); ++j) {
      R<KXTop1Wire> const& wi = _resultWires[i].wire;
      R<KXTop1Wire> const& wj = _resultWires[j].wire;
      if (!wi.Get() || !wj.Get()) continue;
      R<KXGeomSurf> surface;
      short sense = 0;
      wi->GetSurfSupport(surface, sense);
      if (!wj->IsSurfSupp(surface)) continue;
      CacheWireCurves(wi);
      CacheWireCurves(wj);
      KXDPoint2 pi, pj;
      wi->GetPositionStart(pi);
      wj->GetPositionStart(pj);
      R<KXTop1Item> on;
      if (ClassifyInWire(pj, wi, on, 0.1) == 1) {
        _resultWires[i].holes.push_back(j);
        ++_resultWires[j].count;
      } else if (ClassifyInWire(pi, wj, on, 0.1) == 1) {
        _resultWires[j].holes.push_back(i);
        ++_resultWires[i].count;
      }
    }
}

void KXGMBooleanOpe::_MakeResultFaces() {
  for (KXGMResultWire& w : _resultWires) {
    if (!w.wire.Get() || w.count % 2) continue;
    if (w.wire->GetGeomSupportOrient() == 0) ComputeRelativeOrient(w.wire);
    R<KXTop1Face> face = _factory->CreateFace_FromWires(w.wire, _HolesOf(w));
    if (!face.Get()) {
      _boolError = kBoolFaceNotMade;
      continue;
    }
    _resultFaces.Add(face);
  }
}

KXTList<R<KXTop1Wire>> KXGMBooleanOpe::_HolesOf(KXGMResultWire const& outer) {
  // Only direct holes: a wire inside one of the other candidates is a loop
  // of its own face. Each hole takes the outer wire's side and turns the
  // other way.
  KXTList<R<KXTop1Wire>> holes;
  short const s = outer.wire->GetGeomSupportOrient();
  for (size_t h : outer.holes) {
    bool direct = true;
    for (size_t other : outer.holes)
      if (other != h && std::find(_resultWires[other].holes.begin(), _resultWires[other].holes.end(), h) !=
                            _resultWires[other].holes.end())
        direct = false;
    R<KXTop1Wire> const& hole = _resultWires[h].wire;
    if (!direct || !hole.Get()) continue;
    R<KXGeomSurf> surface;
    short sense = 0;
    hole->GetSurfSupport(surface, sense);
    hole->SetSurfSupport(surface, s);
    if (hole->ComputeSurfOrient() == 1) hole->InvertBorders();
    holes.Add(hole);
  }
  return holes;
}

void KXGMBooleanOpe::_CheckResultFaces() {
  // The result check runs whatever the factory's check option says: an
  // invalid face would make an invalid solid.
  for (R<KXTop1Face> const& face : _resultFaces) {
    if (face.Get()) {
      KXErrorKeepScope keep;
      if (face->IsValid(0) == 0) continue;
    }
    KXError::SetNonSystemError(kSource, __LINE__, "CreateFaces.InvalidFaceResult")
        << (face.Get() ? face->GetDescription2() : KXString(u"NULL"));
    _boolError = kBoolFaceInvalid;
    return;
  }
}

// ---------------------------------------------------------------------------
// Solids

int KXGMBooleanOpe::CheckSolidShells(KXTop1Solid const& solid) {
  if (solid.GetNbTopBorder() == 0) return 1;
  for (int k = 0; k < solid.GetNbTopBorder(); ++k) {
    KXTop1Item* item = solid.GetTopBorderItem(k);
    if (!item || !item->IsTopType(KXTop1Item::Shell)) return 1;
    KXTop1Shell& shell = item->_As<KXTop1Shell>();
    if (!shell.IsClosed()) return 1;
    // Each edge once forward and once backward over the loops of the shell.
    std::map<KXTop1Item const*, int> runs;
    for (R<KXTop1Item> const& f : shell.GetFaces()) {
      if (!f.Get() || !f->IsTopType(KXTop1Item::Face)) return 1;
      KXTList<R<KXTop1Item>> edges;
      KXTList<short> senses;
      f->_As<KXTop1Face>().GetEdgesWithOrient(edges, senses);
      for (int i = 0; i < edges.count; ++i) {
        int& r = runs[edges[i].Get()];
        r += senses[i] == 1 ? 1 : (senses[i] == -1 ? 100 : 10000);
      }
    }
    for (auto const& [edge, r] : runs)
      if (r != 101) return 1;
  }
  return 0;
}

void KXGMBooleanOpe::CreateSolids() {
  for (std::vector<R<KXTop1Face>> const& group : _GroupFacesIntoShells()) {
    if (group.empty()) continue;
    KXTList<R<KXTop1Face>> faces;
    for (R<KXTop1Face> const& f : group) faces.Add(f);
    R<KXTop1Solid> solid = _factory->CreateSolid_FromFaces(faces);
    if (solid.Get()) _resultSolids.Add(solid);
  }
  _PutCavitiesIntoSolids();
  _HandOutValidSolids();
}

std::vector<std::vector<R<KXTop1Face>>> KXGMBooleanOpe::_GroupFacesIntoShells() const {
  // Each edge's first two faces, in the order the edges are met.
  struct EdgeFaces {
    R<KXTop1Face> first, second;
  };
  std::vector<EdgeFaces> edgeFaces;
  std::unordered_map<KXTop1Item const*, size_t> edgeIndex;
  for (R<KXTop1Face> const& face : _resultFaces) {
    if (!face.Get()) continue;
    KXTList<R<KXTop1Item>> edges;
    face->GetEdges(edges);
    for (R<KXTop1Item> const& e : edges) {
      auto found = edgeIndex.find(e.Get());
      if (found == edgeIndex.end()) {
        edgeIndex[e.Get()] = edgeFaces.size();
        edgeFaces.push_back({face, nullptr});
      } else if (!edgeFaces[found->second].second.Get()) {
        edgeFaces[found->second].second = face;
      }
    }
  }
  // Shells: faces joined along their edges.
  FaceGroups groups;
  for (EdgeFaces const& ef : edgeFaces) groups.Join(ef.first, ef.second);
  return groups.groups;
}

void KXGMBooleanOpe::FaceGroups::Join(R<KXTop1Face> const& first, R<KXTop1Face> const& second) {
  KXTop1Face* f1 = first.Get();
  KXTop1Face* f2 = second.Get();
  auto g1 = groupOf.find(f1);
  auto g2 = f2 ? groupOf.find(f2) : groupOf.end();
  bool const has1 = g1 != groupOf.end(), has2 = g2 != groupOf.end();
  if (!has1 && !has2) {
    groups.push_back({first});
    groupOf[f1] = groups.size() - 1;
    if (f2 && f2 != f1) {
      groups.back().push_back(second);
      groupOf[f2] = groups.size() - 1;
    }
  } else if (has1 && has2) {
    size_t const a = g1->second, b = g2->second;
    if (a == b) return;
    for (R<KXTop1Face> const& f : groups[b]) {
      groups[a].push_back(f);
      groupOf[f.Get()] = a;
    }
    groups[b].clear();
  } else if (has1) {
    if (f2 && f2 != f1) {
      groups[g1->second].push_back(second);
      groupOf[f2] = g1->second;
    }
  } else {
    groups[g2->second].push_back(first);
    groupOf[f1] = g2->second;
  }
}

void KXGMBooleanOpe::_PutCavitiesIntoSolids() {
  // A shell lying inside another solid is a cavity of it.
  for (int k = 0; k < _resultSolids.count; ++k)
    for (int l = k + 1; l < _resultSolids.count; ++l) {
      KXTop1Solid* sk = _resultSolids[k].Get();
      KXTop1Solid* sl = _resultSolids[l].Get();
      if (!sk || !sl || sl->GetNbTopBorder() == 0) continue;
      R<KXTop1Vertex> vk, vl;
      sk->GetFirstVertex(vk);
      sl->GetFirstVertex(vl);
      if (!vk.Get() || !vl.Get()) continue;
      KXDPoint3 pk, pl;
      vk->Get3DPosition(0, pk);
      vl->Get3DPosition(0, pl);
      R<KXTop1Item> on;
      KXTop1Solid* outer = nullptr;
      KXTop1Solid* inner = nullptr;
      if (sl->IsNotOn(pk, on, 0.1) == 1) {
        outer = sl;
        inner = sk;
      } else if (sk->IsNotOn(pl, on, 0.1) == 1) {
        outer = sk;
        inner = sl;
      }
      if (!outer) continue;
      R<KXTop1Item> shell;
      short orientation = 1;
      inner->GetTopBorder(0, shell, orientation);
      outer->AddTopBorder(shell, orientation, 0);
      _DeleteWorkItem(R<KXTop1Item>(inner));
    }
}

void KXGMBooleanOpe::_HandOutValidSolids() {
  for (R<KXTop1Solid> const& solid : _resultSolids) {
    if (!solid.Get()) continue;
    solid->PutContainer();
    int invalid = 0;
    {
      KXErrorKeepScope keep;
      invalid = solid->IsValid(0) || CheckSolidShells(*solid);
    }
    if (invalid) {
      _DeleteWorkItem(R<KXTop1Item>(solid.Get()));
      KXError::SetNonSystemError(kSource, __LINE__, "CreateSolids.InvalidSolidResult");
      _boolError = kBoolSolidInvalid;
      continue;
    }
    AddTopResult(R<KXTop1Item>(solid.Get()));
  }
}
