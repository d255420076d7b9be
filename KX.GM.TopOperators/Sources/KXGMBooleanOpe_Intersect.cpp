// The intersection stage of the solid boolean: each pair of faces whose
// boxes meet gives 2D curves on both surfaces; each curve is relimited to
// its face, and the stretches lying on both faces become tentative edges.

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXGMGeomIntersectOpe.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe_Intersect";
char const kSourceFaces[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe_FaceXFace";
constexpr double kFar = 1000000000.0;

int CompareParam(double a, double b) { return a < b - 1e-10 ? -1 : (a > b + 1e-10 ? 1 : 0); }
int CompareInt(long a, long b) { return a < b ? -1 : (a > b ? 1 : 0); }
long TagOf(R<KXTop1Item> const& item) { return item.Get() ? item->GetTopTag() : -1; }
}  // namespace

int KXGMBooleanOpe::IntPocSort(KXGMIntPoc const& a, KXGMIntPoc const& b) {
  if (int const c = CompareParam(a.param, b.param)) return c;
  if (int const c = CompareInt(a.type, b.type)) return c;
  return CompareInt(TagOf(a.item), TagOf(b.item));
}

int KXGMBooleanOpe::IntPoecSort(KXGMIntPoec const& a, KXGMIntPoec const& b) {
  if (int const c = CompareParam(a.param, b.param)) return c;
  if (int const c = CompareInt(a.firstType, b.firstType)) return c;
  if (int const c = CompareInt(TagOf(a.firstItem), TagOf(b.firstItem))) return c;
  if (int const c = CompareInt(a.secondType, b.secondType)) return c;
  return CompareInt(TagOf(a.secondItem), TagOf(b.secondItem));
}

void KXGMBooleanOpe::ComputeRelimitCurve2D(R<KXGeomCurve2D> const& curve, R<KXTop1Face> const& face,
                                           KXGMRelimitation& points) {
  if (!curve.Get() || curve->GetGeomDimension() != 1 || !face.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeRelimitCurve2D.InputNotACurve");
    return;
  }
  R<KXGeomSurf> surface;
  short sense = 1;
  face->GetSurfRep(surface, sense);
  KXTList<R<KXTop1Item>> edges;
  face->GetEdges(edges);
  double t0 = 0, t1 = 0;
  curve->GetLimits(t0, t1);
  bool const line = curve->GetGeomType() == KXGeomItem::Line2D;
  double const tol = surface.Get() && surface->GetGeomType() == KXGeomItem::Plane && line ? 0.1 : 1e-5;
  R<KXTop1Item> const faceItem(face.Get());
  auto place = [&](double t, double tolerance, R<KXTop1Item>& on) {
    KXDPoint2 p;
    curve->Get2DPosition(t, p);
    return IsNotOnFace(p, 0, face, on, tolerance);
  };
  auto entry = [&](double param, double onEdge, KXGMBoolType type, R<KXTop1Item> const& item,
                   R<KXGeomCurve2D> const& edgeCurve) {
    KXGMIntPoc r;
    r.Set(param, onEdge, type, item, curve, edgeCurve);
    return r;
  };
  auto segment = [&](KXGMBoolType type, R<KXTop1Item> const& item, R<KXGeomCurve2D> const& edgeCurve) {
    return entry(kUnset, kUnset, type, item, edgeCurve);
  };
  KXGMRelimitation list;
  R<KXTop1Item> on;
  if (line) {
    list.push_back(entry(-kFar, kUnset, OUT_FACE, faceItem, nullptr));
    list.push_back(entry(kFar, kUnset, OUT_FACE, faceItem, nullptr));
  } else {
    // An end on the face's border is probed a little inside the curve.
    int r = place(t0, 0.1, on);
    if (r == 0) r = place(t0 + 0.001, 0.1, on);
    if (r == 0) r = place(t0 + 0.005, 0.1, on);
    list.push_back(entry(t0, kUnset, r >= 0 ? IN_FACE : OUT_FACE, faceItem, nullptr));
    r = place(t1, 0.1, on);
    if (r == 0) r = place(t1 - 0.001, 0.1, on);
    if (r == 0) r = place(t1 - 0.005, 0.1, on);
    if (r != 0) list.push_back(entry(t1, kUnset, r == 1 ? IN_FACE : OUT_FACE, faceItem, nullptr));
  }
  int crossings = 0;
  for (R<KXTop1Item> const& e : edges) {
    R<KXGeomCurve2D> edgeCurve;
    short orientation = 1;
    if (e.Get()) e->_As<KXTop1Edge>().GetCurveRepOn(surface, edgeCurve, orientation);
    if (!edgeCurve.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ComputeRelimitCurve2D.InputCurveNull");
      _boolError = 101;
      points.insert(points.end(), list.begin(), list.end());
      return;
    }
    double m0 = 0, m1 = 0;
    e->_As<KXTop1Edge>().GetEdgeLimitOnCrv(R<KXGeomCurve>(edgeCurve.Get()), 1, m0, m1);
    KXTList<double> onEdge, onCurve;
    KXTList<short> kinds;
    int const n = edgeCurve->Intersect(std::min(m0, m1), std::max(m0, m1), curve, onEdge, onCurve, kinds);
    for (int k = 0; k < n && k < kinds.count; ++k) {
      if (kinds[k] == 0) list.push_back(entry(onCurve[k], onEdge[k], CUT_EDGE, e, edgeCurve));
      if (kinds[k] == 1 || kinds[k] == -1) list.push_back(entry(onCurve[k], onEdge[k], CONF_EDGE, e, edgeCurve));
    }
    crossings += n;
  }
  if (crossings == 0) {
    if (list.size() >= 2) {
      KXGMBoolType const code = list[0].type == IN_FACE && list[1].type == IN_FACE ? IN_FACE : OUT_FACE;
      list.insert(list.begin() + 1, segment(code, faceItem, nullptr));
    }
  } else {
    std::stable_sort(list.begin(), list.end(),
                     [](KXGMIntPoc const& a, KXGMIntPoc const& b) { return IntPocSort(a, b) < 0; });
    // Near points: a stretch along an edge absorbs a crossing; at the ends
    // of the list the crossing goes; elsewhere the later point goes and the
    // gaps are then classified by their midpoints.
    bool midpoints = false;
    for (size_t i = 1; i < list.size();) {
      KXGMIntPoc const& p = list[i - 1];
      KXGMIntPoc const& q = list[i];
      if (std::fabs(p.param - q.param) >= tol) {
        ++i;
        continue;
      }
      if (p.type == CONF_EDGE && q.type == CUT_EDGE) {
        list.erase(list.begin() + i);
      } else if (p.type == CUT_EDGE && q.type == CONF_EDGE) {
        list.erase(list.begin() + (i - 1));
      } else if (i == 1 || i == list.size() - 1) {
        list.erase(list.begin() + (p.type == CUT_EDGE ? i - 1 : i));
      } else if (p.type == CONF_EDGE && q.type == CONF_EDGE) {
        ++i;
      } else {
        list.erase(list.begin() + i);
        midpoints = true;
      }
    }
    int state = !list.empty() && list[0].type == IN_FACE ? 1 : -1;
    auto flip = [](int s) { return s == 1 ? -1 : 1; };
    auto atMiddle = [&](size_t j, double tolerance, R<KXTop1Item>& where) {
      return place((list[j - 1].param + list[j].param) / 2, tolerance, where);
    };
    for (size_t j = 1; j < list.size();) {
      bool inserted = false;
      auto insert = [&](KXGMIntPoc const& s) {
        list.insert(list.begin() + j, s);
        inserted = true;
      };
      if (midpoints) {
        R<KXTop1Item> where;
        int const r = atMiddle(j, 0.1, where);
        insert(r == -1  ? segment(OUT_FACE, faceItem, nullptr)
               : r == 1 ? segment(IN_FACE, faceItem, nullptr)
                        : segment(ON_EDGE, where, nullptr));
      } else {
        KXGMIntPoc const p = list[j - 1];
        KXGMIntPoc const q = list[j];
        if (j == 1 || p.type == CUT_EDGE) {
          if (p.edgeCurve.Get()) {
            // A curve touching the edge without crossing it keeps its side.
            KXDPoint2 at;
            KXDVector2 t, e;
            p.curve->Get2DDerivative(p.param, at, t, nullptr);
            p.edgeCurve->Get2DDerivative(p.paramOnEdge, at, e, nullptr);
            if (std::fabs(t.x * e.y - e.x * t.y) <= 1e-5) state = flip(state);
          }
          insert(segment(state == -1 ? OUT_FACE : IN_FACE, faceItem, nullptr));
          state = flip(state);
        } else if (state == 0) {
          R<KXTop1Item> where;
          int const r = atMiddle(j, 0.1, where);
          if (r == -1 || r == 1) {
            insert(segment(r == -1 ? OUT_FACE : IN_FACE, faceItem, nullptr));
            state = r == 1 ? -1 : 1;
          } else if (where.Get() && where->GetTopDimension() == 1) {
            insert(segment(ON_EDGE, where, nullptr));
            state = 1;
          } else {
            R<KXTop1Item> again;
            state = atMiddle(j, 0.01, again);
            if (again.Get() && again->GetTopDimension() == 1) insert(segment(ON_EDGE, again, nullptr));
          }
        } else if (p.type == CONF_EDGE && q.type == CONF_EDGE && p.item.Get() == q.item.Get()) {
          insert(segment(ON_EDGE, p.item, p.edgeCurve));
          state = 0;
        } else if (j == list.size() - 1) {
          insert(segment(OUT_FACE, faceItem, nullptr));
        }
      }
      j += inserted ? 2 : 1;
    }
  }
  // Crossings near an end of their edge become its vertex.
  for (KXGMIntPoc& r : list) {
    if ((r.type == CUT_EDGE || r.type == CONF_EDGE) && r.item.Get() && r.item->GetTopDimension() == 1) {
      KXTop1Edge& edge = r.item->_As<KXTop1Edge>();
      double m0 = 0, m1 = 0;
      edge.GetEdgeLimitOnCrv(R<KXGeomCurve>(r.edgeCurve.Get()), 1, m0, m1);
      R<KXTop1Vertex> v0, v1;
      edge.GetVertices(v0, v1, 1);
      if (std::fabs(r.paramOnEdge - m0) < tol && v0.Get()) {
        r.type = ON_VERTEX;
        r.item = R<KXTop1Item>(v0.Get());
      } else if (std::fabs(r.paramOnEdge - m1) < tol && v1.Get()) {
        r.type = ON_VERTEX;
        r.item = R<KXTop1Item>(v1.Get());
      } else {
        r.type = ON_EDGE;
      }
    } else if (r.type == IN_FACE) {
      r.type = ON_FACE;
    }
  }
  for (size_t i = list.size(); i-- > 1;)
    if (list[i].type == ON_VERTEX && list[i - 1].type == ON_VERTEX && list[i].item.Get() == list[i - 1].item.Get())
      list.erase(list.begin() + i);
  points.insert(points.end(), list.begin(), list.end());
}

void KXGMBooleanOpe::ComputeIntersectFaceXFace(R<KXTop1Face> const& faceA, int, R<KXTop1Face> const& faceB, int) {
  if (!faceA.Get() || !faceB.Get() || !_factory.Get()) return;
  R<KXGeomSurf> surfA, surfB;
  short sense = 1;
  faceA->GetSurfRep(surfA, sense);
  faceB->GetSurfRep(surfB, sense);
  KXGMGeomIntersectOpe intersect(_factory, R<KXGeomItem>(surfA.Get()), R<KXGeomItem>(surfB.Get()));
  // Only planes meet planes here: any other pair of surfaces would leave
  // the result without its intersection curves.
  intersect.ComputeIntersectType();
  if (intersect.GetIntersectType() != 60) {
    KXError::SetNonSystemError(kSourceFaces, __LINE__, "ComputeIntersectFaceXFace.IntersectionFailed");
    _boolError = 101;
    return;
  }
  KXTList<R<KXGeomItem>> const results = intersect.GetResults();
  size_t const firstA = _newGeomFaceA.size(), firstB = _newGeomFaceB.size(), firstPoints = _curvePointsA.size();
  std::vector<R<KXGeomItem>> curves;
  for (R<KXGeomItem> const& r : results) {
    if (!r.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ComputeIntersectFaceXFace.InvalidSolution");
      _boolError = 101;
      return;
    }
    if (r->GetGeomDimension() == 2) {
      _newGeomFaceA.push_back({r, faceA});
      _newGeomFaceB.push_back({r, faceB});
      _newGeomPairs.push_back({r, r});
    } else {
      curves.push_back(r);
    }
  }
  if (curves.size() % 2) {
    KXString descA, descB;
    faceA->GetDescription2(descA);
    faceB->GetDescription2(descB);
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeIntersectFaceXFace.ImpairSizeResult")
        << descA << KXString(u"  ") << descB;
    _boolError = 101;
    return;
  }
  bool const planes = surfA->GetGeomType() == KXGeomItem::Plane && surfB->GetGeomType() == KXGeomItem::Plane;
  for (size_t k = 0; k + 1 < curves.size(); k += 2) {
    if (planes) {
      // A line that misses a face's box cannot meet the face.
      auto misses = [](R<KXGeomItem> const& c, KXDBox const& box) {
        KXDPoint2 p;
        KXDVector2 d;
        c->_As<KXGeomCurve2D>().Get2DDerivative(0, p, d, nullptr);
        return !box.Intersect2DLine(p, d, -1000000000, 1000000000);
      };
      if (misses(curves[k], _FaceCache(faceA).box2D) || misses(curves[k + 1], _FaceCache(faceB).box2D)) continue;
    }
    bool const firstOnA = curves[k]->IsSupport(R<KXGeomItem>(surfA.Get()));
    R<KXGeomItem> const onA = firstOnA ? curves[k] : curves[k + 1];
    R<KXGeomItem> const onB = firstOnA ? curves[k + 1] : curves[k];
    _newGeomFaceA.push_back({onA, faceA});
    _newGeomFaceB.push_back({onB, faceB});
    _newGeomPairs.push_back({onA, onB});
    _curvePointsA.push_back({onA, {}});
    _curvePointsB.push_back({onB, {}});
  }
  auto slot = [](std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>>& lists, R<KXGeomItem> const& key)
      -> KXGMRelimitation& {
    for (auto& entry : lists)
      if (entry.first.Get() == key.Get()) return entry.second;
    lists.push_back({key, {}});
    return lists.back().second;
  };
  auto relimit = [&](std::vector<std::pair<R<KXGeomItem>, R<KXTop1Face>>> const& added, size_t from,
                     std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>>& lists) {
    int reaching = 0;
    for (size_t i = from; i < added.size(); ++i) {
      KXGMRelimitation list;
      R<KXGeomItem> const& key = added[i].first;
      if (key->GetGeomDimension() == 1)
        ComputeRelimitCurve2D(R<KXGeomCurve2D>(&key->_As<KXGeomCurve2D>()), added[i].second, list);
      bool const outside = list.size() == 3 && list[1].type == OUT_FACE;
      slot(lists, key) = list;
      if (!outside) ++reaching;
    }
    return reaching;
  };
  if (relimit(_newGeomFaceA, firstA, _curvePointsA) == 0) return;
  if (relimit(_newGeomFaceB, firstB, _curvePointsB) == 0) return;
  for (size_t n = firstPoints; n < _curvePointsA.size() && n < _curvePointsB.size(); ++n) {
    _FillRelimitationGaps(_curvePointsA[n].second);
    _FillRelimitationGaps(_curvePointsB[n].second);
    _MergeRelimitations(_curvePointsA[n].second, _curvePointsB[n].second, surfA, surfB);
  }
  _lastTentativeEdge = static_cast<int>(_tentativeEdges.size()) - 1;
}

void KXGMBooleanOpe::_FillRelimitationGaps(KXGMRelimitation& list) {
  if (list.empty() || !list[0].item.Get() || !list[0].item->IsTopType(KXTop1Item::Face) || !list[0].curve.Get())
    return;
  R<KXTop1Face> const face(&list[0].item->_As<KXTop1Face>());
  R<KXTop1Item> const faceItem(face.Get());
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i].param == kUnset || list[i + 1].param == kUnset) continue;
    // Two points in a row: the stretch between them is placed by its middle.
    KXDPoint2 m;
    list[i].curve->Get2DPosition((list[i].param + list[i + 1].param) / 2, m);
    R<KXTop1Item> on;
    int r = IsNotOnFace(m, 0, face, on, 0.1);
    if (r == 0 && on.Get() && on->GetTopDimension() == 0) r = IsNotOnFace(m, 0, face, on, 0.01);
    KXGMIntPoc segment;
    if (r == 1) {
      segment.Set(kUnset, kUnset, ON_FACE, faceItem, list[i].curve, nullptr);
    } else if (r == 0 && on.Get() && on->GetTopDimension() == 1) {
      segment.Set(kUnset, kUnset, ON_EDGE, on, list[i].curve, nullptr);
    } else {
      // Outside, or a stretch too short to leave a vertex's neighbourhood.
      segment.Set(kUnset, kUnset, OUT_FACE, faceItem, list[i].curve, nullptr);
    }
    list.insert(list.begin() + static_cast<long>(i) + 1, segment);
  }
}

void KXGMBooleanOpe::_MergeRelimitations(KXGMRelimitation& onA, KXGMRelimitation& onB, R<KXGeomSurf> const& surfA,
                                         R<KXGeomSurf> const& surfB) {
  if (onA.empty() || onB.empty() || !onA[0].curve.Get() || !onB[0].curve.Get()) return;
  double const sA = onA[0].curve->GetSpeed(), sB = onB[0].curve->GetSpeed();
  // One end of a new edge on one side: a bounding point of the segment when
  // the edge starts there (the point is then marked as reused), else the
  // point inside the segment.
  auto side = [](KXGMIntPoec& record, double bound, double at, KXGMIntPoc& point, KXGMIntPoc const& segment,
                 double speed, R<KXGeomSurf> const& surface, int first) {
    if (std::fabs(bound - at) < 0.01) {
      double value = kUnset;
      if (point.item.Get() && point.item->GetTopDimension() == 1 && point.edgeCurve.Get())
        value = point.item->_As<KXTop1Edge>().GetTOnEdge(R<KXGeomCurve>(point.edgeCurve.Get()), point.paramOnEdge);
      record.SetPoec(value, kUnset, point.type, point.item, first);
      if (point.type == ON_VERTEX) point.type = ON_VERTEX_ON;
      if (point.type == ON_EDGE) point.type = ON_EDGE_ON;
      return;
    }
    KXDPoint2 p;
    segment.curve->Get2DPosition(at / speed, p);
    if (segment.type == ON_EDGE && segment.item.Get() && segment.item->GetTopDimension() == 1) {
      KXTop1Edge& edge = segment.item->_As<KXTop1Edge>();
      R<KXGeomCurve2D> edgeCurve;
      short orientation = 1;
      edge.GetCurveRepOn(surface, edgeCurve, orientation);
      double t = 0, value = kUnset;
      if (edgeCurve.Get() && edgeCurve->ProjectOn(p, t)) value = edge.GetTOnEdge(R<KXGeomCurve>(edgeCurve.Get()), t);
      record.SetPoec(value, kUnset, ON_EDGE, segment.item, first);
    } else {
      record.SetPoec(p.x, p.y, segment.type, segment.item, first);
    }
  };
  size_t iA = 1, iB = 1;
  while (iA + 1 < onA.size() && iB + 1 < onB.size()) {
    KXGMIntPoc const segA = onA[iA], segB = onB[iB];
    double const a0 = onA[iA - 1].param * sA, a1 = onA[iA + 1].param * sA;
    double const b0 = onB[iB - 1].param * sB, b1 = onB[iB + 1].param * sB;
    auto outside = [](KXGMBoolType t) { return t == OUT_FACE || t == OUT_SOLID; };
    if (!outside(segA.type) && !outside(segB.type)) {
      double const lo = std::max(a0, b0), hi = std::min(a1, b1);
      // Only a common stretch of some length makes an edge: two segments
      // that do not overlap share nothing.
      if (hi - lo > 1e-5 && segA.curve.Get() && segB.curve.Get()) {
        R<KXTop1Edge> edge = _factory->CreateEdge_FromCurves2D(segA.curve, lo / sA, hi / sA, segB.curve, lo / sB,
                                                               hi / sB);
        if (edge.Get()) {
          KXGMTentativeEdge tentative;
          tentative.edge = edge;
          KXGMIntPoec& start = tentative.records[0];
          KXGMIntPoec& middle = tentative.records[1];
          KXGMIntPoec& end = tentative.records[2];
          start.SetInit(0);
          side(start, a0, lo, onA[iA - 1], segA, sA, surfA, 1);
          side(start, b0, lo, onB[iB - 1], segB, sB, surfB, 0);
          middle.SetInit(kUnset);
          middle.SetPoec(kUnset, kUnset, segA.type, segA.item, 1);
          middle.SetPoec(kUnset, kUnset, segB.type, segB.item, 0);
          end.SetInit(1);
          side(end, a1, hi, onA[iA + 1], segA, sA, surfA, 1);
          side(end, b1, hi, onB[iB + 1], segB, sB, surfB, 0);
          _tentativeEdges.push_back(tentative);
        }
      }
    }
    if (a1 < b1 - 1e-10) {
      iA += 2;
    } else if (a1 - 1e-10 > b1) {
      iB += 2;
    } else {
      iA += 2;
      iB += 2;
    }
  }
}

void KXGMBooleanOpe::ClassInputEdges(R<KXTop1Solid> const& solid, KXDBox otherBox, R<KXTop1Solid> const& otherSolid,
                                     int first) {
  if (!solid.Get()) return;
  auto& target = first ? _edgePointsA : _edgePointsB;
  int const own = first ? 1 : 0, other = first ? 0 : 1;
  bool const keepOutside =
      _type == BOOL_UNION || _type == BOOL_OUTSIDE || (_type == BOOL_DIFF && first) || _type == BOOL_UNION_2D ||
      _type == BOOL_OUTSIDE_2D || (_type == BOOL_DIFF_2D && first);
  KXTList<R<KXTop1Item>> edges;
  solid->GetEdges(edges);
  for (R<KXTop1Item> const& e : edges) {
    if (!e.Get()) continue;
    R<KXTop1Vertex> v0, v1;
    e->_As<KXTop1Edge>().GetVertices(v0, v1, 1);
    KXDBox box;
    e->Get3DBox(box);
    KXGMIntPoec start, end;
    start.SetInit(0);
    end.SetInit(1);
    if (box.Intersect(otherBox)) {
      KXGMBoolInfo const i0 = GetVertexBoolInfo(v0), i1 = GetVertexBoolInfo(v1);
      start.SetPoec(kUnset, kUnset, i0.firstType, i0.firstItem, 1);
      start.SetPoec(kUnset, kUnset, i0.secondType, i0.secondItem, 0);
      end.SetPoec(kUnset, kUnset, i1.firstType, i1.firstItem, 1);
      end.SetPoec(kUnset, kUnset, i1.secondType, i1.secondItem, 0);
    } else if (keepOutside) {
      R<KXTop1Item> const outside(otherSolid.Get());
      start.SetPoec(0, kUnset, ON_VERTEX, R<KXTop1Item>(v0.Get()), own);
      start.SetPoec(kUnset, kUnset, OUT_SOLID, outside, other);
      end.SetPoec(0, kUnset, ON_VERTEX, R<KXTop1Item>(v1.Get()), own);
      end.SetPoec(kUnset, kUnset, OUT_SOLID, outside, other);
    } else {
      continue;
    }
    target[e->GetTopTag()] = {e, {start, end}};
  }
  // The ends of the tentative edges that lie on an input edge of the solid.
  for (KXGMTentativeEdge const& t : _tentativeEdges)
    for (KXGMIntPoec const& r : t.records) {
      if (r.param <= -1) continue;
      KXGMBoolType const type = first ? r.firstType : r.secondType;
      double const value = first ? r.firstValue1 : r.secondValue1;
      R<KXTop1Item> const& item = first ? r.firstItem : r.secondItem;
      if (type != ON_EDGE || value <= -1 || !item.Get()) continue;
      auto found = target.find(item->GetTopTag());
      if (found == target.end() || found->second.first.Get() != item.Get()) continue;
      KXGMIntPoec copy = r;
      copy.param = value;
      found->second.second.push_back(copy);
    }
  // Sorted along the edge; of points nearer than 0.1 along the edge's chord
  // the first stays. A closed edge keeps only its first record.
  for (auto& [tag, entry] : target) {
    std::vector<KXGMIntPoec>& list = entry.second;
    std::stable_sort(list.begin(), list.end(),
                     [](KXGMIntPoec const& a, KXGMIntPoec const& b) { return IntPoecSort(a, b) < 0; });
    R<KXTop1Vertex> v0, v1;
    entry.first->_As<KXTop1Edge>().GetVertices(v0, v1, 1);
    KXDPoint3 p, q;
    if (v0.Get()) v0->Get3DPosition(0, p);
    if (v1.Get()) v1->Get3DPosition(0, q);
    double const length = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    double const eps = length < 1e-10 ? HUGE_VAL : 0.1 / length;
    std::vector<KXGMIntPoec> kept;
    for (KXGMIntPoec const& r : list)
      if (kept.empty() || std::fabs(r.param - kept.back().param) >= eps) kept.push_back(r);
    list = kept;
  }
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

void KXGMBooleanOpe::SplitInputEdges(int first, int keepIn, int keepOut) {
  auto const& source = first ? _edgePointsA : _edgePointsB;
  int const own = first ? 1 : 0, other = first ? 0 : 1;
  R<KXTop1Item> const otherSolid = first ? R<KXTop1Item>(_solidB.Get()) : _inputs[0];
  auto code = [first](KXGMIntPoec const& r) { return first ? r.secondType : r.firstType; };
  // 1 inside the other solid, -1 outside, anything else not placed.
  auto place = [&](KXTop1Edge const& edge, double u) {
    KXDPoint3 p;
    edge.Get3DPosition(u, p, 0);
    R<KXTop1Item> on;
    return IsNotOnSolid(p, other, on, 0.1, 1);
  };
  // Input edges in tag order, so that the pieces come out the same way on
  // every run.
  std::vector<int> tags;
  for (auto const& entry : source) tags.push_back(entry.first);
  std::sort(tags.begin(), tags.end());
  for (int tag : tags) {
    auto const& [item, points] = source.at(tag);
    R<KXTop1Edge> const edge(&item->_As<KXTop1Edge>());
    size_t const n = points.size();
    R<KXTop1Vertex> start, end, startCopy, endCopy;
    edge->GetVertices(start, end, 1);
    if (n > 1 && (points[0].param < 1e-10 || points[n - 1].param > 0.9999999999)) {
      if (start.Get() && _vertexCopies.count(start->GetTopTag())) startCopy = _vertexCopies[start->GetTopTag()];
      if (end.Get() && _vertexCopies.count(end->GetTopTag())) endCopy = _vertexCopies[end->GetTopTag()];
    }
    for (size_t j = 0; j + 1 < n; ++j) {
      KXGMIntPoec const& p = points[j];
      KXGMIntPoec const& q = points[j + 1];
      KXGMBoolType const cp = code(p), cq = code(q);
      if (!(keepIn && keepOut) && (keepOut || cp == OUT_SOLID || cq == OUT_SOLID) &&
          (keepIn || cp == IN_SOLID || cq == IN_SOLID)) {
        if (cp == cq) continue;
        int const r = place(*edge, p.param + (q.param - p.param) * 0.5);
        if (!((r == -1 && keepOut) || (r == 1 && keepIn))) continue;
      }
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
      KXGMTentativeEdge candidate;
      candidate.edge = piece;
      candidate.records[0] = p;
      candidate.records[0].param = 0;
      candidate.records[2] = q;
      candidate.records[2].param = 1;
      KXGMIntPoec& middle = candidate.records[1];
      middle.SetInit(kUnset);
      middle.SetPoec(kUnset, kUnset, ON_EDGE, item, own);
      bool keep = true;
      if (cp == OUT_SOLID || cq == OUT_SOLID) {
        middle.SetPoec(kUnset, kUnset, OUT_SOLID, otherSolid, other);
      } else if (cp == IN_SOLID || cq == IN_SOLID) {
        middle.SetPoec(kUnset, kUnset, IN_SOLID, otherSolid, other);
      } else {
        R<KXTop1Item> const& ip = first ? p.secondItem : p.firstItem;
        R<KXTop1Item> const& iq = first ? q.secondItem : q.firstItem;
        if (piece->IsLine3D() && cp == ON_FACE && cq == ON_FACE && ip.Get() && ip.Get() == iq.Get() &&
            ip->IsOnPlane()) {
          // A straight piece between two points of one planar face lies in it.
          keep = false;
        } else {
          int const r = place(*piece, 0.5);
          if (r == 1 && keepIn) {
            middle.SetPoec(kUnset, kUnset, IN_SOLID, otherSolid, other);
          } else if (r == -1 && keepOut) {
            middle.SetPoec(kUnset, kUnset, OUT_SOLID, otherSolid, other);
          } else {
            keep = false;
          }
        }
      }
      if (keep) {
        _tentativeEdges.push_back(candidate);
      } else {
        KXErrorKeepScope keepErrors;
        if (_factory->DelTopology(R<KXTop1Item>(piece.Get()))) continue;
      }
    }
  }
}

void KXGMBooleanOpe::MergeCrossVertices() {
  if (!_factory.Get()) return;
  KXTList<R<KXTop1Item>> vertices, edges;
  TopCreatedOfType(vertices, KXTop1Item::Vertex);
  TopCreatedOfType(edges, KXTop1Item::Edge);
  struct VertexPt3D {
    KXDPoint3 point;
    R<KXTop1Vertex> vertex;
    R<KXTop1Vertex> mergedInto;
  };
  std::vector<VertexPt3D> points;
  for (R<KXTop1Item> const& v : vertices) {
    if (!v.Get() || v->GetTopTag() < _firstNewTag) continue;
    VertexPt3D p;
    p.vertex = R<KXTop1Vertex>(&v->_As<KXTop1Vertex>());
    p.vertex->Get3DPosition(0, p.point);
    p.mergedInto = p.vertex;
    points.push_back(p);
  }
  auto byXYZ = [](VertexPt3D const& a, VertexPt3D const& b) {
    if (int const c = CompareParam(a.point.x, b.point.x)) return c < 0;
    if (int const c = CompareParam(a.point.y, b.point.y)) return c < 0;
    return CompareParam(a.point.z, b.point.z) < 0;
  };
  std::stable_sort(points.begin(), points.end(), byXYZ);
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j) {
      KXDPoint3 const& p = points[i].point;
      KXDPoint3 const& q = points[j].point;
      double const d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (d2 < 0.01) {
        R<KXTop1Vertex> const into = points[i].mergedInto->GetTopTag() < points[j].mergedInto->GetTopTag()
                                         ? points[i].mergedInto
                                         : points[j].mergedInto;
        points[i].mergedInto = points[j].mergedInto = into;
      } else if (q.x - p.x > 0.1) {
        break;
      }
    }
  std::unordered_map<KXTop1Vertex*, R<KXTop1Vertex>> replaced;
  for (VertexPt3D const& p : points)
    if (p.mergedInto->GetTopTag() != p.vertex->GetTopTag()) {
      p.mergedInto->AddGeomFromVx(p.vertex);
      replaced[p.vertex.Get()] = p.mergedInto;
    }
  if (replaced.empty()) return;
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
  for (auto const& [vertex, into] : replaced) {
    KXErrorKeepScope keep;
    if (_factory->DelTopology(R<KXTop1Item>(vertex))) continue;
  }
}

int KXGMBooleanOpe::ComputeEdgeSenses(R<KXTop1Solid> const& solid, int first) {
  if (!solid.Get()) return 0;
  auto& table = first ? _edgeSensesA : _edgeSensesB;
  bool const reverse = first ? _type % 10 == BOOL_INTER : (_type % 10 == BOOL_INTER || _type % 10 == BOOL_DIFF);
  KXTList<R<KXTop1Item>> wires;
  solid->GetWires(wires, 1);
  for (R<KXTop1Item> const& w : wires) {
    if (!w.Get()) continue;
    KXTop1Wire& wire = w->_As<KXTop1Wire>();
    R<KXGeomSurf> surface;
    short s = 1;
    wire.GetSurfSupport(surface, s);
    if (!wire.IsMarked()) s = static_cast<short>(-10 * s);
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
      if (k < 0 || k > 1) {
        wire.SetMark(0);
        _boolError = 31;
        return 1;
      }
      entry.faceSenses[k] = s;
      entry.wireSenses[k] = e;
    }
    wire.SetMark(0);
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

void KXGMBooleanOpe::MergeTentativesEdges() {
  int const t = _type % 10;
  auto swap = [](KXGMBoolType c) { return c == IN_SOLID ? OUT_SOLID : (c == OUT_SOLID ? IN_SOLID : c); };
  // Classification: a kept piece ends up IN_SOLID on the other side.
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    KXGMIntPoec const& m = c.records[1];
    c.info.SetInitBool(R<KXTop1Item>(c.edge.Get()));
    c.info.Set(m.firstType, m.firstItem, 1);
    c.info.Set(m.secondType, m.secondItem, 0);
    if (t == BOOL_UNION) {
      c.info.firstType = swap(c.info.firstType);
      c.info.secondType = swap(c.info.secondType);
    } else if (t == BOOL_DIFF) {
      c.info.secondType = swap(c.info.secondType);
    } else if (t == BOOL_OUTSIDE) {
      for (KXGMBoolType* code : {&c.info.firstType, &c.info.secondType})
        if (*code != ON_FACE && *code != ON_EDGE) *code = IN_SOLID;
    }
  }
  // Orientation taken from the input edge a candidate lies on.
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    if (!c.edge.Get()) continue;
    R<KXGeomSurf> s0, s1;
    c.edge->GetSurfOn(0, s0);
    c.edge->GetSurfOn(1, s1);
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
        int const x = surface.Get() && surface.Get() == s0.Get() ? 0 : (surface.Get() && surface.Get() == s1.Get() ? 1 : -1);
        if (x < 0) continue;
        if (!direction) {
          KXDPoint2 p0, p1;
          double u0 = 0, u1 = 0;
          c.edge->GetPositionOn(0, surface, p0);
          c.edge->GetPositionOn(1, surface, p1);
          (void)input.ProjectOn(p0, surface, u0);
          (void)input.ProjectOn(p1, surface, u1);
          direction = u1 > u0 ? 1 : -1;
        }
        int const at = x + (first ? 0 : 2);
        c.pieceFaceSenses[at] = faces[k] > 0 ? 1 : (faces[k] < 0 ? -1 : 0);
        c.pieceWireSenses[at] = static_cast<short>(wires[k] * direction);
      }
    }
  }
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
  // A candidate on an edge of A and an edge of B: where the two input
  // edges run along one surface with their faces on the same side (or on
  // opposite sides, for a difference), the faces meet flat there and the
  // edge leaves the result.
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    if (!c.edge.Get() || c.info.firstType != ON_EDGE || c.info.secondType != ON_EDGE) continue;
    if (!c.info.firstItem.Get() || !c.info.secondItem.Get() || !c.info.firstItem->IsTopType(KXTop1Item::Edge) ||
        !c.info.secondItem->IsTopType(KXTop1Item::Edge))
      continue;
    bool const sameSideOut = _type == BOOL_INTER || _type == BOOL_UNION || _type == BOOL_OUTSIDE ||
                             _type == BOOL_INTER_2D || _type == BOOL_UNION_2D;
    bool const differenceOut = _type == BOOL_DIFF || _type == BOOL_DIFF_2D;
    if (!sameSideOut && !differenceOut) continue;
    KXTop1Edge& ia = c.info.firstItem->_As<KXTop1Edge>();
    KXTop1Edge& ib = c.info.secondItem->_As<KXTop1Edge>();
    short sideA = 0, sideB = 0, faces[2], wires[2];
    if (!GetEdgeSenses(c.info.firstItem, 1, sideA, faces, wires) ||
        !GetEdgeSenses(c.info.secondItem, 0, sideB, faces, wires))
      continue;
    for (int k = 0; k < 2; ++k) {
      R<KXGeomSurf> surface;
      c.edge->GetSurfOn(k, surface);
      if (!surface.Get() || !ia.IsOn(surface) || !ib.IsOn(surface)) continue;
      KXDPoint2 p0, p1;
      c.edge->GetPositionOn(0, surface, p0);
      c.edge->GetPositionOn(1, surface, p1);
      double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
      (void)ia.ProjectOn(p0, surface, a0);
      (void)ia.ProjectOn(p1, surface, a1);
      (void)ib.ProjectOn(p0, surface, b0);
      (void)ib.ProjectOn(p1, surface, b1);
      int const d = (a0 < a1 && b0 < b1) || (a0 > a1 && b1 < b0) ? 1 : -1;
      bool const q = (ia.GetCurveIndRepOn(surface) == sideA) == (ib.GetCurveIndRepOn(surface) == sideB);
      bool const out = sameSideOut ? ((d == 1 && !q) || (d == -1 && q)) : ((d == -1 && !q) || (d == 1 && q));
      // Faces of the two solids that only touch along the edge, each on
      // its own side of it, keep it: it still bounds the faces of each.
      if (out && _FacesOverlapAlong(c.edge)) {
        c.info.firstType = c.info.secondType = ON_EDGE_OUT;
        break;
      }
    }
  }
  // A candidate on an edge of one solid lying in a face of the other: the
  // fold of the edge's faces against the face's side decides whether the
  // face there leaves the result.
  auto sign = [](short v) {
    int const u = v == 10 || v == -10 ? -v : v;
    return u > 0 ? 1 : (u < 0 ? -1 : 0);
  };
  bool const negateSide = _type == BOOL_INTER || _type == BOOL_INTER_2D;
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    if (!c.edge.Get()) continue;
    bool const edgeOfA = c.info.firstType == ON_EDGE && c.info.secondType == ON_FACE;
    bool const edgeOfB = c.info.firstType == ON_FACE && c.info.secondType == ON_EDGE;
    if (!edgeOfA && !edgeOfB) continue;
    R<KXTop1Item> const& edgeItem = edgeOfA ? c.info.firstItem : c.info.secondItem;
    R<KXTop1Item> const& faceItem = edgeOfA ? c.info.secondItem : c.info.firstItem;
    if (!edgeItem.Get() || !faceItem.Get() || !edgeItem->IsTopType(KXTop1Item::Edge) ||
        !faceItem->IsTopType(KXTop1Item::Face))
      continue;
    KXTop1Edge& input = edgeItem->_As<KXTop1Edge>();
    KXTop1Face& face = faceItem->_As<KXTop1Face>();
    short orientation = 1;
    R<KXTop1Edge> faceEdge = face.GetEdge(0, 0, orientation);
    if (!faceEdge.Get()) continue;
    R<KXGeomSurf> surface;
    for (int k = 0; k < 2 && !surface.Get(); ++k) {
      R<KXGeomSurf> s;
      c.edge->GetSurfOn(k, s);
      if (s.Get() && input.IsOn(s) && face.IsSurface(s)) surface = s;
    }
    if (!surface.Get()) continue;
    int const y = input.GetCurveIndRepOn(surface), yFace = faceEdge->GetCurveIndRepOn(surface);
    short sideIn = 0, facesIn[2], wiresIn[2], sideF = 0, facesF[2], wiresF[2];
    if (y < 0 || y > 1 || yFace < 0 || yFace > 1 || !GetEdgeSenses(edgeItem, edgeOfA ? 1 : 0, sideIn, facesIn, wiresIn) ||
        !GetEdgeSenses(R<KXTop1Item>(faceEdge.Get()), edgeOfA ? 0 : 1, sideF, facesF, wiresF))
      continue;
    int const sEdge = sign(facesIn[y]), sFace = sign(facesF[yFace]);
    short const side = negateSide ? static_cast<short>(!sideIn) : sideIn;
    int const convexity =
        input.GetConvexity(0.5, static_cast<short>(sign(facesIn[0])), static_cast<short>(sign(facesIn[1])), side);
    if (edgeOfA) {
      if (convexity == 0) continue;
      bool out = false;
      if (_type == BOOL_DIFF || _type == BOOL_DIFF_2D)
        out = (sEdge != sFace && convexity != -1) || (sEdge == sFace && convexity != 1);
      else if (_type != BOOL_ALL && _type != BOOL_ALL_2D)
        out = (sEdge != sFace && convexity != 1) || (sEdge == sFace && convexity != -1);
      if (out) c.info.secondType = ON_FACE_OUT;
    } else if (_type != BOOL_ALL && _type != BOOL_ALL_2D) {
      if ((sEdge != sFace && convexity != 1) || (sEdge == sFace && convexity != -1)) c.info.firstType = ON_FACE_OUT;
    }
  }
  // A candidate without two distinct surfaces bounds no face.
  for (KXGMTentativeEdge& c : _tentativeEdges) {
    if (!c.edge.Get()) continue;
    R<KXGeomSurf> s0, s1;
    c.edge->GetSurfOn(0, s0);
    c.edge->GetSurfOn(1, s1);
    if (s1.Get() && s1.Get() != s0.Get()) continue;
    KXErrorKeepScope keep;
    R<KXTop1Item> const doomed(c.edge.Get());
    c.edge = nullptr;
    for (auto& entry : _surfaceEdges)
      entry.second.erase(std::remove_if(entry.second.begin(), entry.second.end(),
                                        [&](R<KXTop1Edge> const& e) { return e.Get() == doomed.Get(); }),
                         entry.second.end());
    if (_factory->DelTopology(doomed)) continue;
  }
  // Duplicates: two candidates on one input edge with the same vertices and
  // middles within 0.1 become one, carrying the curves of both.
  for (size_t n = 0; n < _tentativeEdges.size(); ++n) {
    KXGMTentativeEdge& keepEdge = _tentativeEdges[n];
    if (!keepEdge.edge.Get() || (keepEdge.info.firstType != ON_EDGE && keepEdge.info.secondType != ON_EDGE)) continue;
    for (size_t m = n + 1; m < _tentativeEdges.size();) {
      KXGMTentativeEdge& other = _tentativeEdges[m];
      bool const sameInput =
          (other.info.firstType == ON_EDGE && other.info.firstItem.Get() == keepEdge.info.firstItem.Get()) ||
          (other.info.secondType == ON_EDGE && other.info.secondItem.Get() == keepEdge.info.secondItem.Get());
      int const idem = other.edge.Get() && sameInput ? keepEdge.edge->IdemVx(other.edge) : 0;
      bool duplicate = false;
      if (idem != 0) {
        KXDPoint3 p, q;
        keepEdge.edge->Get3DPosition(0.5, p, 0);
        other.edge->Get3DPosition(0.5, q, 0);
        duplicate = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z) <= 0.01;
      }
      if (!duplicate) {
        ++m;
        continue;
      }
      R<KXTop1Edge> const gone = other.edge;
      for (int i = 0; i < 2; ++i) {
        R<KXGeomSurf> surface;
        gone->GetSurfOn(i, surface);
        if (!surface.Get() || keepEdge.edge->IsOn(surface)) continue;
        short o = 1;
        R<KXGeomCurve> rep = gone->GetCurveRep(gone->GetCurveIndRepOn(surface), o);
        if (!rep.Get()) continue;
        keepEdge.edge->AddCurveRep(rep, static_cast<short>(o * idem));
        for (auto& [s, list] : _surfaceEdges)
          if (s.Get() == surface.Get()) list.push_back(keepEdge.edge);
      }
      for (auto& entry : _surfaceEdges)
        entry.second.erase(std::remove_if(entry.second.begin(), entry.second.end(),
                                          [&](R<KXTop1Edge> const& e) { return e.Get() == gone.Get(); }),
                           entry.second.end());
      _tentativeEdges.erase(_tentativeEdges.begin() + static_cast<long>(m));
      KXErrorKeepScope keep;
      if (_factory->DelTopology(R<KXTop1Item>(gone.Get()))) continue;
    }
  }
}

std::vector<R<KXTop1Edge>> KXGMBooleanOpe::GetSurfaceEdges(R<KXGeomSurf> const& surface) const {
  for (auto const& [s, list] : _surfaceEdges)
    if (s.Get() == surface.Get()) return list;
  return {};
}
