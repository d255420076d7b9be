// The face boolean's last stages: vertices and tentative edges made from the
// kept segments, close vertices merged, duplicate edges dropped, wires
// traced through the edges, wires nested into faces, the faces checked and
// handed out, and the inputs' types, polygon sides and naming carried over.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "KXError.h"
#include "KXGMBoolean2DOpe.h"
#include "KXGenericNaming1.h"
#include "KXTypeNames.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBoolean2DOpe_Build";

/// The most steps one run's tracing takes.
int const kMaxTracingSteps = 5000;
}  // namespace

R<KXTop1Vertex> KXGMBoolean2DOpe::_CopyOf(KXTop1Vertex const* vertex) const {
  if (!vertex) return nullptr;
  auto it = _copyByTag.find(vertex->GetTopTag());
  if (it == _copyByTag.end() || _vertexCopies[it->second].first.Get() != vertex) return nullptr;
  return _vertexCopies[it->second].second;
}

void KXGMBoolean2DOpe::CreateVerticesFrom() {
  for (CurveInfos const& ci : _curveInfos)
    for (SegmentBoolInfo const& info : ci.infos)
      for (R<KXTop1Vertex> const& v : {info.startVertex, info.endVertex}) {
        if (!v.Get()) continue;
        if (_CopyOf(v.Get()).Get()) continue;
        R<KXTop1Vertex> copy = _factory->CreateVertex_FromVxOn(v, R<KXGeomItem>(_mainSurface.Get()), 0);
        _copyByTag.emplace(v->GetTopTag(), static_cast<int>(_vertexCopies.size()));
        _vertexCopies.emplace_back(v, copy);
      }
}

void KXGMBoolean2DOpe::CreateTentativeEdges() {
  auto copyOf = [this](R<KXTop1Vertex> const& v) { return _CopyOf(v.Get()); };
  std::unordered_set<int> listed;
  for (R<KXTop1Item> const& n : _newVertices)
    if (n.Get()) listed.insert(n->GetTopTag());
  for (CurveInfos const& ci : _curveInfos) {
    for (SegmentBoolInfo const& info : ci.infos) {
      R<KXTop1Vertex> const start = copyOf(info.startVertex);
      R<KXTop1Vertex> const end = copyOf(info.endVertex);
      R<KXTop1Edge> edge = info.sense == 1
                               ? _factory->CreateEdge_FromCurve2DOrVx(ci.curve, info.uMin, start, info.uMax, end)
                               : _factory->CreateEdge_FromCurve2DOrVx(ci.curve, info.uMax, end, info.uMin, start);
      if (!edge.Get()) continue;
      _tentativeEdges.Add(R<KXTop1Item>(edge.Get()));
      R<KXTop1Vertex> first, second;
      edge->GetVertices(first, second, 1);
      for (R<KXTop1Vertex> const& v : {first, second}) {
        if (!v.Get() || v->GetTopTag() < GetNewTopTag()) continue;
        if (listed.insert(v->GetTopTag()).second) _newVertices.Add(R<KXTop1Item>(v.Get()));
      }
      TentativeEdge te;
      te.edge = edge;
      te.info = info;
      _tentativeByTag.emplace(edge->GetTopTag(), static_cast<int>(_tentatives.size()));
      _tentatives.push_back(te);
    }
  }
}

void KXGMBoolean2DOpe::MergeNewVertices() {
  // The new vertices within 0.1 of one another go to the one with the
  // smallest tag (sorted by u, the scan stops 0.1 further along u).
  std::vector<VertexPt2D> points;
  for (R<KXTop1Item> const& n : _newVertices) {
    if (!n.Get()) continue;
    R<KXTop1Vertex> v(&n->_As<KXTop1Vertex>());
    KXDPoint2 p;
    v->Get2DPosition(_mainSurface, p);
    VertexPt2D vp;
    vp.Set(p, v);
    points.push_back(vp);
  }
  std::stable_sort(points.begin(), points.end(), [](VertexPt2D const& a, VertexPt2D const& b) {
    return SortVxPt2D_UV(a, b, KXObjectRefBase::Null) < 0;
  });
  for (size_t d = 0; d + 1 < points.size(); ++d) {
    for (size_t e = d + 1; e < points.size(); ++e) {
      double const dx = points[e].x - points[d].x, dy = points[e].y - points[d].y;
      if (dx * dx + dy * dy < 0.01) {
        if (points[d].keptVertex->GetTopTag() > points[e].keptVertex->GetTopTag())
          points[d].keptVertex = points[e].keptVertex;
        else
          points[e].keptVertex = points[d].keptVertex;
      } else if (points[e].x > points[d].x + 0.1) {
        break;
      }
    }
  }
  std::unordered_map<int, R<KXTop1Vertex>> merged;
  for (VertexPt2D const& vp : points)
    if (vp.keptVertex->GetTopTag() != vp.vertex->GetTopTag()) {
      vp.keptVertex->AddGeomFromVx(vp.vertex);
      merged.emplace(vp.vertex->GetTopTag(), vp.keptVertex);
    }
  if (merged.empty()) return;
  _ReplaceMergedVertices(merged);
  if (!_debugMode)
    for (VertexPt2D const& vp : points)
      if (vp.keptVertex->GetTopTag() != vp.vertex->GetTopTag()) _DeleteWorkItem(R<KXTop1Item>(vp.vertex.Get()));
}

void KXGMBoolean2DOpe::_ReplaceMergedVertices(std::unordered_map<int, R<KXTop1Vertex>> const& merged) {
  auto keptFor = [&merged](R<KXTop1Vertex> const& v) -> R<KXTop1Vertex> {
    if (!v.Get()) return v;
    auto it = merged.find(v->GetTopTag());
    return it != merged.end() ? it->second : v;
  };
  for (R<KXTop1Item> const& t : _tentativeEdges) {
    if (!t.Get()) continue;
    KXTop1Edge& edge = t->_As<KXTop1Edge>();
    R<KXTop1Vertex> first, second;
    edge.GetVertices(first, second, 1);
    R<KXTop1Vertex> const k1 = keptFor(first), k2 = keptFor(second);
    if (k1.Get() != first.Get() || k2.Get() != second.Get()) edge.SetVertices(k1, k2);
  }
  KXTList<R<KXTop1Item>> kept;
  for (R<KXTop1Item> const& n : _newVertices)
    if (n.Get() && merged.find(n->GetTopTag()) == merged.end()) kept.Add(n);
  _newVertices = kept;
}

void KXGMBoolean2DOpe::MergeTentativesEdges() {
  KXGMBoolType const dropMain = _DropMain(), dropTool = _DropTool();
  // Only edges with the same two vertices can match: group them by the
  // vertices' tags, keeping the entries' order inside each group.
  std::unordered_map<long long, std::vector<size_t>> groups;
  for (size_t i = 0; i < _tentatives.size(); ++i) {
    KXTop1Edge* e = _tentatives[i].edge.Get();
    if (!e) continue;
    R<KXTop1Vertex> first, second;
    e->GetVertices(first, second, 1);
    if (!first.Get() || !second.Get()) continue;
    long long const a = first->GetTopTag(), b = second->GetTopTag();
    groups[(std::min(a, b) << 32) | std::max(a, b)].push_back(i);
  }
  for (size_t i = 0; i < _tentatives.size(); ++i) {
    KXTop1Edge* a = _tentatives[i].edge.Get();
    if (!a) continue;
    R<KXTop1Vertex> first, second;
    a->GetVertices(first, second, 1);
    if (!first.Get() || !second.Get()) continue;
    long long const x = first->GetTopTag(), y = second->GetTopTag();
    for (size_t k : groups[(std::min(x, y) << 32) | std::max(x, y)]) {
      if (k <= i) continue;
      KXTop1Edge* b = _tentatives[k].edge.Get();
      int const same = a->IdemVx(R<KXTop1Edge>(b));
      if (same == 0 || !a->IsLine3D() || !b->IsLine3D()) continue;
      if (same == -1) {
        _tentatives[i].info.mainClass = dropMain;
        _tentatives[i].info.toolClass = dropTool;
      }
      _tentatives[k].info.mainClass = dropMain;
      _tentatives[k].info.toolClass = dropTool;
    }
  }
}

/// The state of the tracing of wires through the tentative edges.
struct KXGMBoolean2DOpe::WireTracing {
  /// The usable edges (indexes in the tentatives) starting, and ending, at
  /// each vertex.
  struct Link {
    KXTop1Vertex* vertex;
    std::vector<int> edges;
  };
  std::vector<Link> starting, ending;
  std::vector<int> chain;
  std::vector<KXTop1Vertex*> passed;
  KXTop1Vertex* chainStart = nullptr;
  KXTop1Vertex* current = nullptr;
  /// The usable edges in no wire yet.
  int unplaced = 0;

  static Link& LinkOf(std::vector<Link>& links, KXTop1Vertex* v) {
    for (Link& l : links)
      if (l.vertex == v) return l;
    links.push_back(Link{v, {}});
    return links.back();
  }
  Link const* Leaving(KXTop1Vertex* v) const {
    Link const* found = nullptr;
    for (Link const& l : starting)
      if (l.vertex == v) found = &l;
    return found;
  }
  void DropChain() {
    chain.clear();
    passed.clear();
  }
};

void KXGMBoolean2DOpe::CreateWires() {
  WireTracing t;
  _LinkUsableEdges(t);
  if (_tentatives.empty()) return;
  if (_debugMode > 10 && _CheckLinks(t)) return;
  for (int steps = 0; t.unplaced > 0 && !_boolError && steps < kMaxTracingSteps;) {
    if (t.chain.empty()) {
      if (!_StartWireChain(t)) return;
      continue;
    }
    if (std::find(t.passed.begin(), t.passed.end(), t.current) != t.passed.end()) {
      _CloseWireChain(t);
      ++steps;
      continue;
    }
    int next = -1;
    TraceStep const step = _NextWireEdge(t, next);
    if (step == TraceStep::kStop) return;
    if (step == TraceStep::kRestart) continue;
    _tentatives[next].useFlag = 1;
    t.chain.push_back(next);
    t.passed.push_back(t.current);
    t.current = _EndOf(next);
    ++steps;
  }
}

void KXGMBoolean2DOpe::_FailWires(KXGMBooleanOpe::KXGMBoolError code, char const* key, int line) {
  _boolError = code;
  KXError::SetNonSystemError(kSource, line, key);
}

KXTop1Vertex* KXGMBoolean2DOpe::_EndOf(int tentative) const {
  R<KXTop1Vertex> end;
  _tentatives[tentative].edge->GetEndVertex(end);
  return end.Get();
}

void KXGMBoolean2DOpe::_LinkUsableEdges(WireTracing& t) {
  // An edge on a border the tools leave, or of a kind the operation drops,
  // is unusable (-1); the others start unused (0).
  KXGMBoolType const dropMain = _DropMain(), dropTool = _DropTool();
  for (size_t i = 0; i < _tentatives.size(); ++i) {
    TentativeEdge& te = _tentatives[i];
    if (!te.edge.Get()) continue;
    KXGMBoolType const m = te.info.mainClass, c = te.info.toolClass;
    if (m == KXGMBooleanOpe::ON_EDGE_OUT || c == KXGMBooleanOpe::ON_EDGE_OUT || m == dropMain || c == dropTool) {
      te.useFlag = -1;
      continue;
    }
    te.useFlag = 0;
    R<KXTop1Vertex> first, second;
    te.edge->GetVertices(first, second, 1);
    WireTracing::LinkOf(t.starting, first.Get()).edges.push_back(static_cast<int>(i));
    WireTracing::LinkOf(t.ending, second.Get()).edges.push_back(static_cast<int>(i));
    ++t.unplaced;
  }
}

int KXGMBoolean2DOpe::_CheckLinks(WireTracing const& t) {
  // Every vertex starts one edge and ends another.
  if (t.starting.size() != t.ending.size()) {
    _FailWires(KXGMBooleanOpe::kBoolLinksStartEndCount, "CreateWires.VerticesLinkNotConsistent", __LINE__);
    return 1;
  }
  for (WireTracing::Link const& s : t.starting) {
    bool ends = false;
    for (WireTracing::Link const& e : t.ending) ends = ends || e.vertex == s.vertex;
    if (!ends) {
      _FailWires(KXGMBooleanOpe::kBoolLinksStartNotEnd, "CreateWires.VerticesLinkNotConsistent", __LINE__);
      return 1;
    }
    if (s.edges.size() != 1) {
      _FailWires(KXGMBooleanOpe::kBoolLinksNotOneEdge, "CreateWires.VerticesLinkNotConsistent", __LINE__);
      return 1;
    }
  }
  return 0;
}

bool KXGMBoolean2DOpe::_StartWireChain(WireTracing& t) {
  int first = -1;
  for (size_t i = 0; i < _tentatives.size() && first < 0; ++i)
    if (_tentatives[i].edge.Get() && _tentatives[i].useFlag == 0) first = static_cast<int>(i);
  if (first < 0) {
    _FailWires(KXGMBooleanOpe::kBoolNoStartEdge, "CreateWires.Error_518", __LINE__);
    return false;
  }
  _tentatives[first].useFlag = 1;
  t.chain.push_back(first);
  R<KXTop1Vertex> s;
  _tentatives[first].edge->GetStartVertex(s);
  t.chainStart = s.Get();
  t.passed.assign(1, t.chainStart);
  t.current = _EndOf(first);
  return true;
}

void KXGMBoolean2DOpe::_CloseWireChain(WireTracing& t) {
  // The chain came back to a vertex it passed: the loop from there is a
  // wire, and the edges before it are free again.
  if (t.current != t.chainStart) {
    while (!t.chain.empty() && !_tentatives[t.chain.front()].edge->IsFirstVertex(R<KXTop1Vertex>(t.current))) {
      _tentatives[t.chain.front()].useFlag = 0;
      t.chain.erase(t.chain.begin());
    }
  }
  KXTList<R<KXTop1Edge>> list;
  for (int i : t.chain) list.Add(_tentatives[i].edge);
  R<KXTop1Wire> wire = _factory->CreateWire_FromEdges(list, _mainSurface, 1);
  if (wire.Get()) {
    wire->SetGeomSupport(R<KXGeomItem>(_mainSurface.Get()), _mainSurfaceSense);
    _wireDepths.emplace_back(wire, 0);
  }
  t.unplaced -= static_cast<int>(t.chain.size());
  t.DropChain();
}

KXGMBoolean2DOpe::TraceStep KXGMBoolean2DOpe::_NextWireEdge(WireTracing& t, int& next) {
  WireTracing::Link const* leaving = t.Leaving(t.current);
  if (!leaving || leaving->edges.empty()) {
    _FailWires(KXGMBooleanOpe::kBoolNoNextEdge, "CreateWires.EdgesWithoutNextEdges", __LINE__);
    return TraceStep::kStop;
  }
  if (leaving->edges.size() == 1) {
    next = leaving->edges[0];
  } else {
    bool anyFree = false;
    next = _SharpestTurn(t, leaving->edges, anyFree);
    if (next < 0) {
      if (anyFree) {
        _FailWires(KXGMBooleanOpe::kBoolNonManifold, "CreateWires.FacesResultNonManifold", __LINE__);
        return TraceStep::kStop;
      }
      // A dead end: the chain's edges but its last are free again.
      for (size_t i = 0; i + 1 < t.chain.size(); ++i) _tentatives[t.chain[i]].useFlag = 0;
      t.DropChain();
      --t.unplaced;
      return TraceStep::kRestart;
    }
  }
  if (_tentatives[next].useFlag == 0) return TraceStep::kTake;
  if (t.chain.size() == 1) {
    t.DropChain();
    --t.unplaced;
    return TraceStep::kRestart;
  }
  bool anyFree = false;
  for (TentativeEdge const& te : _tentatives) anyFree = anyFree || (te.edge.Get() && te.useFlag == 0);
  if (anyFree) _FailWires(KXGMBooleanOpe::kBoolNextEdgeUsed, "CreateWires.NextEdgeAlreadyUsed", __LINE__);
  return TraceStep::kStop;
}

int KXGMBoolean2DOpe::_SharpestTurn(WireTracing const& t, std::vector<int> const& leaving, bool& anyFree) {
  // Of the free edges leaving the vertex, the one making the smallest turn
  // from the chain's last edge; a free edge straight ahead is taken when no
  // turn is: the outline runs on through a point where a traced hole
  // touches it.
  KXDPoint2 p;
  KXDVector2 din;
  _tentatives[t.chain.back()].edge->GetDerivativeOn(1, _mainSurface, p, din);
  double best = 2 * M_PI;
  int next = -1, straight = -1;
  for (int c : leaving) {
    if (_tentatives[c].useFlag != 0) continue;
    anyFree = true;
    KXDVector2 dir;
    KXTop1Edge& e = *_tentatives[c].edge;
    if (e.IsFirstVertex(R<KXTop1Vertex>(t.current))) {
      e.GetDerivativeOn(0, _mainSurface, p, dir);
    } else {
      e.GetDerivativeOn(1, _mainSurface, p, dir);
      dir = KXDVector2(-dir.x, -dir.y);
    }
    double const a = din.GetAngle_0_2PI(dir);
    if (a <= 1e-5 || a >= 2 * M_PI - 1e-5) straight = c;
    if (a > 1e-5 && a < best - 1e-5) {
      best = a;
      next = c;
    }
  }
  return next >= 0 ? next : straight;
}

void KXGMBoolean2DOpe::CreateFaces() {
  if (!_debugMode && _DeleteUnusedTentatives()) return;
  if (_type == KXGMBooleanOpe::BOOL_INTER_2D)
    for (auto& wd : _wireDepths)
      if (wd.first.Get()) wd.first->InvertBorders();
  for (auto& wd : _wireDepths) {
    KXTop1Wire* w = wd.first.Get();
    if (!w) continue;
    WireCurves& wc = _wireCurves[w->GetTopTag()];
    wc.curves.RemoveAll();
    wc.limits.RemoveAll();
    wc.senses.RemoveAll();
    w->GetGeomCurves2DInfo(wc.curves, wc.limits, wc.senses);
  }
  WireSamples const samples = _SampleWires();
  std::vector<std::vector<size_t>> const inside = _NestWires(samples);
  _MakeFaces(inside);
  _CheckFaces();
}

int KXGMBoolean2DOpe::_DeleteUnusedTentatives() {
  // Edges in no wire go; a usable one left out means the tracing failed.
  for (TentativeEdge& te : _tentatives) {
    if (!te.edge.Get() || te.useFlag == 1) continue;
    if (te.useFlag == 0) _boolError = KXGMBooleanOpe::kBoolEdgeUseNotTwo;
    _DeleteWorkItem(R<KXTop1Item>(te.edge.Get()));
  }
  return _boolError ? 1 : 0;
}

std::vector<KXDPoint2> KXGMBoolean2DOpe::_SamplePoints(KXTop1Wire& wire) const {
  // A wire's vertices in order, then its edges' middles.
  std::vector<KXDPoint2> out;
  KXTList<R<KXTop1Item>> vertices;
  wire.GetTopVertices(vertices);
  for (R<KXTop1Item> const& v : vertices)
    if (v.Get()) {
      KXDPoint2 p;
      v->_As<KXTop1Vertex>().Get2DPosition(_mainSurface, p);
      out.push_back(p);
    }
  for (int i = 0; i < wire.GetNbTopEdges(); ++i) {
    R<KXTop1Edge> edge;
    short s = 1;
    wire.GetTopEdge(i, edge, s);
    KXDPoint2 p;
    if (edge.Get() && edge->GetPositionOn(0.5, _mainSurface, p)) out.push_back(p);
  }
  return out;
}

KXGMBoolean2DOpe::WireSamples KXGMBoolean2DOpe::_SampleWires() {
  // Each wire's sample points and box; a point outside a wire's box widened
  // by the tolerance is outside the wire, without walking its curves.
  size_t const n = _wireDepths.size();
  WireSamples samples;
  samples.points.resize(n);
  samples.boxes.resize(n);
  for (size_t w = 0; w < n; ++w) {
    if (!_wireDepths[w].first.Get()) continue;
    samples.points[w] = _SamplePoints(*_wireDepths[w].first);
    for (KXDPoint2 const& p : samples.points[w]) samples.boxes[w] += KXDPoint3(p.x, p.y, 0);
    WireCurves const& wc = _wireCurves[_wireDepths[w].first->GetTopTag()];
    for (int c = 0; c < wc.curves.count && 2 * c + 1 < wc.limits.count; ++c) {
      KXGeomItem* curve = wc.curves[c].Get();
      if (!curve) continue;
      KXDBox box;
      curve->_As<KXGeomCurve2D>().Get2DBox(wc.limits[2 * c], wc.limits[2 * c + 1], box);
      samples.boxes[w] += box;
    }
  }
  return samples;
}

bool KXGMBoolean2DOpe::_WireWithin(size_t a, size_t b, WireSamples const& samples) {
  // Whether wire a lies inside wire b: the first sample of a not on b decides.
  KXDBox const& box = samples.boxes[b];
  for (KXDPoint2 const& p : samples.points[a]) {
    if (box.IsEmpty() || p.x < box.min.x - 0.1 || p.x > box.max.x + 0.1 || p.y < box.min.y - 0.1 ||
        p.y > box.max.y + 0.1)
      return false;
    R<KXTop1Item> border;
    int const answer = ClassifyInWire(p, _wireDepths[b].first, border, 0.1);
    if (answer != 0) return answer == 1;
  }
  return false;
}

std::vector<std::vector<size_t>> KXGMBoolean2DOpe::_NestWires(WireSamples const& samples) {
  // Which wires each wire contains; a wire's depth counts the wires
  // containing it.
  size_t const n = _wireDepths.size();
  std::vector<std::vector<size_t>> inside(n);
  for (size_t o = 0; o < n; ++o) {
    if (!_wireDepths[o].first.Get()) continue;
    for (size_t k = o + 1; k < n; ++k) {
      if (!_wireDepths[k].first.Get()) continue;
      if (_WireWithin(k, o, samples)) {
        inside[o].push_back(k);
        ++_wireDepths[k].second;
      } else if (_WireWithin(o, k, samples)) {
        inside[k].push_back(o);
        ++_wireDepths[o].second;
      }
    }
  }
  return inside;
}

void KXGMBoolean2DOpe::_MakeFaces(std::vector<std::vector<size_t>> const& inside) {
  // A wire at an even depth bounds a face whose holes are the wires
  // directly inside it.
  for (size_t w = 0; w < _wireDepths.size(); ++w) {
    if (!_wireDepths[w].first.Get() || _wireDepths[w].second % 2) continue;
    KXTList<R<KXTop1Wire>> inner;
    for (size_t c : inside[w]) {
      bool deeper = false;
      for (size_t other : inside[w])
        if (other != c && std::find(inside[other].begin(), inside[other].end(), c) != inside[other].end())
          deeper = true;
      if (!deeper) inner.Add(_wireDepths[c].first);
    }
    R<KXTop1Face> face = _factory->CreateFace_FromWires(_wireDepths[w].first, inner);
    if (!face.Get()) {
      _boolError = KXGMBooleanOpe::kBoolFaceNotMade;
      continue;
    }
    _resultFaces.Add(face);
  }
}

void KXGMBoolean2DOpe::_CheckFaces() {
  // Every face is checked, whatever the factory's check option says: an
  // inverted or open face is never handed out.
  for (R<KXTop1Face> const& face : _resultFaces) {
    if (!face.Get()) continue;
    if (face->IsValid(0)) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateFaces.InvalidFaceResult");
      _boolError = KXGMBooleanOpe::kBoolFaceInvalid2D;
      if (!_debugMode) _DeleteWorkItem(R<KXTop1Item>(face.Get()));
    } else {
      AddTopResult(R<KXTop1Item>(face.Get()));
    }
  }
}

int KXGMBoolean2DOpe::_SourceAnswer(R<KXTop1Face> const& result, R<KXTop1Face> const& source, bool main) const {
  KXTList<R<KXTop1Item>> edges, sourceEdges;
  KXTList<short> orients, sourceOrients;
  result->GetEdgesWithOrient(edges, orients);
  source->GetEdgesWithOrient(sourceEdges, sourceOrients);
  int answer = 0;
  for (int i = 0; i < edges.count && answer == 0; ++i) {
    if (!edges[i].Get()) continue;
    int const t = _TentativeIndex(&edges[i]->_As<KXTop1Edge>());
    if (t < 0) continue;
    SegmentBoolInfo const& info = _tentatives[t].info;
    KXGMBoolType const cls = main ? info.mainClass : info.toolClass;
    KXTop1Item* item = main ? info.mainItem.Get() : (info.toolItems.count ? info.toolItems[0].Get() : nullptr);
    if (!item) continue;
    if (item == source.Get()) {
      answer = cls == KXGMBooleanOpe::IN_FACE ? 1 : cls == KXGMBooleanOpe::OUT_FACE ? -1 : 0;
      continue;
    }
    int s = -1;
    for (int k = 0; k < sourceEdges.count; ++k)
      if (sourceEdges[k].Get() == item) s = k;
    if (s < 0) continue;
    answer = KXGMBooleanOpe::CompareEdgeDirections(edges[i]->_As<KXTop1Edge>(), orients[i],
                                                   sourceEdges[s]->_As<KXTop1Edge>(), sourceOrients[s], _mainSurface);
  }
  if (answer == 0) {
    R<KXTop1Vertex> v = result->GetVertex(0, 0);
    if (v.Get()) {
      KXDPoint2 p;
      v->Get2DPosition(_mainSurface, p);
      R<KXTop1Item> border;
      answer = source->IsInOutFace(p, border, 1e-5, 1, 0);
    }
  }
  return answer;
}

void KXGMBoolean2DOpe::AddInfosInResult() {
  int const S = GetNewTopTag();
  // A vertex copied from a vertex made by the run takes its types; a vertex
  // without types was made along the intersection.
  for (auto const& vc : _vertexCopies)
    if (vc.first.Get() && vc.second.Get() && vc.first->GetTopTag() >= S) vc.second->AddTypes(vc.first->GetTypes());
  KXTList<R<KXTop1Item>> created;
  TopCreated(created, 0);
  for (R<KXTop1Item> const& v : created)
    if (v.Get() && v->GetTypes().GetCount() == 0) v->AddType(KXString(KXTypeIntersection), 0);
  for (TentativeEdge const& te : _tentatives)
    if (te.edge.Get() && te.edge->GetTopTag() >= S) _InheritFromInputEdges(*te.edge);
  // A result face takes what the input faces it was cut from carry, which
  // become its naming fathers.
  for (R<KXTop1Face> const& face : _resultFaces) {
    if (!face.Get()) continue;
    std::vector<R<KXTop1Face>> sources;
    if (_SourceAnswer(face, _mainFace, true) == 1) sources.push_back(_mainFace);
    for (R<KXTop1Face> const& tool : _toolFaces)
      if (tool.Get() && _SourceAnswer(face, tool, false) == 1) sources.push_back(tool);
    for (R<KXTop1Face> const& source : sources) {
      KXGenericNaming1::AddFather(R<KXTop1Item>(face.Get()), R<KXTop1Item>(source.Get()));
      face->AddPolSides(source->GetPolSides(), 1);
      face->AddTypes(source->GetTypes());
    }
  }
}

void KXGMBoolean2DOpe::_InheritFromInputEdges(KXTop1Edge& edge) {
  // The edge takes the types and polygon sides of the input edges of the
  // segments whose middles it covers; covering none, it was made along the
  // intersection.
  R<KXGeomCurve2D> curve;
  short dir = 1;
  edge.GetCurveRepOn(_mainSurface, curve, dir);
  if (!curve.Get()) return;
  double t0 = 0, t1 = 0;
  edge.GetEdgeLimitOnCrv(R<KXGeomCurve>(curve.Get()), dir, t0, t1);
  double const lo = std::min(t0, t1) + 1e-5, hi = std::max(t0, t1) - 1e-5;
  bool found = false;
  for (CurveSegments const& cs : _curveSegments) {
    if (cs.curve.Get() != curve.Get()) continue;
    for (SegmentOnCrv const& s : cs.segments) {
      double const mid = (s.uMin + s.uMax) / 2;
      if (mid < lo || mid > hi) continue;
      for (R<KXTop1Edge> const& input : s.edges) {
        if (!input.Get()) continue;
        found = true;
        edge.AddTypes(input->GetTypes());
        edge.AddPolSides(input->GetPolSides(), 0);
      }
    }
  }
  if (!found) edge.AddType(KXString(KXTypeIntersection), 0);
}
