// The intersection stage of the solid boolean: each pair of faces whose
// boxes meet gives 2D curves on both surfaces; each curve is relimited to
// its face (where it is outside, inside, along an edge, and where it crosses
// the face's border), and the stretches lying on both faces become
// tentative edges.

#include <algorithm>
#include <cmath>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGMFactory.h"
#include "KXGMGeomIntersectOpe.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe_Intersect";
char const kSourceFaces[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe_FaceXFace";
constexpr double kFar = 1000000000.0;
/// The intersection type of two planes, the only pair this stage handles.
constexpr int kPlaneXPlane = 60;

using Ope = KXGMBooleanOpe;

/// A relimitation entry: a point when param is set, else a segment.
Ope::KXGMIntPoc Poc(double param, double onEdge, Ope::KXGMBoolType type, R<KXTop1Item> const& item,
                    R<KXGeomCurve2D> const& curve, R<KXGeomCurve2D> const& edgeCurve) {
  Ope::KXGMIntPoc r;
  r.Set(param, onEdge, type, item, curve, edgeCurve);
  return r;
}

int Flip(int state) { return state == 1 ? -1 : 1; }

/// Whether the curve touches the edge curve at a crossing without crossing
/// it: their tangents there are parallel.
bool TouchesWithoutCrossing(Ope::KXGMIntPoc const& crossing) {
  KXDPoint2 at;
  KXDVector2 t, e;
  crossing.curve->Get2DDerivative(crossing.param, at, t, nullptr);
  crossing.edgeCurve->Get2DDerivative(crossing.paramOnEdge, at, e, nullptr);
  return std::fabs(t.x * e.y - e.x * t.y) <= 1e-5;
}

/// One end of a new edge on one side: a bounding point of the segment when
/// the edge starts there (the point is then marked as reused), else the
/// point inside the segment.
void SetTentativeEnd(Ope::KXGMIntPoec& record, double bound, double at, Ope::KXGMIntPoc& point,
                     Ope::KXGMIntPoc const& segment, double speed, R<KXGeomSurf> const& surface, int first) {
  if (std::fabs(bound - at) < 0.01) {
    double value = Ope::kUnset;
    if (point.item.Get() && point.item->GetTopDimension() == 1 && point.edgeCurve.Get())
      value = point.item->_As<KXTop1Edge>().GetTOnEdge(R<KXGeomCurve>(point.edgeCurve.Get()), point.paramOnEdge);
    record.SetPoec(value, Ope::kUnset, point.type, point.item, first);
    if (point.type == Ope::ON_VERTEX) point.type = Ope::ON_VERTEX_ON;
    if (point.type == Ope::ON_EDGE) point.type = Ope::ON_EDGE_ON;
    return;
  }
  KXDPoint2 p;
  segment.curve->Get2DPosition(at / speed, p);
  if (segment.type != Ope::ON_EDGE || !segment.item.Get() || segment.item->GetTopDimension() != 1) {
    record.SetPoec(p.x, p.y, segment.type, segment.item, first);
    return;
  }
  KXTop1Edge& edge = segment.item->_As<KXTop1Edge>();
  R<KXGeomCurve2D> edgeCurve;
  short orientation = 1;
  edge.GetCurveRepOn(surface, edgeCurve, orientation);
  double t = 0, value = Ope::kUnset;
  if (edgeCurve.Get() && edgeCurve->ProjectOn(p, t)) value = edge.GetTOnEdge(R<KXGeomCurve>(edgeCurve.Get()), t);
  record.SetPoec(value, Ope::kUnset, Ope::ON_EDGE, segment.item, first);
}

/// The relimitation of a curve, entered or found by the curve.
Ope::KXGMRelimitation& RelimitationOf(std::vector<std::pair<R<KXGeomItem>, Ope::KXGMRelimitation>>& lists,
                                      R<KXGeomItem> const& key) {
  for (auto& entry : lists)
    if (entry.first.Get() == key.Get()) return entry.second;
  lists.push_back({key, {}});
  return lists.back().second;
}
}  // namespace

// ---------------------------------------------------------------------------
// Relimiting a curve on a face

void KXGMBooleanOpe::ComputeRelimitCurve2D(R<KXGeomCurve2D> const& curve, R<KXTop1Face> const& face,
                                           KXGMRelimitation& points) {
  if (!curve.Get() || curve->GetGeomDimension() != 1 || !face.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeRelimitCurve2D.InputNotACurve");
    return;
  }
  RelimitedCurve c;
  c.curve = curve;
  c.face = face;
  c.faceItem = R<KXTop1Item>(face.Get());
  short sense = 1;
  face->GetSurfRep(c.surface, sense);
  c.line = curve->GetGeomType() == KXGeomItem::Line2D;
  c.tolerance = c.surface.Get() && c.surface->GetGeomType() == KXGeomItem::Plane && c.line ? 0.1 : 1e-5;
  KXGMRelimitation list = _RelimitationEnds(c);
  int crossings = 0;
  if (_AddBorderCrossings(c, list, crossings)) {
    points.insert(points.end(), list.begin(), list.end());
    return;
  }
  if (crossings == 0) {
    // The curve stays on one side of the border: one segment between its ends.
    if (list.size() >= 2) {
      KXGMBoolType const code = list[0].type == IN_FACE && list[1].type == IN_FACE ? IN_FACE : OUT_FACE;
      list.insert(list.begin() + 1, Poc(kUnset, kUnset, code, c.faceItem, c.curve, nullptr));
    }
  } else {
    std::stable_sort(list.begin(), list.end(),
                     [](KXGMIntPoc const& a, KXGMIntPoc const& b) { return IntPocSort(a, b) < 0; });
    if (_DropNearPoints(list, c.tolerance))
      _ClassifyStretchesByMiddles(c, list);
    else
      _ClassifyStretchesByCrossings(c, list);
  }
  _SnapCrossingsToVertices(list, c.tolerance);
  points.insert(points.end(), list.begin(), list.end());
}

int KXGMBooleanOpe::_PlaceOnCurve(RelimitedCurve const& c, double t, double tolerance, R<KXTop1Item>& on) {
  KXDPoint2 p;
  c.curve->Get2DPosition(t, p);
  return ClassifyInFace(p, c.face, on, tolerance);
}

KXGMBooleanOpe::KXGMRelimitation KXGMBooleanOpe::_RelimitationEnds(RelimitedCurve const& c) {
  KXGMRelimitation list;
  if (c.line) {
    // A line runs out of every face at both ends.
    list.push_back(Poc(-kFar, kUnset, OUT_FACE, c.faceItem, c.curve, nullptr));
    list.push_back(Poc(kFar, kUnset, OUT_FACE, c.faceItem, c.curve, nullptr));
    return list;
  }
  double t0 = 0, t1 = 0;
  c.curve->GetLimits(t0, t1);
  // An end on the face's border is probed a little inside the curve.
  R<KXTop1Item> on;
  int r = _PlaceOnCurve(c, t0, 0.1, on);
  if (r == 0) r = _PlaceOnCurve(c, t0 + 0.001, 0.1, on);
  if (r == 0) r = _PlaceOnCurve(c, t0 + 0.005, 0.1, on);
  list.push_back(Poc(t0, kUnset, r >= 0 ? IN_FACE : OUT_FACE, c.faceItem, c.curve, nullptr));
  r = _PlaceOnCurve(c, t1, 0.1, on);
  if (r == 0) r = _PlaceOnCurve(c, t1 - 0.001, 0.1, on);
  if (r == 0) r = _PlaceOnCurve(c, t1 - 0.005, 0.1, on);
  if (r != 0) list.push_back(Poc(t1, kUnset, r == 1 ? IN_FACE : OUT_FACE, c.faceItem, c.curve, nullptr));
  return list;
}

int KXGMBooleanOpe::_AddBorderCrossings(RelimitedCurve const& c, KXGMRelimitation& list, int& crossings) {
  KXTList<R<KXTop1Item>> edges;
  c.face->GetEdges(edges);
  for (R<KXTop1Item> const& e : edges) {
    R<KXGeomCurve2D> edgeCurve;
    short orientation = 1;
    if (e.Get()) e->_As<KXTop1Edge>().GetCurveRepOn(c.surface, edgeCurve, orientation);
    if (!edgeCurve.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ComputeRelimitCurve2D.InputCurveNull");
      _boolError = kBoolFaceIntersectionFailed;
      return 1;
    }
    double m0 = 0, m1 = 0;
    e->_As<KXTop1Edge>().GetEdgeLimitOnCrv(R<KXGeomCurve>(edgeCurve.Get()), 1, m0, m1);
    KXTList<double> onEdge, onCurve;
    KXTList<short> kinds;
    int const n = edgeCurve->Intersect(std::min(m0, m1), std::max(m0, m1), c.curve, onEdge, onCurve, kinds);
    for (int k = 0; k < n && k < kinds.count; ++k) {
      // Kind 0 crosses the edge; 1 and -1 run along it.
      if (kinds[k] == 0) list.push_back(Poc(onCurve[k], onEdge[k], CUT_EDGE, e, c.curve, edgeCurve));
      if (kinds[k] == 1 || kinds[k] == -1) list.push_back(Poc(onCurve[k], onEdge[k], CONF_EDGE, e, c.curve, edgeCurve));
    }
    crossings += n;
  }
  return 0;
}

bool KXGMBooleanOpe::_DropNearPoints(KXGMRelimitation& list, double tolerance) {
  // Near points: a stretch along an edge absorbs a crossing; at the ends of
  // the list the crossing goes; elsewhere the later point goes and the gaps
  // are then classified by their midpoints.
  bool midpoints = false;
  for (size_t i = 1; i < list.size();) {
    KXGMIntPoc const& p = list[i - 1];
    KXGMIntPoc const& q = list[i];
    if (std::fabs(p.param - q.param) >= tolerance) {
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
  return midpoints;
}

void KXGMBooleanOpe::_ClassifyStretchesByMiddles(RelimitedCurve const& c, KXGMRelimitation& list) {
  for (size_t j = 1; j < list.size(); j += 2) {
    R<KXTop1Item> where;
    int const r = _PlaceOnCurve(c, (list[j - 1].param + list[j].param) / 2, 0.1, where);
    KXGMIntPoc const segment = r == -1  ? Poc(kUnset, kUnset, OUT_FACE, c.faceItem, c.curve, nullptr)
                               : r == 1 ? Poc(kUnset, kUnset, IN_FACE, c.faceItem, c.curve, nullptr)
                                        : Poc(kUnset, kUnset, ON_EDGE, where, c.curve, nullptr);
    list.insert(list.begin() + j, segment);
  }
}

void KXGMBooleanOpe::_ClassifyStretchesByCrossings(RelimitedCurve const& c, KXGMRelimitation& list) {
  // The side the curve is on flips at each crossing of the border: -1
  // outside, 1 inside, 0 along an edge.
  int state = !list.empty() && list[0].type == IN_FACE ? 1 : -1;
  for (size_t j = 1; j < list.size();) {
    KXGMIntPoc segment;
    if (_StretchBefore(c, list, j, state, segment)) {
      list.insert(list.begin() + j, segment);
      j += 2;
    } else {
      j += 1;
    }
  }
}

bool KXGMBooleanOpe::_StretchBefore(RelimitedCurve const& c, KXGMRelimitation const& list, size_t j, int& state,
                                    KXGMIntPoc& segment) {
  KXGMIntPoc const& p = list[j - 1];
  KXGMIntPoc const& q = list[j];
  if (j == 1 || p.type == CUT_EDGE) {
    // A curve touching the edge without crossing it keeps its side.
    if (p.edgeCurve.Get() && TouchesWithoutCrossing(p)) state = Flip(state);
    segment = Poc(kUnset, kUnset, state == -1 ? OUT_FACE : IN_FACE, c.faceItem, c.curve, nullptr);
    state = Flip(state);
    return true;
  }
  if (state == 0) return _StretchAfterEdge(c, list, j, state, segment);
  if (p.type == CONF_EDGE && q.type == CONF_EDGE && p.item.Get() == q.item.Get()) {
    segment = Poc(kUnset, kUnset, ON_EDGE, p.item, c.curve, p.edgeCurve);
    state = 0;
    return true;
  }
  if (j == list.size() - 1) {
    segment = Poc(kUnset, kUnset, OUT_FACE, c.faceItem, c.curve, nullptr);
    return true;
  }
  return false;
}

bool KXGMBooleanOpe::_StretchAfterEdge(RelimitedCurve const& c, KXGMRelimitation const& list, size_t j, int& state,
                                       KXGMIntPoc& segment) {
  // Leaving a stretch along an edge, the side is found by the middle of the
  // next stretch, looked at closer when it is near a vertex.
  double const middle = (list[j - 1].param + list[j].param) / 2;
  R<KXTop1Item> where;
  int const r = _PlaceOnCurve(c, middle, 0.1, where);
  if (r == -1 || r == 1) {
    segment = Poc(kUnset, kUnset, r == -1 ? OUT_FACE : IN_FACE, c.faceItem, c.curve, nullptr);
    state = r == 1 ? -1 : 1;
    return true;
  }
  if (where.Get() && where->GetTopDimension() == 1) {
    segment = Poc(kUnset, kUnset, ON_EDGE, where, c.curve, nullptr);
    state = 1;
    return true;
  }
  R<KXTop1Item> again;
  state = _PlaceOnCurve(c, middle, 0.01, again);
  if (!again.Get() || again->GetTopDimension() != 1) return false;
  segment = Poc(kUnset, kUnset, ON_EDGE, again, c.curve, nullptr);
  return true;
}

void KXGMBooleanOpe::_SnapCrossingsToVertices(KXGMRelimitation& list, double tolerance) {
  // Crossings near an end of their edge become its vertex; the others lie
  // on the edge. A point inside the face lies on it.
  for (KXGMIntPoc& r : list) {
    if ((r.type == CUT_EDGE || r.type == CONF_EDGE) && r.item.Get() && r.item->GetTopDimension() == 1) {
      KXTop1Edge& edge = r.item->_As<KXTop1Edge>();
      double m0 = 0, m1 = 0;
      edge.GetEdgeLimitOnCrv(R<KXGeomCurve>(r.edgeCurve.Get()), 1, m0, m1);
      R<KXTop1Vertex> v0, v1;
      edge.GetVertices(v0, v1, 1);
      if (std::fabs(r.paramOnEdge - m0) < tolerance && v0.Get()) {
        r.type = ON_VERTEX;
        r.item = R<KXTop1Item>(v0.Get());
      } else if (std::fabs(r.paramOnEdge - m1) < tolerance && v1.Get()) {
        r.type = ON_VERTEX;
        r.item = R<KXTop1Item>(v1.Get());
      } else {
        r.type = ON_EDGE;
      }
    } else if (r.type == IN_FACE) {
      r.type = ON_FACE;
    }
  }
  // A vertex met twice in a row is kept once.
  for (size_t i = list.size(); i-- > 1;)
    if (list[i].type == ON_VERTEX && list[i - 1].type == ON_VERTEX && list[i].item.Get() == list[i - 1].item.Get())
      list.erase(list.begin() + i);
}

// ---------------------------------------------------------------------------
// Intersecting two faces

void KXGMBooleanOpe::ComputeIntersectFaceXFace(R<KXTop1Face> const& faceA, int, R<KXTop1Face> const& faceB, int) {
  if (!faceA.Get() || !faceB.Get() || !_factory.Get()) return;
  R<KXGeomSurf> surfA, surfB;
  short sense = 1;
  faceA->GetSurfRep(surfA, sense);
  faceB->GetSurfRep(surfB, sense);
  size_t const firstA = _newGeomFaceA.size(), firstB = _newGeomFaceB.size(), firstPoints = _curvePointsA.size();
  if (_AddFaceIntersection(faceA, faceB, surfA, surfB)) return;
  // Nothing more when no curve reaches a face.
  if (_RelimitNewCurves(_newGeomFaceA, firstA, _curvePointsA) == 0) return;
  if (_RelimitNewCurves(_newGeomFaceB, firstB, _curvePointsB) == 0) return;
  for (size_t n = firstPoints; n < _curvePointsA.size() && n < _curvePointsB.size(); ++n) {
    _FillRelimitationGaps(_curvePointsA[n].second);
    _FillRelimitationGaps(_curvePointsB[n].second);
    _MergeRelimitations(_curvePointsA[n].second, _curvePointsB[n].second, surfA, surfB);
  }
  _lastTentativeEdge = static_cast<int>(_tentativeEdges.size()) - 1;
}

int KXGMBooleanOpe::_AddFaceIntersection(R<KXTop1Face> const& faceA, R<KXTop1Face> const& faceB,
                                         R<KXGeomSurf> const& surfA, R<KXGeomSurf> const& surfB) {
  KXGMGeomIntersectOpe intersect(_factory, R<KXGeomItem>(surfA.Get()), R<KXGeomItem>(surfB.Get()));
  // Only planes meet planes here: any other pair of surfaces would leave
  // the result without its intersection curves.
  intersect.ComputeIntersectType();
  if (intersect.GetIntersectType() != kPlaneXPlane) {
    KXError::SetNonSystemError(kSourceFaces, __LINE__, "ComputeIntersectFaceXFace.IntersectionFailed");
    _boolError = kBoolFaceIntersectionFailed;
    return 1;
  }
  KXTList<R<KXGeomItem>> const results = intersect.GetResults();
  std::vector<R<KXGeomItem>> curves;
  for (R<KXGeomItem> const& r : results) {
    if (!r.Get()) {
      KXError::SetNonSystemError(kSource, __LINE__, "ComputeIntersectFaceXFace.InvalidSolution");
      _boolError = kBoolFaceIntersectionFailed;
      return 1;
    }
    if (r->GetGeomDimension() == 2) {
      // The faces share their surface.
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
    _boolError = kBoolFaceIntersectionFailed;
    return 1;
  }
  _AddCurvePairs(curves, faceA, faceB, surfA, surfB);
  return 0;
}

void KXGMBooleanOpe::_AddCurvePairs(std::vector<R<KXGeomItem>> const& curves, R<KXTop1Face> const& faceA,
                                    R<KXTop1Face> const& faceB, R<KXGeomSurf> const& surfA,
                                    R<KXGeomSurf> const& surfB) {
  bool const planes = surfA->GetGeomType() == KXGeomItem::Plane && surfB->GetGeomType() == KXGeomItem::Plane;
  // A line that misses a face's box cannot meet the face.
  auto misses = [](R<KXGeomItem> const& c, KXDBox const& box) {
    KXDPoint2 p;
    KXDVector2 d;
    c->_As<KXGeomCurve2D>().Get2DDerivative(0, p, d, nullptr);
    return !box.Intersect2DLine(p, d, -1000000000, 1000000000);
  };
  // The curves come in pairs, the images of one 3D curve on each surface.
  for (size_t k = 0; k + 1 < curves.size(); k += 2) {
    if (planes && (misses(curves[k], _FaceCache(faceA).box2D) || misses(curves[k + 1], _FaceCache(faceB).box2D)))
      continue;
    bool const firstOnA = curves[k]->IsSupport(R<KXGeomItem>(surfA.Get()));
    R<KXGeomItem> const onA = firstOnA ? curves[k] : curves[k + 1];
    R<KXGeomItem> const onB = firstOnA ? curves[k + 1] : curves[k];
    _newGeomFaceA.push_back({onA, faceA});
    _newGeomFaceB.push_back({onB, faceB});
    _newGeomPairs.push_back({onA, onB});
    _curvePointsA.push_back({onA, {}});
    _curvePointsB.push_back({onB, {}});
  }
}

int KXGMBooleanOpe::_RelimitNewCurves(std::vector<std::pair<R<KXGeomItem>, R<KXTop1Face>>> const& added, size_t from,
                                      std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>>& lists) {
  int reaching = 0;
  for (size_t i = from; i < added.size(); ++i) {
    KXGMRelimitation list;
    R<KXGeomItem> const& key = added[i].first;
    if (key->GetGeomDimension() == 1)
      ComputeRelimitCurve2D(R<KXGeomCurve2D>(&key->_As<KXGeomCurve2D>()), added[i].second, list);
    // A curve wholly outside its face: an outside segment between its ends.
    bool const outside = list.size() == 3 && list[1].type == OUT_FACE;
    RelimitationOf(lists, key) = list;
    if (!outside) ++reaching;
  }
  return reaching;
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
    int r = ClassifyInFace(m, face, on, 0.1);
    if (r == 0 && on.Get() && on->GetTopDimension() == 0) r = ClassifyInFace(m, face, on, 0.01);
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

// ---------------------------------------------------------------------------
// Tentative edges from the two relimitations of one curve pair

void KXGMBooleanOpe::_MergeRelimitations(KXGMRelimitation& onA, KXGMRelimitation& onB, R<KXGeomSurf> const& surfA,
                                         R<KXGeomSurf> const& surfB) {
  if (onA.empty() || onB.empty() || !onA[0].curve.Get() || !onB[0].curve.Get()) return;
  double const sA = onA[0].curve->GetSpeed(), sB = onB[0].curve->GetSpeed();
  auto outside = [](KXGMBoolType t) { return t == OUT_FACE || t == OUT_SOLID; };
  // Walks the segments of both (each between two points), in arc length
  // along the common 3D curve.
  size_t iA = 1, iB = 1;
  while (iA + 1 < onA.size() && iB + 1 < onB.size()) {
    double const a1 = onA[iA + 1].param * sA, b1 = onB[iB + 1].param * sB;
    if (!outside(onA[iA].type) && !outside(onB[iB].type))
      _AddTentativeEdge(onA, iA, sA, surfA, onB, iB, sB, surfB);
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

void KXGMBooleanOpe::_AddTentativeEdge(KXGMRelimitation& onA, size_t iA, double sA, R<KXGeomSurf> const& surfA,
                                       KXGMRelimitation& onB, size_t iB, double sB, R<KXGeomSurf> const& surfB) {
  KXGMIntPoc const segA = onA[iA], segB = onB[iB];
  double const a0 = onA[iA - 1].param * sA, a1 = onA[iA + 1].param * sA;
  double const b0 = onB[iB - 1].param * sB, b1 = onB[iB + 1].param * sB;
  double const lo = std::max(a0, b0), hi = std::min(a1, b1);
  // Only a common stretch of some length makes an edge: two segments that
  // do not overlap share nothing.
  if (!(hi - lo > 1e-5) || !segA.curve.Get() || !segB.curve.Get()) return;
  R<KXTop1Edge> edge = _factory->CreateEdge_FromCurves2D(segA.curve, lo / sA, hi / sA, segB.curve, lo / sB, hi / sB);
  if (!edge.Get()) return;
  KXGMTentativeEdge tentative;
  tentative.edge = edge;
  KXGMIntPoec& start = tentative.records[0];
  KXGMIntPoec& middle = tentative.records[1];
  KXGMIntPoec& end = tentative.records[2];
  start.SetInit(0);
  SetTentativeEnd(start, a0, lo, onA[iA - 1], segA, sA, surfA, 1);
  SetTentativeEnd(start, b0, lo, onB[iB - 1], segB, sB, surfB, 0);
  middle.SetInit(kUnset);
  middle.SetPoec(kUnset, kUnset, segA.type, segA.item, 1);
  middle.SetPoec(kUnset, kUnset, segB.type, segB.item, 0);
  end.SetInit(1);
  SetTentativeEnd(end, a1, hi, onA[iA + 1], segA, sA, surfA, 1);
  SetTentativeEnd(end, b1, hi, onB[iB + 1], segB, sB, surfB, 0);
  _tentativeEdges.push_back(tentative);
}
