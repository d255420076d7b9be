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

void Delete(KXGMFactory& factory, R<KXTop1Item> const& item) {
  if (!item.Get()) return;
  KXErrorKeepScope keep;
  if (factory.DelTopology(item)) return;
}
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
  if (!_debugMode)
    for (VertexPt2D const& vp : points)
      if (vp.keptVertex->GetTopTag() != vp.vertex->GetTopTag()) Delete(*_factory, R<KXTop1Item>(vp.vertex.Get()));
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

void KXGMBoolean2DOpe::CreateWires() {
  KXGMBoolType const dropMain = _DropMain(), dropTool = _DropTool();
  struct Link {
    KXTop1Vertex* vertex;
    std::vector<int> edges;
  };
  std::vector<Link> starting, ending;
  auto linkOf = [](std::vector<Link>& links, KXTop1Vertex* v) -> Link& {
    for (Link& l : links)
      if (l.vertex == v) return l;
    links.push_back(Link{v, {}});
    return links.back();
  };
  int unplaced = 0;
  int usable = 0;
  for (size_t i = 0; i < _tentatives.size(); ++i) {
    TentativeEdge& te = _tentatives[i];
    if (!te.edge.Get()) continue;
    KXGMBoolType const m = te.info.mainClass, t = te.info.toolClass;
    if (m == KXGMBooleanOpe::ON_EDGE_OUT || t == KXGMBooleanOpe::ON_EDGE_OUT || m == dropMain || t == dropTool) {
      te.useFlag = -1;
      continue;
    }
    te.useFlag = 0;
    R<KXTop1Vertex> first, second;
    te.edge->GetVertices(first, second, 1);
    linkOf(starting, first.Get()).edges.push_back(static_cast<int>(i));
    linkOf(ending, second.Get()).edges.push_back(static_cast<int>(i));
    ++unplaced;
    ++usable;
  }
  if (_tentatives.empty()) return;
  auto fail = [this](int code, char const* key, int line) {
    _boolError = code;
    KXError::SetNonSystemError(kSource, line, key);
  };
  if (_debugMode > 10) {
    if (starting.size() != ending.size()) return fail(511, "CreateWires.VerticesLinkNotConsistent", __LINE__);
    for (Link const& s : starting) {
      bool ends = false;
      for (Link const& e : ending) ends = ends || e.vertex == s.vertex;
      if (!ends) return fail(512, "CreateWires.VerticesLinkNotConsistent", __LINE__);
      if (s.edges.size() != 1) return fail(513, "CreateWires.VerticesLinkNotConsistent", __LINE__);
    }
  }
  std::vector<int> chain;
  std::vector<KXTop1Vertex*> passed;
  KXTop1Vertex* chainStart = nullptr;
  KXTop1Vertex* current = nullptr;
  auto endOf = [this](int i) {
    R<KXTop1Vertex> end;
    _tentatives[i].edge->GetEndVertex(end);
    return end.Get();
  };
  auto makeWire = [&](std::vector<int> const& edges) {
    KXTList<R<KXTop1Edge>> list;
    for (int i : edges) list.Add(_tentatives[i].edge);
    R<KXTop1Wire> wire = _factory->CreateWire_FromEdges(list, _mainSurface, 1);
    if (wire.Get()) {
      wire->SetGeomSupport(R<KXGeomItem>(_mainSurface.Get()), _mainSurfaceSense);
      _wireDepths.emplace_back(wire, 0);
    }
  };
  int steps = 0;
  while (unplaced > 0 && !_boolError && steps < kMaxTracingSteps) {
    if (chain.empty()) {
      int first = -1;
      for (size_t i = 0; i < _tentatives.size() && first < 0; ++i)
        if (_tentatives[i].edge.Get() && _tentatives[i].useFlag == 0) first = static_cast<int>(i);
      if (first < 0) return fail(518, "CreateWires.Error_518", __LINE__);
      _tentatives[first].useFlag = 1;
      chain.push_back(first);
      R<KXTop1Vertex> s;
      _tentatives[first].edge->GetStartVertex(s);
      chainStart = s.Get();
      passed.assign(1, chainStart);
      current = endOf(first);
      continue;
    }
    if (std::find(passed.begin(), passed.end(), current) != passed.end()) {
      if (current != chainStart) {
        while (!chain.empty() && !_tentatives[chain.front()].edge->IsFirstVertex(R<KXTop1Vertex>(current))) {
          _tentatives[chain.front()].useFlag = 0;
          chain.erase(chain.begin());
        }
      }
      makeWire(chain);
      unplaced -= static_cast<int>(chain.size());
      chain.clear();
      passed.clear();
      ++steps;
      continue;
    }
    Link const* leaving = nullptr;
    for (Link const& l : starting)
      if (l.vertex == current) leaving = &l;
    if (!leaving || leaving->edges.empty()) {
      fail(514, "CreateWires.EdgesWithoutNextEdges", __LINE__);
      break;
    }
    int next = -1;
    if (leaving->edges.size() == 1) {
      next = leaving->edges[0];
    } else {
      KXDPoint2 p;
      KXDVector2 din;
      _tentatives[chain.back()].edge->GetDerivativeOn(1, _mainSurface, p, din);
      double best = 2 * M_PI;
      bool anyFree = false;
      int straight = -1;
      for (int c : leaving->edges) {
        if (_tentatives[c].useFlag != 0) continue;
        anyFree = true;
        KXDVector2 dir;
        KXTop1Edge& e = *_tentatives[c].edge;
        if (e.IsFirstVertex(R<KXTop1Vertex>(current))) {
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
      // A free edge straight ahead is taken when no turn is: the outline
      // runs on through a point where a traced hole touches it.
      if (next < 0) next = straight;
      if (next < 0) {
        if (anyFree) return fail(519, "CreateWires.FacesResultNonManifold", __LINE__);
        for (size_t i = 0; i + 1 < chain.size(); ++i) _tentatives[chain[i]].useFlag = 0;
        chain.clear();
        passed.clear();
        --unplaced;
        continue;
      }
    }
    if (_tentatives[next].useFlag != 0) {
      if (chain.size() == 1) {
        chain.clear();
        passed.clear();
        --unplaced;
        continue;
      }
      bool anyFree = false;
      for (TentativeEdge const& te : _tentatives) anyFree = anyFree || (te.edge.Get() && te.useFlag == 0);
      if (anyFree) fail(515, "CreateWires.NextEdgeAlreadyUsed", __LINE__);
      break;
    }
    _tentatives[next].useFlag = 1;
    chain.push_back(next);
    passed.push_back(current);
    current = endOf(next);
    ++steps;
  }
  (void)usable;
}

void KXGMBoolean2DOpe::CreateFaces() {
  if (!_debugMode) {
    for (TentativeEdge& te : _tentatives) {
      if (!te.edge.Get() || te.useFlag == 1) continue;
      if (te.useFlag == 0) _boolError = 321;
      Delete(*_factory, R<KXTop1Item>(te.edge.Get()));
    }
    if (_boolError) return;
  }
  if (_type == KXGMBooleanOpe::BOOL_INTER_2D)
    for (auto& wd : _wireDepths)
      if (wd.first.Get()) wd.first->InvertBorders();
  size_t const n = _wireDepths.size();
  std::vector<std::vector<size_t>> inside(n);
  // Sample points of a wire: its vertices in order, then its edges' middles.
  auto samples = [this](KXTop1Wire& wire) {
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
  };
  for (auto& wd : _wireDepths) {
    KXTop1Wire* w = wd.first.Get();
    if (!w) continue;
    WireCurves& wc = _wireCurves[w->GetTopTag()];
    wc.curves.RemoveAll();
    wc.limits.RemoveAll();
    wc.senses.RemoveAll();
    w->GetGeomCurves2DInfo(wc.curves, wc.limits, wc.senses);
  }
  // Each wire's sample points and box; a point outside a wire's box widened
  // by the tolerance is outside the wire, without walking its curves.
  std::vector<std::vector<KXDPoint2>> points(n);
  std::vector<KXDBox> boxes(n);
  for (size_t w = 0; w < n; ++w) {
    if (!_wireDepths[w].first.Get()) continue;
    points[w] = samples(*_wireDepths[w].first);
    for (KXDPoint2 const& p : points[w]) boxes[w] += KXDPoint3(p.x, p.y, 0);
    WireCurves const& wc = _wireCurves[_wireDepths[w].first->GetTopTag()];
    for (int c = 0; c < wc.curves.count && 2 * c + 1 < wc.limits.count; ++c) {
      KXGeomItem* curve = wc.curves[c].Get();
      if (!curve) continue;
      KXDBox box;
      curve->_As<KXGeomCurve2D>().Get2DBox(wc.limits[2 * c], wc.limits[2 * c + 1], box);
      boxes[w] += box;
    }
  }
  // Whether wire a lies inside wire b: the first sample of a not on b decides.
  auto within = [&](size_t a, size_t b) {
    for (KXDPoint2 const& p : points[a]) {
      KXDBox const& box = boxes[b];
      if (box.IsEmpty() || p.x < box.min.x - 0.1 || p.x > box.max.x + 0.1 || p.y < box.min.y - 0.1 ||
          p.y > box.max.y + 0.1)
        return false;
      R<KXTop1Item> border;
      int const answer = IsNotOnWire(p, _wireDepths[b].first, border, 0.1);
      if (answer != 0) return answer == 1;
    }
    return false;
  };
  for (size_t o = 0; o < n; ++o) {
    if (!_wireDepths[o].first.Get()) continue;
    for (size_t k = o + 1; k < n; ++k) {
      if (!_wireDepths[k].first.Get()) continue;
      if (within(k, o)) {
        inside[o].push_back(k);
        ++_wireDepths[k].second;
      } else if (within(o, k)) {
        inside[k].push_back(o);
        ++_wireDepths[o].second;
      }
    }
  }
  for (size_t w = 0; w < n; ++w) {
    if (!_wireDepths[w].first.Get() || _wireDepths[w].second % 2) continue;
    std::vector<size_t> holes;
    for (size_t c : inside[w]) {
      bool deeper = false;
      for (size_t other : inside[w])
        if (other != c && std::find(inside[other].begin(), inside[other].end(), c) != inside[other].end())
          deeper = true;
      if (!deeper) holes.push_back(c);
    }
    KXTList<R<KXTop1Wire>> inner;
    for (size_t h : holes) inner.Add(_wireDepths[h].first);
    R<KXTop1Face> face = _factory->CreateFace_FromWires(_wireDepths[w].first, inner);
    if (!face.Get()) {
      _boolError = 323;
      continue;
    }
    _resultFaces.Add(face);
  }
  // Every face is checked, whatever the factory's check option says: an
  // inverted or open face is never handed out.
  for (R<KXTop1Face> const& face : _resultFaces) {
    if (!face.Get()) continue;
    if (face->IsValid(0)) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateFaces.InvalidFaceResult");
      _boolError = 324;
      if (!_debugMode) Delete(*_factory, R<KXTop1Item>(face.Get()));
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
  for (auto const& vc : _vertexCopies)
    if (vc.first.Get() && vc.second.Get() && vc.first->GetTopTag() >= S) vc.second->AddTypes(vc.first->GetTypes());
  KXTList<R<KXTop1Item>> created;
  TopCreated(created, 0);
  for (R<KXTop1Item> const& v : created)
    if (v.Get() && v->GetTypes().GetCount() == 0) v->AddType(KXString(KXTypeIntersection), 0);
  for (TentativeEdge const& te : _tentatives) {
    KXTop1Edge* edge = te.edge.Get();
    if (!edge || edge->GetTopTag() < S) continue;
    R<KXGeomCurve2D> curve;
    short dir = 1;
    edge->GetCurveRepOn(_mainSurface, curve, dir);
    if (!curve.Get()) continue;
    double t0 = 0, t1 = 0;
    edge->GetEdgeLimitOnCrv(R<KXGeomCurve>(curve.Get()), dir, t0, t1);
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
          edge->AddTypes(input->GetTypes());
          edge->AddPolSides(input->GetPolSides(), 0);
        }
      }
    }
    if (!found) edge->AddType(KXString(KXTypeIntersection), 0);
  }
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
