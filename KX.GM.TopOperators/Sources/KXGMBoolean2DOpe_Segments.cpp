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

void KXGMBoolean2DOpe::ReplaceIdenticalCurve2DIn() {
  struct Distinct {
    R<KXGeomCurve2D> curve;
    std::vector<int> equal;
    bool replace = false;
    KXGeomLine2D* line = nullptr;
    double angle = 0;
    R<KXGeomCurve2D> replacement;
  };
  std::vector<Distinct> distinct;
  for (EdgeData const& ed : _edges) {
    if (!ed.curve.Get()) continue;
    bool seen = false;
    for (Distinct const& d : distinct) seen = seen || d.curve.Get() == ed.curve.Get();
    if (seen) continue;
    Distinct d;
    d.curve = ed.curve;
    if (ed.curve->IsGeomType(KXGeomItem::Line2D)) {
      d.line = &ed.curve->_As<KXGeomLine2D>();
      d.angle = d.line->GetAngleToX();
    }
    distinct.push_back(d);
  }
  for (size_t j = 0; j < distinct.size(); ++j) {
    for (size_t k = j + 1; k < distinct.size(); ++k) {
      Distinct& dj = distinct[j];
      Distinct& dk = distinct[k];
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
  for (Distinct& d : distinct) {
    if (!d.replace || d.equal.empty()) continue;
    int best = d.equal[0];
    for (int e : d.equal)
      if (distinct[e].curve->GetGeomTag() < distinct[best].curve->GetGeomTag()) best = e;
    d.replacement = distinct[best].curve;
  }
  for (EdgeData& ed : _edges) {
    if (!ed.curve.Get()) continue;
    Distinct const* d = nullptr;
    for (Distinct const& x : distinct)
      if (x.curve.Get() == ed.curve.Get()) d = &x;
    if (!d || !d->replacement.Get()) continue;
    KXDPoint2 p0, p1;
    ed.edge->GetPositionOn(0, _mainSurface, p0);
    ed.edge->GetPositionOn(1, _mainSurface, p1);
    double t0 = 0, t1 = 0;
    if (!d->replacement->ProjectOn(p0, t0) || !d->replacement->ProjectOn(p1, t1)) continue;
    ed.curve = d->replacement;
    if (t1 > t0) {
      ed.curveSense = 1;
      ed.minParam = t0;
      ed.maxParam = t1;
    } else {
      ed.curveSense = -1;
      ed.minParam = t1;
      ed.maxParam = t0;
    }
  }
}

void KXGMBoolean2DOpe::CreateSegmentOnCrv() {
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
  for (CurveSegments& cs : _curveSegments) {
    if (cs.segments.size() < 2) continue;
    std::stable_sort(cs.segments.begin(), cs.segments.end(), [](SegmentOnCrv const& x, SegmentOnCrv const& y) {
      return SortSegmentOnCrvMinMax(x, y, KXObjectRefBase::Null) < 0;
    });
    std::vector<double> values;
    for (SegmentOnCrv const& s : cs.segments) {
      values.push_back(s.uMin);
      values.push_back(s.uMax);
    }
    std::stable_sort(values.begin(), values.end(),
                     [](double x, double y) { return CompareDouble(x, y, KXObjectRefBase::Null) < 0; });
    for (size_t i = values.size() - 1; i >= 1; --i)
      if (values[i] < values[i - 1] + kEpsF) values.erase(values.begin() + static_cast<long>(i));
    size_t const nEdgeSegments = cs.segments.size();
    std::vector<SegmentOnCrv> pieces;
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      SegmentOnCrv piece;
      piece.uMin = values[i];
      piece.uMax = values[i + 1];
      for (size_t e = 0; e < nEdgeSegments; ++e) {
        SegmentOnCrv const& es = cs.segments[e];
        if (es.uMin > piece.uMax - kEpsF) break;
        if (piece.uMax - kEpsF < es.uMax) {
          if (es.faces.count) piece.faces.Add(es.faces[0]);
          if (es.edges.count) piece.edges.Add(es.edges[0]);
          if (piece.sense == 0)
            piece.sense = es.sense;
          else if (piece.sense != es.sense)
            piece.sense = 2;
        }
      }
      if (piece.sense == 1 || piece.sense == -1 || piece.sense == 2) pieces.push_back(piece);
    }
    cs.segments = pieces;
  }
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
  KXTList<KXDPoint2> const& P = *poly;
  R<KXGeomSurf> surface;
  short sigma = 1;
  face->GetSurfRep(surface, sigma);
  double const tol2 = tol * tol;
  if (Dist2(point, P[0]) < tol2) {
    border = R<KXTop1Item>(face->GetVertex(0, 0).Get());
    return 0;
  }
  KXDVector2 v(P[0].x - point.x, P[0].y - point.y);
  v.SafeNormalizedDone();
  double sum = 0;
  int side = -1;
  for (int k = 1; k < P.count; ++k) {
    if (side >= 0) break;
    if (Dist2(point, P[k]) < tol2) {
      border = R<KXTop1Item>(face->GetVertex(0, k).Get());
      return 0;
    }
    KXDVector2 w(P[k].x - point.x, P[k].y - point.y);
    w.SafeNormalizedDone();
    double const a = sigma == -1 ? w.GetAngle_MPI_PI(v) : v.GetAngle_MPI_PI(w);
    if (std::fabs(a) > kHalfPi) {
      if (std::fabs(a) > kPi) {
        side = k - 1;
      } else {
        KXDVector2 d(P[k].x - P[k - 1].x, P[k].y - P[k - 1].y);
        d.SafeNormalizedDone();
        double const beta = v.GetAbsoluteAngle(d);
        double const t = std::tan(beta);
        if (Dist2(point, P[k - 1]) * t * t < tol2) side = k - 1;
      }
    }
    sum += a;
    v = w;
  }
  if (side < 0) return std::fabs(sum - 2 * M_PI) < tol || std::fabs(sum + 2 * M_PI) < tol ? 1 : -1;
  R<KXTop1Edge> edge;
  face->GetEdge(side, edge);
  border = R<KXTop1Item>(edge.Get());
  return 0;
}

int KXGMBoolean2DOpe::IsNotOnWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& border, double tol) {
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
  struct Lists {
    KXTList<R<KXGeomItem>> curves;
    KXTList<double> limits;
    KXTList<short> senses;
  };
  std::vector<Lists> lists(_faces.size());
  for (size_t f = 0; f < _faces.size(); ++f)
    _faces[f].face->GetGeomCurves2DInfo(lists[f].curves, lists[f].limits, lists[f].senses, 0);
  R<KXTop1Item> const container = _mainFace->GetContainer();
  _curveInfos.clear();
  for (CurveSegments const& cs : _curveSegments) {
    CurveInfos ci;
    ci.curve = cs.curve;
    for (SegmentOnCrv const& s : cs.segments) {
      SegmentBoolInfo info;
      info.uMin = s.uMin;
      info.uMax = s.uMax;
      info.sense = s.sense;
      if (s.edges.count == 1) {
        int const e = _EdgeIndex(s.edges[0].Get());
        if (e >= 0) {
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
        }
      }
      ci.infos.push_back(info);
    }
    _curveInfos.push_back(ci);
  }
  for (size_t c = 0; c < _curveInfos.size(); ++c) {
    CurveInfos& ci = _curveInfos[c];
    for (size_t r = 0; r < ci.infos.size(); ++r) {
      SegmentBoolInfo& info = ci.infos[r];
      SegmentOnCrv const& seg = _curveSegments[c].segments[r];
      KXDPoint2 M, P;
      ci.curve->Get2DPosition((info.uMin + info.uMax) / 2, M);
      ci.curve->Get2DPosition(info.uMin, P);
      double const tol = Dist2(M, P) >= 0.1 ? 0.1 : 0.001;
      // Against A.
      R<KXTop1Item> onContainer;
      if (container.Get())
        for (R<KXTop1Edge> const& e : seg.edges)
          if (e.Get() && e->IsContainer(container)) onContainer = R<KXTop1Item>(e.Get());
      if (onContainer.Get()) {
        info.mainClass = KXGMBooleanOpe::ON_EDGE;
        info.mainItem = onContainer;
      } else {
        R<KXTop1Item> border;
        int const answer =
            IsInOutFace(0, _mainFace, M, border, lists[0].curves, lists[0].limits, lists[0].senses, _mainFaceBox, tol);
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
      // Against the tools.
      KXTList<R<KXTop1Item>> foreign;
      if (container.Get())
        for (R<KXTop1Edge> const& e : seg.edges)
          if (e.Get() && !e->IsContainer(container)) foreign.Add(R<KXTop1Item>(e.Get()));
      if (container.Get() && foreign.count) {
        // On a tool's border; but a piece of it inside another tool is
        // inside the tools (overlapping walls of a section run).
        info.toolClass = KXGMBooleanOpe::ON_EDGE;
        info.toolItems = foreign;
        for (size_t f = 1; f < _faces.size(); ++f) {
          bool own = false;
          for (R<KXTop1Face> const& sf : seg.faces) own = own || sf.Get() == _faces[f].face.Get();
          if (own) continue;
          R<KXTop1Item> border;
          if (IsInOutFace(static_cast<int>(f), _faces[f].face, M, border, lists[f].curves, lists[f].limits,
                          lists[f].senses, _faces[f].box, tol) == 1) {
            info.toolClass = KXGMBooleanOpe::IN_FACE;
            info.toolItems.RemoveAll();
            info.toolItems.Add(R<KXTop1Item>(_faces[f].face.Get()));
            break;
          }
        }
        continue;
      }
      KXTList<R<KXTop1Item>> borders;
      R<KXTop1Face> lastFace;
      bool crossing = false;
      bool inside = false;
      for (size_t f = 1; f < _faces.size() && !inside; ++f) {
        R<KXTop1Item> border;
        int const answer = IsInOutFace(static_cast<int>(f), _faces[f].face, M, border, lists[f].curves,
                                       lists[f].limits, lists[f].senses, _faces[f].box, tol);
        if (answer == 1) {
          info.toolClass = KXGMBooleanOpe::IN_FACE;
          info.toolItems.RemoveAll();
          info.toolItems.Add(R<KXTop1Item>(_faces[f].face.Get()));
          inside = true;
        } else if (answer == 0) {
          R<KXTop1Item> const previous = borders.count ? borders[borders.count - 1] : R<KXTop1Item>();
          R<KXTop1Face> const previousFace = lastFace;
          borders.Add(border);
          lastFace = _faces[f].face;
          if (!crossing && _type == KXGMBooleanOpe::BOOL_UNION_2D && previous.Get() && border.Get() &&
              previous.Get() != border.Get()) {
            bool const previousKind =
                previous->IsTopType(KXTop1Item::Vertex) || previous->IsTopType(KXTop1Item::Edge);
            bool const kind = border->IsTopType(KXTop1Item::Vertex) || border->IsTopType(KXTop1Item::Edge);
            bool const bothVertices =
                previous->IsTopType(KXTop1Item::Vertex) && border->IsTopType(KXTop1Item::Vertex);
            KXDVector2 d1, d2;
            if (previousKind && kind && !bothVertices && _BorderDirection(previous, previousFace, M, d1) &&
                _BorderDirection(border, lastFace, M, d2) && d1.x * d2.x + d1.y * d2.y < -0.999)
              crossing = true;
          }
        }
      }
      if (inside) continue;
      if (borders.count == 0) {
        info.toolClass = KXGMBooleanOpe::OUT_FACE;
        info.toolItems.RemoveAll();
        if (_toolFaces.count) info.toolItems.Add(R<KXTop1Item>(_toolFaces[0].Get()));
      } else {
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
          info.toolClass = KXGMBooleanOpe::IN_FACE;
          info.toolItems.RemoveAll();
          info.toolItems.Add(R<KXTop1Item>(lastFace.Get()));
        }
      }
    }
  }
  // Drop what the operation removes.
  for (CurveInfos& ci : _curveInfos) {
    for (int r = static_cast<int>(ci.infos.size()) - 1; r >= 0; --r) {
      KXGMBoolType const m = ci.infos[r].mainClass, t = ci.infos[r].toolClass;
      bool drop = false;
      switch (_type) {
        case KXGMBooleanOpe::BOOL_INTER_2D:
          drop = m == KXGMBooleanOpe::OUT_FACE || t == KXGMBooleanOpe::OUT_FACE;
          break;
        case KXGMBooleanOpe::BOOL_UNION_2D:
          drop = m == KXGMBooleanOpe::IN_FACE || t == KXGMBooleanOpe::IN_FACE;
          break;
        case KXGMBooleanOpe::BOOL_DIFF_2D:
          drop = m == KXGMBooleanOpe::OUT_FACE || t == KXGMBooleanOpe::IN_FACE;
          break;
        default: break;
      }
      if (drop) ci.infos.erase(ci.infos.begin() + r);
    }
  }
}
