// The face boolean's first stages: edges along one geometric curve made to
// share it, the curves cut into segments at the edges' ends and at their
// crossings, and each segment classified against the main face and the
// tool faces by the point-in-face test.

#include <algorithm>
#include <cmath>

#include "KXGMBoolean2DOpe.h"
#include "KXGeomLine2D.h"

namespace {
/// Curve-parameter tolerances, single-precision values.
double const kEpsF = static_cast<double>(1e-5f);
double const kCutF = static_cast<double>(0.1f);
double const kHalfPi = M_PI / 2 - 1e-5;
double const kPi = M_PI - 1e-5;

int Compare(double a, double b, double tol) {
  if (a < b - tol) return -1;
  if (a > b + tol) return 1;
  return 0;
}

double Dist2(KXDPoint2 const& a, KXDPoint2 const& b) {
  double const dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

/// What a walk around a closed polygon (its first point repeated last)
/// finds about a point: the polygon vertex it lies on, else the side it
/// lies on, else the sum of the angles under which the sides are seen
/// (plus or minus two pi inside).
struct PolygonWalk {
  int vertex = -1;
  int side = -1;
  double sum = 0;
};

PolygonWalk WalkPolygon(KXTList<KXDPoint2> const& P, KXDPoint2 const& point, short sigma, double tol) {
  PolygonWalk walk;
  double const tol2 = tol * tol;
  if (Dist2(point, P[0]) < tol2) {
    walk.vertex = 0;
    return walk;
  }
  KXDVector2 v(P[0].x - point.x, P[0].y - point.y);
  v.SafeNormalizedDone();
  for (int k = 1; k < P.count && walk.side < 0; ++k) {
    if (Dist2(point, P[k]) < tol2) {
      walk.vertex = k;
      return walk;
    }
    KXDVector2 w(P[k].x - point.x, P[k].y - point.y);
    w.SafeNormalizedDone();
    double const a = sigma == -1 ? w.GetAngle_MPI_PI(v) : v.GetAngle_MPI_PI(w);
    // A side seen under nearly pi passes through the point, or near it.
    if (std::fabs(a) > kHalfPi) {
      if (std::fabs(a) > kPi) {
        walk.side = k - 1;
      } else {
        KXDVector2 d(P[k].x - P[k - 1].x, P[k].y - P[k - 1].y);
        d.SafeNormalizedDone();
        double const t = std::tan(v.GetAbsoluteAngle(d));
        if (Dist2(point, P[k - 1]) * t * t < tol2) walk.side = k - 1;
      }
    }
    walk.sum += a;
    v = w;
  }
  return walk;
}
}  // namespace

int KXGMBoolean2DOpe::SortSegmentOnCrvMinMax(SegmentOnCrv const& a, SegmentOnCrv const& b, KXObjectRefBase const&) {
  int const c = Compare(a.uMin, b.uMin, 1e-5);
  return c ? c : Compare(a.uMax, b.uMax, 1e-5);
}

int KXGMBoolean2DOpe::SortIntersectSegSegMinMax(IntersectSegSeg const& a, IntersectSegSeg const& b,
                                                KXObjectRefBase const&) {
  return Compare(a.param, b.param, 1e-5);
}

int KXGMBoolean2DOpe::SortVxPt2D_UV(VertexPt2D const& a, VertexPt2D const& b, KXObjectRefBase const&) {
  int const c = Compare(a.x, b.x, 1e-10);
  return c ? c : Compare(a.y, b.y, 1e-10);
}

int KXGMBoolean2DOpe::CompareDouble(double const& a, double const& b, KXObjectRefBase const&) {
  return Compare(a, b, 1e-5);
}

/// A distinct 2D curve of the input edges, with the curves equal to it.
struct KXGMBoolean2DOpe::DistinctCurve {
  R<KXGeomCurve2D> curve;
  /// Indexes of the equal curves.
  std::vector<int> equal;
  /// Whether an equal curve of a smaller tag stands for it.
  bool replace = false;
  KXGeomLine2D* line = nullptr;
  double angle = 0;
  R<KXGeomCurve2D> replacement;
};

void KXGMBoolean2DOpe::ReplaceIdenticalCurve2DIn() {
  std::vector<DistinctCurve> distinct;
  for (EdgeData const& ed : _edges) {
    if (!ed.curve.Get()) continue;
    bool seen = false;
    for (DistinctCurve const& d : distinct) seen = seen || d.curve.Get() == ed.curve.Get();
    if (seen) continue;
    DistinctCurve d;
    d.curve = ed.curve;
    if (ed.curve->IsGeomType(KXGeomItem::Line2D)) {
      d.line = &ed.curve->_As<KXGeomLine2D>();
      d.angle = d.line->GetAngleToX();
    }
    distinct.push_back(d);
  }
  _MatchEqualCurves(distinct);
  for (EdgeData& ed : _edges) {
    if (!ed.curve.Get()) continue;
    DistinctCurve const* d = nullptr;
    for (DistinctCurve const& x : distinct)
      if (x.curve.Get() == ed.curve.Get()) d = &x;
    if (d && d->replacement.Get()) _MoveOntoCurve(ed, d->replacement);
  }
}

void KXGMBoolean2DOpe::_MatchEqualCurves(std::vector<DistinctCurve>& distinct) {
  // Equal curves (lines of close angles first compared as lines) are all
  // replaced by the one with the smallest tag.
  for (size_t j = 0; j < distinct.size(); ++j) {
    for (size_t k = j + 1; k < distinct.size(); ++k) {
      DistinctCurve& dj = distinct[j];
      DistinctCurve& dk = distinct[k];
      bool equal;
      if (dj.line && dk.line) {
        equal = std::fabs(dj.angle - dk.angle) < 0.05 && dj.line->IsEqual(R<KXGeomLine2D>(dk.line)) != 0;
      } else {
        equal = dj.curve->IsEqual(dk.curve) != 0;
      }
      if (!equal) continue;
      dj.equal.push_back(static_cast<int>(k));
      dk.equal.push_back(static_cast<int>(j));
      if (dj.curve->GetGeomTag() < dk.curve->GetGeomTag())
        dk.replace = true;
      else
        dj.replace = true;
    }
  }
  for (DistinctCurve& d : distinct) {
    if (!d.replace || d.equal.empty()) continue;
    int best = d.equal[0];
    for (int e : d.equal)
      if (distinct[e].curve->GetGeomTag() < distinct[best].curve->GetGeomTag()) best = e;
    d.replacement = distinct[best].curve;
  }
}

void KXGMBoolean2DOpe::_MoveOntoCurve(EdgeData& ed, R<KXGeomCurve2D> const& replacement) {
  // The edge's ends projected on the replacement give its limits there.
  KXDPoint2 p0, p1;
  ed.edge->GetPositionOn(0, _mainSurface, p0);
  ed.edge->GetPositionOn(1, _mainSurface, p1);
  double t0 = 0, t1 = 0;
  if (!replacement->ProjectOn(p0, t0) || !replacement->ProjectOn(p1, t1)) return;
  ed.curve = replacement;
  ed.curveSense = t1 > t0 ? 1 : -1;
  ed.minParam = t1 > t0 ? t0 : t1;
  ed.maxParam = t1 > t0 ? t1 : t0;
}

void KXGMBoolean2DOpe::CreateSegmentOnCrv() {
  // One segment per input edge, gathered by curve.
  _curveSegments.clear();
  for (EdgeData const& ed : _edges) {
    if (!ed.curve.Get()) continue;
    CurveSegments* cs = nullptr;
    for (CurveSegments& x : _curveSegments)
      if (x.curve.Get() == ed.curve.Get()) cs = &x;
    if (!cs) {
      _curveSegments.emplace_back();
      cs = &_curveSegments.back();
      cs->curve = ed.curve;
    }
    SegmentOnCrv s;
    s.uMin = ed.minParam;
    s.uMax = ed.maxParam;
    s.sense = ed.curveSense * ed.wireSense;
    if (ed.face.Get()) s.faces.Add(ed.face);
    s.edges.Add(ed.edge);
    cs->segments.push_back(s);
  }
  for (CurveSegments& cs : _curveSegments)
    if (cs.segments.size() >= 2) _CutAtEdgeEnds(cs.segments);
}

void KXGMBoolean2DOpe::_CutAtEdgeEnds(std::vector<SegmentOnCrv>& segments) {
  // Edges along one curve overlap: the curve is cut at every edge's ends,
  // and each piece lists the edges and faces covering it, with the
  // direction they run it (2 for both directions).
  std::stable_sort(segments.begin(), segments.end(), [](SegmentOnCrv const& x, SegmentOnCrv const& y) {
    return SortSegmentOnCrvMinMax(x, y, KXObjectRefBase::Null) < 0;
  });
  std::vector<double> values;
  for (SegmentOnCrv const& s : segments) {
    values.push_back(s.uMin);
    values.push_back(s.uMax);
  }
  std::stable_sort(values.begin(), values.end(),
                   [](double x, double y) { return CompareDouble(x, y, KXObjectRefBase::Null) < 0; });
  for (size_t i = values.size() - 1; i >= 1; --i)
    if (values[i] < values[i - 1] + kEpsF) values.erase(values.begin() + static_cast<long>(i));
  std::vector<SegmentOnCrv> pieces;
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    SegmentOnCrv piece;
    piece.uMin = values[i];
    piece.uMax = values[i + 1];
    for (SegmentOnCrv const& es : segments) {
      if (es.uMin > piece.uMax - kEpsF) break;
      if (!(piece.uMax - kEpsF < es.uMax)) continue;
      if (es.faces.count) piece.faces.Add(es.faces[0]);
      if (es.edges.count) piece.edges.Add(es.edges[0]);
      piece.sense = piece.sense == 0 || piece.sense == es.sense ? es.sense : 2;
    }
    if (piece.sense == 1 || piece.sense == -1 || piece.sense == 2) pieces.push_back(piece);
  }
  segments = pieces;
}

void KXGMBoolean2DOpe::IntersectSegmentsCurve2D(int a, int k, int b, int i) {
  CurveSegments& ca = _curveSegments[a];
  CurveSegments& cb = _curveSegments[b];
  SegmentOnCrv& sk = ca.segments[k];
  SegmentOnCrv& si = cb.segments[i];
  KXTList<double> ta, tb;
  KXTList<short> kinds;
  ca.curve->Intersect(sk.uMin, sk.uMax, cb.curve, ta, tb, kinds);
  if (ta.count == 0 || ta.count != tb.count) return;
  for (int h = 0; h < ta.count; ++h) {
    if (h < kinds.count && kinds[h] != 0) continue;
    double const u = tb[h], t = ta[h];
    if (!(u > si.uMin - kEpsF && u < si.uMax + kEpsF)) continue;
    if (u > si.uMin + kEpsF && u < si.uMax - kEpsF) si.cuts.Add(IntersectSegSeg{u, t, a, k});
    if (t > sk.uMin + kEpsF && t < sk.uMax - kEpsF) sk.cuts.Add(IntersectSegSeg{t, u, b, i});
  }
}

void KXGMBoolean2DOpe::SplitSegmentsCurve2D(int curve, int segment) {
  std::vector<SegmentOnCrv>& list = _curveSegments[curve].segments;
  KXTList<IntersectSegSeg> cuts = list[segment].cuts;
  std::stable_sort(cuts.begin(), cuts.end(), [](IntersectSegSeg const& x, IntersectSegSeg const& y) {
    return SortIntersectSegSegMinMax(x, y, KXObjectRefBase::Null) < 0;
  });
  list[segment].cuts = cuts;
  for (IntersectSegSeg const& cut : cuts) {
    double const p = cut.param;
    SegmentOnCrv& s = list[segment];
    if (p > s.uMin + kCutF && p < s.uMax - kCutF) {
      SegmentOnCrv piece;
      piece.uMin = s.uMin;
      piece.uMax = p;
      piece.sense = s.sense;
      piece.edges = s.edges;
      piece.faces = s.faces;
      s.uMin = p;
      list.push_back(piece);
    }
  }
}

int KXGMBoolean2DOpe::IsInOutFace(int faceIndex, R<KXTop1Face> const& face, KXDPoint2 const& point,
                                  R<KXTop1Item>& border, KXTList<R<KXGeomItem>>& curves, KXTList<double>& limits,
                                  KXTList<short>& senses, KXDBox const& box, double tol) const {
  if (faceIndex < 0) faceIndex = _FaceIndex(face.Get());
  if (box.IsEmpty() || point.x < box.min.x || point.x > box.max.x || point.y < box.min.y || point.y > box.max.y ||
      box.min.z > 0 || box.max.z < 0)
    return -1;
  KXTList<KXDPoint2> const* poly =
      faceIndex >= 0 && faceIndex < static_cast<int>(_faces.size()) ? &_faces[faceIndex].polygon : nullptr;
  if (!poly || poly->count < 3) return face->IsInOutFace(point, border, curves, limits, senses, box, tol, 0);
  R<KXGeomSurf> surface;
  short sigma = 1;
  face->GetSurfRep(surface, sigma);
  PolygonWalk const walk = WalkPolygon(*poly, point, sigma, tol);
  if (walk.vertex >= 0) {
    border = R<KXTop1Item>(face->GetVertex(0, walk.vertex).Get());
    return 0;
  }
  if (walk.side < 0) return std::fabs(walk.sum - 2 * M_PI) < tol || std::fabs(walk.sum + 2 * M_PI) < tol ? 1 : -1;
  R<KXTop1Edge> edge;
  face->GetEdge(walk.side, edge);
  border = R<KXTop1Item>(edge.Get());
  return 0;
}

int KXGMBoolean2DOpe::ClassifyInWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& border, double tol) {
  R<KXGeomSurf> surface;
  short sense = 1;
  wire->GetSurfSupport(surface, sense);
  _workFace->SetExternalLoop(wire);
  _workFace->SetSurfRep(surface, sense);
  WireCurves& wc = _wireCurves[wire->GetTopTag()];
  KXDBox const all(KXDPoint3(-1e9, -1e9, -1e9), KXDPoint3(1e9, 1e9, 1e9));
  int const answer = _workFace->IsInOutFace(point, border, wc.curves, wc.limits, wc.senses, all, tol, 0);
  _workFace->ClearItem(0);
  return answer;
}

bool KXGMBoolean2DOpe::_BorderDirection(R<KXTop1Item> const& item, R<KXTop1Face> const& face, KXDPoint2 const& m,
                                        KXDVector2& out) const {
  if (!item.Get()) return false;
  if (item->IsTopType(KXTop1Item::Vertex)) {
    KXDVector2 in, outgoing;
    if (!face.Get() || face->GetVertexDirection(R<KXTop1Vertex>(&item->_As<KXTop1Vertex>()), in, outgoing)) return false;
    out = KXDVector2(in.x + outgoing.x, in.y + outgoing.y);
    out.SafeNormalizedDone();
    return true;
  }
  if (item->IsTopType(KXTop1Item::Edge)) {
    KXTop1Edge& edge = item->_As<KXTop1Edge>();
    double u = 0;
    if (!edge.ProjectOn(m, _mainSurface, u)) return false;
    KXDPoint2 p;
    if (!edge.GetDerivativeOn(u, _mainSurface, p, out)) return false;
    // The edge's direction as its face runs it.
    int const e = _EdgeIndex(&edge);
    if (e >= 0 && _edges[e].wireSense == -1) out = KXDVector2(-out.x, -out.y);
    out.SafeNormalizedDone();
    return true;
  }
  return false;
}

void KXGMBoolean2DOpe::ClassSegments() {
  std::vector<WireCurves> lists(_faces.size());
  for (size_t f = 0; f < _faces.size(); ++f)
    _faces[f].face->GetGeomCurves2DInfo(lists[f].curves, lists[f].limits, lists[f].senses, 0);
  _curveInfos.clear();
  for (CurveSegments const& cs : _curveSegments) {
    CurveInfos ci;
    ci.curve = cs.curve;
    for (SegmentOnCrv const& s : cs.segments) ci.infos.push_back(_SegmentInfo(s));
    _curveInfos.push_back(ci);
  }
  for (size_t c = 0; c < _curveInfos.size(); ++c)
    for (size_t r = 0; r < _curveInfos[c].infos.size(); ++r)
      _ClassifySegment(_curveSegments[c].segments[r], lists, _curveInfos[c].curve, _curveInfos[c].infos[r]);
  // Drop what the operation removes.
  for (CurveInfos& ci : _curveInfos)
    for (int r = static_cast<int>(ci.infos.size()) - 1; r >= 0; --r)
      if (_Drops(ci.infos[r].mainClass, ci.infos[r].toolClass)) ci.infos.erase(ci.infos.begin() + r);
}

bool KXGMBoolean2DOpe::_Drops(KXGMBoolType mainClass, KXGMBoolType toolClass) const {
  // Kept: for an intersection what lies in both faces, for a union what
  // lies inside neither, for a difference what lies in the main face and
  // inside no tool.
  using Ope = KXGMBooleanOpe;
  switch (_type) {
    case Ope::BOOL_INTER_2D: return mainClass == Ope::OUT_FACE || toolClass == Ope::OUT_FACE;
    case Ope::BOOL_UNION_2D: return mainClass == Ope::IN_FACE || toolClass == Ope::IN_FACE;
    case Ope::BOOL_DIFF_2D: return mainClass == Ope::OUT_FACE || toolClass == Ope::IN_FACE;
    default: return false;
  }
}

KXGMBoolean2DOpe::SegmentBoolInfo KXGMBoolean2DOpe::_SegmentInfo(SegmentOnCrv const& s) const {
  SegmentBoolInfo info;
  info.uMin = s.uMin;
  info.uMax = s.uMax;
  info.sense = s.sense;
  // A segment of one input edge starts or ends at that edge's vertices
  // where their parameters meet.
  int const e = s.edges.count == 1 ? _EdgeIndex(s.edges[0].Get()) : -1;
  if (e < 0) return info;
  EdgeData const& ed = _edges[e];
  R<KXTop1Vertex> first, second;
  ed.edge->GetVertices(first, second, ed.curveSense);
  if (std::fabs(ed.minParam - s.uMin) < 1e-5)
    info.startVertex = first;
  else if (std::fabs(ed.maxParam - s.uMin) < 1e-5)
    info.startVertex = second;
  if (std::fabs(ed.maxParam - s.uMax) < 1e-5)
    info.endVertex = second;
  else if (std::fabs(ed.minParam - s.uMax) < 1e-5)
    info.endVertex = first;
  return info;
}

void KXGMBoolean2DOpe::_ClassifySegment(SegmentOnCrv const& seg, std::vector<WireCurves>& lists,
                                        R<KXGeomCurve2D> const& curve, SegmentBoolInfo& info) {
  // The segment is placed by its middle, with a tolerance that suits its length.
  KXDPoint2 M, P;
  curve->Get2DPosition((info.uMin + info.uMax) / 2, M);
  curve->Get2DPosition(info.uMin, P);
  double const tol = Dist2(M, P) >= 0.1 ? 0.1 : 0.001;
  _ClassifyAgainstMain(seg, M, tol, lists[0], info);
  R<KXTop1Item> const container = _mainFace->GetContainer();
  KXTList<R<KXTop1Item>> foreign;
  if (container.Get())
    for (R<KXTop1Edge> const& e : seg.edges)
      if (e.Get() && !e->IsContainer(container)) foreign.Add(R<KXTop1Item>(e.Get()));
  if (foreign.count)
    _ClassifyOnToolBorder(seg, M, tol, lists, foreign, info);
  else
    _ClassifyAgainstTools(M, tol, lists, info);
}

void KXGMBoolean2DOpe::_ClassifyAgainstMain(SegmentOnCrv const& seg, KXDPoint2 const& M, double tol,
                                            WireCurves& list, SegmentBoolInfo& info) {
  // An edge of the main face's own container lies on its border.
  R<KXTop1Item> const container = _mainFace->GetContainer();
  R<KXTop1Item> onContainer;
  if (container.Get())
    for (R<KXTop1Edge> const& e : seg.edges)
      if (e.Get() && e->IsContainer(container)) onContainer = R<KXTop1Item>(e.Get());
  if (onContainer.Get()) {
    info.mainClass = KXGMBooleanOpe::ON_EDGE;
    info.mainItem = onContainer;
    return;
  }
  R<KXTop1Item> border;
  int const answer = IsInOutFace(0, _mainFace, M, border, list.curves, list.limits, list.senses, _mainFaceBox, tol);
  if (answer == 1) {
    info.mainClass = KXGMBooleanOpe::IN_FACE;
    info.mainItem = R<KXTop1Item>(_mainFace.Get());
  } else if (answer == 0) {
    info.mainClass = KXGMBooleanOpe::ON_EDGE;
    info.mainItem = border;
  } else {
    info.mainClass = KXGMBooleanOpe::OUT_FACE;
    info.mainItem = R<KXTop1Item>(_mainFace.Get());
  }
}

void KXGMBoolean2DOpe::_ClassifyOnToolBorder(SegmentOnCrv const& seg, KXDPoint2 const& M, double tol,
                                             std::vector<WireCurves>& lists, KXTList<R<KXTop1Item>> const& foreign,
                                             SegmentBoolInfo& info) {
  // On a tool's border; but a piece of it inside another tool is inside
  // the tools (overlapping walls of a section run).
  info.toolClass = KXGMBooleanOpe::ON_EDGE;
  info.toolItems = foreign;
  for (size_t f = 1; f < _faces.size(); ++f) {
    bool own = false;
    for (R<KXTop1Face> const& sf : seg.faces) own = own || sf.Get() == _faces[f].face.Get();
    if (own) continue;
    R<KXTop1Item> border;
    if (_IsInOutFaceAt(f, M, border, lists[f], tol) == 1) {
      _SetInsideTool(info, _faces[f].face);
      return;
    }
  }
}

int KXGMBoolean2DOpe::_IsInOutFaceAt(size_t f, KXDPoint2 const& point, R<KXTop1Item>& border, WireCurves& list,
                                     double tol) const {
  return IsInOutFace(static_cast<int>(f), _faces[f].face, point, border, list.curves, list.limits, list.senses,
                     _faces[f].box, tol);
}

void KXGMBoolean2DOpe::_SetInsideTool(SegmentBoolInfo& info, R<KXTop1Face> const& tool) {
  info.toolClass = KXGMBooleanOpe::IN_FACE;
  info.toolItems.RemoveAll();
  info.toolItems.Add(R<KXTop1Item>(tool.Get()));
}

void KXGMBoolean2DOpe::_ClassifyAgainstTools(KXDPoint2 const& M, double tol, std::vector<WireCurves>& lists,
                                             SegmentBoolInfo& info) {
  // Inside a tool decides at once; otherwise the borders of the tools the
  // middle lies on are gathered, with whether two of them cross there.
  KXTList<R<KXTop1Item>> borders;
  R<KXTop1Face> lastFace;
  bool crossing = false;
  for (size_t f = 1; f < _faces.size(); ++f) {
    R<KXTop1Item> border;
    int const answer = _IsInOutFaceAt(f, M, border, lists[f], tol);
    if (answer == 1) {
      _SetInsideTool(info, _faces[f].face);
      return;
    }
    if (answer != 0) continue;
    R<KXTop1Item> const previous = borders.count ? borders[borders.count - 1] : R<KXTop1Item>();
    R<KXTop1Face> const previousFace = lastFace;
    borders.Add(border);
    lastFace = _faces[f].face;
    if (!crossing && _type == KXGMBooleanOpe::BOOL_UNION_2D)
      crossing = _BordersRunOpposite(previous, previousFace, border, lastFace, M);
  }
  if (borders.count == 0) {
    info.toolClass = KXGMBooleanOpe::OUT_FACE;
    info.toolItems.RemoveAll();
    if (_toolFaces.count) info.toolItems.Add(R<KXTop1Item>(_toolFaces[0].Get()));
    return;
  }
  // On several borders: on the last tool's border when a closer look there
  // finds the same item, else inside the tools.
  bool single = borders.count == 1;
  if (!single) {
    int const f = _FaceIndex(lastFace.Get());
    R<KXTop1Item> again;
    int const answer = lastFace->IsInOutFace(M, again, lists[f].curves, lists[f].limits, lists[f].senses,
                                             _faces[f].box, 0.1, 0);
    single = answer == 0 && again.Get() == borders[borders.count - 1].Get();
  }
  if (single) {
    info.toolClass = crossing ? KXGMBooleanOpe::ON_EDGE_OUT : KXGMBooleanOpe::ON_EDGE;
    info.toolItems = borders;
  } else {
    _SetInsideTool(info, lastFace);
  }
}

bool KXGMBoolean2DOpe::_BordersRunOpposite(R<KXTop1Item> const& previous, R<KXTop1Face> const& previousFace,
                                           R<KXTop1Item> const& border, R<KXTop1Face> const& face,
                                           KXDPoint2 const& M) const {
  // Two different borders of tools, not both vertices, running in opposite
  // directions at the point: the tools meet there back to back.
  if (!previous.Get() || !border.Get() || previous.Get() == border.Get()) return false;
  bool const previousKind = previous->IsTopType(KXTop1Item::Vertex) || previous->IsTopType(KXTop1Item::Edge);
  bool const kind = border->IsTopType(KXTop1Item::Vertex) || border->IsTopType(KXTop1Item::Edge);
  bool const bothVertices = previous->IsTopType(KXTop1Item::Vertex) && border->IsTopType(KXTop1Item::Vertex);
  KXDVector2 d1, d2;
  return previousKind && kind && !bothVertices && _BorderDirection(previous, previousFace, M, d1) &&
         _BorderDirection(border, face, M, d2) && d1.x * d2.x + d1.y * d2.y < -0.999;
}
